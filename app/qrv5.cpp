// The monitor program: one instance per user session, the main window, the start-up routine and
// the event loop. SIGTERM, SIGHUP and the session manager's end-of-session request run the orderly
// shut-down, without waiting on any dialog.
#include <chrono>
#include <thread>

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include "app/Program.h"
#include "core/ProgramState.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/GuiSeams.h"
#include "platform/SingleInstance.h"
#include "platform/SignalBridge.h"
#include "ui/main.h"

using namespace Qt::StringLiterals;

namespace {

// Takes the instance lock. After a daily restart the new instance waits for the old one to end.
bool takeInstanceLock(SingleInstance& guard, bool wait)
{
    if (guard.acquire())
        return true;
    if (!wait)
        return false;
    for (int i = 0; i < 300; ++i) { // 30 seconds
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (guard.acquire())
            return true;
    }
    return false;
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
        return 0;

    // An exception that escapes an event handler is dropped, never the end of the program.
    TApplication app(argc, argv);
    SetProgramNames();
    QApplication::setQuitOnLastWindowClosed(false); // the shut-down routine ends the program
    GuiSeams::install();

    Program program;
    // The end of shut-down leaves the event loop, also when it has not started yet.
    QObject::connect(&program, &Program::finished, &app, [] {
        QCoreApplication::quit();
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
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
    // Problems met while starting are shown once the window is up.
    QTimer::singleShot(0, &program.mainWindow(), [&program] { program.ShowStartupProblems(); });
    return app.exec();
}
