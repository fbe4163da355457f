// The monitor program: one instance per user session, the main window, the start-up routine and
// the event loop. SIGTERM, SIGHUP, SIGINT and the session manager's end-of-session request run the
// orderly shut-down, without waiting on any dialog.
#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include "app/Program.h"
#include "core/ProgramState.h"
#include "framework/MessageBox.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/GuiSeams.h"
#include "platform/SingleInstance.h"
#include "platform/SignalBridge.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;

namespace {

// Takes the instance lock. After a daily restart the new instance waits for the old one to end.
// False when another instance holds it, or when it cannot be taken (guard.problem() says why).
bool takeInstanceLock(SingleInstance& guard, bool wait)
{
    if (guard.acquire())
        return true;
    if (!wait)
        return false;
    for (int i = 0; i < 300 && guard.problem().isEmpty(); ++i) { // 30 seconds
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (guard.acquire())
            return true;
    }
    return false;
}

// Without the lock the program does not run (two instances would write over each other's files):
// it says why on stderr and in a box, and ends with status 1.
int refuseToStart(int argc, char** argv, const QString& problem)
{
    const QString text = u"Quorvel does not start: "_s + problem + u'.';
    std::fprintf(stderr, "qrv5: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    TApplication app(argc, argv);
    GuiSeams::install();
    MsgBox::show(text, u"Quorvel"_s, MsgBox::kIconError);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool waitForOld = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], kWaitForInstanceArg) == 0)
            waitForOld = true;
    }

    // A second start ends here: silently, with status 0, before any window exists.
    SingleInstance guard;
    if (!takeInstanceLock(guard, waitForOld))
        return guard.problem().isEmpty() ? 0 : refuseToStart(argc, argv, guard.problem());

    // An exception that escapes an event handler is dropped, never the end of the program.
    TApplication app(argc, argv);
    SetProgramNames();
    QApplication::setQuitOnLastWindowClosed(false); // the shut-down routine ends the program
    GuiSeams::install();

    Program program;
    // The end of shut-down leaves the event loop, also when it has not started yet, whatever
    // windows are still open: exit() is not a request that a window may refuse, as quit() is (a
    // floating toolbar answers a close by asking the main window, so quit() would keep the
    // process alive, holding the instance lock).
    QObject::connect(&program, &Program::finished, &app, [] {
        QCoreApplication::exit(0);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });

    // A signal or the end of the session shuts down without waiting on any dialog. One that comes
    // during start-up waits until everything is loaded, so nothing is saved that was not read.
    bool endRequested = false;
    const auto requestEnd = [&endRequested, &program] {
        if (StartingUp())
            endRequested = true;
        else
            program.ShutDownProgram(ShutDownCause::Signal);
    };
    SignalBridge bridge;
    QObject::connect(&bridge, &SignalBridge::received, &app, [&requestEnd](int) { requestEnd(); });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &app, [&requestEnd](QSessionManager&) { requestEnd(); });

    program.StartUp();
    if (endRequested)
        program.ShutDownProgram(ShutDownCause::Signal);
    if (ShuttingDown())
        return 0;
    program.mainWindow().show();
    // Problems met while starting are shown once the window is up; so is what the desktop lacks.
    QTimer::singleShot(0, &program.mainWindow(), [&program] {
        program.CheckDesktopServices(DesktopCheck::desktopProbe());
        program.ShowStartupProblems();
    });
    return app.exec();
}
