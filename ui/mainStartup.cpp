// The start-up routine, the orderly shut-down and the autostart entry.
#include "ui/main.h"

#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include "core/Columns.h"
#include "core/Endpoints.h"
#include "core/ConnectionTable.h"
#include "core/Hooks.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "core/functionUnit.h"
#include "core/stools.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "framework/SaveFile.h"
#include "names/NameHooks.h"
#include "platform/Autostart.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "core/LogLines.h"
#include "rules/RuleEngine.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmAlert.h"
#include "rules/unAlerts.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "ui/KeyringStore.h"

using namespace Qt::StringLiterals;

LifeSteps lifeSteps;

static SecretStore* g_secrets = nullptr;

namespace {

// Problems met while starting, shown together once the window is up; and those met while shutting
// down, shown at the end of a shut-down the user asked for.
QStringList g_startProblems;
QStringList g_shutDownProblems;
// Set by a signal-driven shut-down: from then on no dialog may hold the program.
bool g_noDialogs = false;

// The Problems sink of the monitor. Each problem also goes to stderr (the session's log).
void reportProblem(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [text] { reportProblem(text); }, Qt::QueuedConnection);
        return;
    }
    std::fprintf(stderr, "qrv5: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (StartingUp) {
        // The status bar is rewritten before the window shows: keep it for the start-up report.
        g_startProblems.append(text);
    } else if (ShuttingDown) {
        g_shutDownProblems.append(text);
    } else {
        Hooks::AddConnectionEvent(u"Problem"_s, text);
        // After the command or refresh under way, which writes its own status text at its end.
        if (app)
            QMetaObject::invokeMethod(
                app, [text] { SetStatusText(text); }, Qt::QueuedConnection);
        else
            SetStatusText(text);
    }
}

// The message box of a shut-down that nobody waits for: the text goes to stderr and the answer is
// the one of a box closed without a button.
int noDialog(const QString& text, const QString& caption, unsigned flags)
{
    std::fprintf(stderr, "qrv5: %s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
    switch (flags & 0x0F) {
    case MsgBox::kYesNo:
        return MsgBox::kIdNo;
    case MsgBox::kOkCancel:
        return MsgBox::kIdCancel;
    default:
        return MsgBox::kIdOk;
    }
}

QString problemsText(const QString& intro, const QStringList& problems)
{
    QString text = intro;
    for (const QString& problem : problems)
        text += u"\n\n- "_s + problem;
    return text;
}

template <class F>
void runStep(const F& step)
{
    if (step)
        step();
}

// The core's ways into the main window.
void installWindowHooks()
{
    InstallProblemReporter();
    Hooks::SetStatusText = [](const QString& text) { SetStatusText(text); };
    Hooks::SetPendingStatusText = [](const QString& text) {
        if (frmMain)
            frmMain->setPanelText(6, text);
    };
    Hooks::SetAutoRefresh = [](bool on) { SetAutoRefresh(on); };
}

// Steps of the refresh that the logic libraries give directly; window parts add theirs.
void installRefreshSteps()
{
    TfrmMain::RefreshSteps& s = frmMain->refreshSteps;
    if (!s.checkRules)
        s.checkRules = [] { CheckRules(); };
    if (!s.beginAlerts)
        s.beginAlerts = [] { return BeginAlertRefresh(); };
    if (!s.showNewAlerts)
        s.showNewAlerts = [](int alertsBefore) { ShowNewAlerts(alertsBefore); };
    if (!s.restartProgram)
        s.restartProgram = [] { StartDailyRestart(); };
}

} // namespace

void StartDailyRestart()
{
    // An outside "restart" program in the data folder is started when the user put one there;
    // otherwise the program starts itself again. The new instance waits for this one to end.
    const QString outside = ExeDir + u"restart"_s;
    const QFileInfo info(outside);
    if (info.isFile() && info.isExecutable())
        Launcher::instance().startDetached(outside, {});
    else
        Launcher::instance().startDetached(Paths::programFile(), {QString::fromLatin1(kWaitForInstanceArg)});
}

