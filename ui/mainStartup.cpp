// The start-up routine, the orderly shut-down and the autostart entry.
#include "ui/main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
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

namespace {

template <class F>
void runStep(const F& step)
{
    if (step)
        step();
}

// The core's ways into the main window.
void installWindowHooks()
{
    Hooks::SetStatusText = [](const QString& text) { SetStatusText(text); };
    Hooks::SetPendingStatusText = [](const QString& text) {
        if (frmMain)
            frmMain->setPanelText(6, text);
    };
    Hooks::SetAutoRefresh = [](bool on) { SetAutoRefresh(on); };
    MainWindowMaximized = [] { return frmMain && frmMain->isMaximized(); };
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
    setSecretStore(KeyringStore::available() ? &keyring : nullptr);
    // What saves cut short by a kill left beside our files (never renamed over them).
    SaveFile::removeStaleTemporaries({ Registry::hiveFileName(Registry::Hive::CurrentUser),
        Registry::hiveFileName(Registry::Hive::LocalMachine), RulesFileName(), dnsCacheFile(),
        Paths::ExeDir() + u"qrvfnames.ini"_s });
    SettingsReg();
    LoadSettings(HasAdvApi());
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

void ShutDownProgram()
{
    if (ShuttingDown)
        return;
    ShuttingDown = true;
    StopTimers();
    if (frmMain) {
        frmMain->refresher->stop();
        frmMain->lightsTimer->stop();
    }

    SetRunAtStartup(Settings.runOnWinStart);

    SaveSettings();
    if (lifeSteps.saveColumns)
        lifeSteps.saveColumns();
    else
        SaveColumns(nullptr);
    SaveRules();
    SaveDNSCacheIfEnabled();

    if (Settings.lDoLog)
        Hooks::AddLogLine(LogLines::shutdown(Clock::now()));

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