void StartUp()
{
    StartingUp = true;
    ShuttingDown = false;
    installWindowHooks();

    // Window size, system folders, the rest text of the status bar.
    frmMain->resize(770, 510);
    WindowsDir = GetWindowsDir();
    SystemDir = GetSystemDir();
    StatusBaseText = frmMain->panelText(0).trimmed();

    // Reading other users' sockets needs capabilities; without them the program still runs.
    QString privilegeError;
    EnablePrivilege(u"SeDebugPrivilege"_s, true, &privilegeError);

    runStep(lifeSteps.formStorage);
    // The SMTP password goes to the desktop keyring when one is running.
    static KeyringStore keyring;
    g_secrets = KeyringStore::available() ? &keyring : nullptr;
    // What saves cut short by a kill left beside our files (never renamed over them).
    SaveFile::removeStaleTemporaries({ Registry::hiveFileName(Registry::Hive::CurrentUser),
        Registry::hiveFileName(Registry::Hive::LocalMachine), RulesFileName(), dnsCacheFile(),
        Paths::ExeDir() + u"qrvfnames.ini"_s });
    SettingsReg();
    LoadSettings(HasAdvApi(), g_secrets);
    LoadEndpoints();
    runStep(lifeSteps.showSplash);
    runStep(lifeSteps.createStatsWindow);

    StartTick = Clock::tickCount();
    LastConnectionCount = 0;
    NewConnectionCount = 0;
    LocalHostName = GetLocalHostName();
    LocalAddress = GetLocalAddress();
    ExeDir = Paths::ExeDir();
    LogFileName = ExeDir + u"Logs/"_s + TDailyLog::fileNameFor(Clock::now().date());

    // Name cache, recognized names, programs, rules.
    InstallRulesHooks();
    InstallRulesWindows(frmMain);
    InstallNameHooks();
    LoadRules();
    runStep(lifeSteps.afterSettingsLoaded);

    runStep(lifeSteps.layoutPanels);
    LoadColumns();
    runStep(lifeSteps.applyColumns);
    ApplySettings();
    runStep(lifeSteps.closeSplash);
    runStep(lifeSteps.createSideWindows);

    frmMain->setPanelText(1, LocalAddress);
    frmMain->setPanelText(2, LocalHostName);
    frmMain->setPanelText(6, QString());
    runStep(lifeSteps.beforeFirstRefresh);

    installRefreshSteps();
    frmMain->tb1Click();

    runStep(lifeSteps.afterFirstRefresh);
    StartingUp = false;
}

void InstallProblemReporter()
{
    Problems::setSink(&reportProblem);
}

void ShowStartupProblems()
{
    if (g_startProblems.isEmpty() || ShuttingDown)
        return;
    const QStringList problems = std::exchange(g_startProblems, {});
    for (const QString& problem : problems)
        Hooks::AddConnectionEvent(u"Problem"_s, problem);
    SetStatusText(problems.last());
    // Each problem went to stderr when it was met; say there too that the user is being asked.
    std::fprintf(
        stderr, "qrv5: %lld start-up problem(s) shown in a message box\n", qlonglong(problems.size()));
    std::fflush(stderr);
    MsgBox::show(problemsText(u"Quorvel met these problems while starting:"_s, problems), u"Quorvel"_s,
        MsgBox::kIconExclamation);
}

void ShutDownProgram(ShutDownCause cause)
{
    if (cause == ShutDownCause::Signal && !g_noDialogs) {
        // Nobody is there to answer: every box from here on is answered at once.
        g_noDialogs = true;
        MsgBox::setHandler(&noDialog);
    }
    if (ShuttingDown) {
        // A signal while a shut-down waits on a dialog ends that dialog (and every event loop).
        if (cause == ShutDownCause::Signal)
            QCoreApplication::exit(0);
        return;
    }
    ShuttingDown = true;
    StopTimers();
    if (frmMain) {
        frmMain->refresher->stop();
        frmMain->lightsTimer->stop();
    }

    // Only what was loaded is saved: a file that could not be read keeps the user's data.
    if (SettingsLoaded()) {
        SetRunAtStartup(Settings.runOnWinStart);
        if (!SaveSettings(g_secrets, frmMain ? std::optional<bool>(frmMain->isMaximized()) : std::nullopt))
            Problems::report(u"The settings could not be saved to "_s
                + Registry::hiveFileName(Registry::Hive::CurrentUser));
        if (lifeSteps.saveColumns)
            lifeSteps.saveColumns();
        else
            SaveColumns(nullptr);
    }
    SaveRules();
    SaveDNSCacheIfEnabled();

    if (Settings.lDoLog)
        Hooks::AddLogLine(LogLines::shutdown(Clock::now()));

    if (!g_shutDownProblems.isEmpty() && !g_noDialogs) {
        MsgBox::show(problemsText(u"Quorvel met these problems while shutting down:"_s,
                         std::exchange(g_shutDownProblems, {})),
            u"Quorvel"_s, MsgBox::kIconError);
    }

    // Let queued work finish, then leave the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (lifeSteps.terminate) {
        lifeSteps.terminate();
        return;
    }
    QCoreApplication::quit();
    // Also when the event loop has not started yet.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void SetRunAtStartup(bool on)
{
    if (on)
        Autostart::write(Paths::programFile());
    else
        Autostart::remove();
}
