#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "app/DesktopCheck.h"
#include "core/ProgramState.h"
#include "rules/RuleActions.h"
#include "rules/RulesData.h"
#include "stats/StatusHttpServer.h"

class ConnectionEventSink;
class DesktopShell;
class ConnectionTable;
class MailSender;
class LocalNetBIOS;
class NameService;
class ProgramEvents;
class SecretStore;
class SettingSet;
class SettingsStore;
class TfrmMain;
class TConnectionListCommands;
class TConnectionListPane;
class TMainMenus;
class TMainStatusArea;
class TMainTray;
class TMainViewBar;
class TLogsMenus;
class TfrmLookup;
class OpenedWindow;
class QWidget;
class TfrmWebServ;
class TfrmOptions;
struct ColumnValues;
struct SettingsValues;
struct SmtpSettings;

// The program: creates the services, hands each its collaborators and connects their signals. It is
// the only code that knows every library. One per process, created after the application object;
// nothing runs before StartUp().
//
//   SettingsStore --changed--> ApplySettings (main window, log; not while starting, shutting down
//                                    or applying) --saveFailed--> Problems::report
//   NameService  <-- ConnectionTable --> ProgramEvents (recent messages, daily log)
//   ConnectionTable --statusText / pendingStatusText / autoRefreshWanted--> TfrmMain
//   RuleActions (this program's) --> ConnectionTable, TfrmMain, the rules' windows, MailSender
//                                    (e-mail), the hosts file (banish); NotAvailable for what no
//                                    part provides yet
//   TConnectionListCommands --banishRequested--> banish window
//   TfrmMain --testEmailRequested--> MailSender
//   TfrmMain --closeRequested / dailyRestartDue--> ShutDownProgram
//   TfrmMain --localNetBIOSLookupDue--> LocalNetBIOS (its own thread; busy cursor while it runs)
//   ProgramEvents --view bar entries (RuleActions)--> TMainViewBar, whose bar docks to the
//                                    session's DesktopShell
//   TInfoPanel (in TfrmMain) <-- SystemInfo (uptimes, LocalNetBIOS facts, statistics, machine)
//   TfrmMain --updateCheckDue--> TCheckUp (the version file; frees itself)
//   TConnectionListCommands --lookupToolsRequested / lookupCommandRequested--> TfrmLookup (made on
//                                    first use; also the rules' lookup actions and the alert's,
//                                    above the alert while it shows) --minimizeProgram--> TfrmMain
// Who asked for the shut-down: the user (window close, Exit) or a signal / the session manager,
// when nobody may be there to answer a dialog.
enum class ShutDownCause {
    User,
    Signal,
};

class Program final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Program)

public:
    explicit Program(QObject* parent = nullptr);
    ~Program() override;

    // The start-up routine: settings, data folder, names, rules, columns, the first refresh.
    void StartUp();
    // The orderly shut-down: timers off, Run value, settings and data saved, "Quorvel shutdown"
    // logged, then finished(). Runs once; a later user call does nothing. Saves only what was
    // loaded (a file that could not be read is never written over). Problems met are shown in one
    // box at the end, except after a signal: then no dialog is shown or waited on at all (texts go
    // to stderr), and a signal during a shut-down that waits on a dialog leaves that dialog and the
    // event loop.
    void ShutDownProgram(ShutDownCause cause = ShutDownCause::User);
    // Shows the problems met during start-up (files that could not be read, kept copies), once, in
    // one box, and records them in the recent messages; the entry calls it once the window is up.
    void ShowStartupProblems();
    // Asks the desktop once whether the services the program uses are there, and says each one
    // missing in one line of the recent messages (and on stderr). The entry calls it once the
    // window is up, with the real desktop; tests hand in their own.
    void CheckDesktopServices(std::unique_ptr<DesktopCheck::Probe> probe);
    // The running program follows every setting (start-up). After that each change is followed by
    // the parts that use it, as the settings store announces it (a menu toggle, the Options
    // dialog's OK).
    void ApplySettings();

    // The Options dialog on a page: modal (the Options command), or not (the Programs and Rules
    // menus' editors; one such dialog at a time, brought to the front on the page asked for).
    void ShowOptions(int page, bool modal);
    // The dialog shown without waiting, while it is open.
    TfrmOptions* optionsWindow() const;

    // The status server's window while the server is enabled and runs (else none).
    TfrmWebServ* webServWindow() const;
    // The port the status server listens on while it runs, else 0 (a rule's e-mail may name it).
    int statusServerPort() const;
    // Where the status server listens and its limits. The program listens on every address
    // ("0.0.0.0") on wsPort; tests give 127.0.0.1, shorter time-outs and port 0 (any free one,
    // in place of wsPort; -1 keeps wsPort). Taken at the server's next start.
    void setStatusServerOptions(
        const QString& address, const StatusHttpServer::Limits& limits, int port = -1);

    TfrmMain& mainWindow() const { return *m_window; }
    // The commands on the connection list's selection.
    TConnectionListCommands& listCommands() const;
    ConnectionTable& table() const { return *m_table; }
    SettingsStore& settings() const { return *m_settings; }
    // This run's state, and the rules, alerts and recent messages of this run.
    RunState& runState() { return m_runState.get(); }
    RulesData& rulesData() { return m_rulesData.get(); }
    // What start-up found (the data folder, the local address and host name, the start tick...).
    StartupFacts& facts() { return m_facts; }
    // The NetBIOS facts of the local machine (workgroup, MAC address), looked up once after the
    // window first shows.
    LocalNetBIOS& localNetBIOS() const { return *m_netBIOS; }
    RuleActions& actions() const;
    ConnectionEventSink& events() const;
    // The e-mails' windows: rule e-mails and the test e-mail.
    MailSender& mail() const { return *m_mail; }
    // The lookup tools window, created on first use and kept for the run.
    TfrmLookup& lookupWindow();
    // The lookup tools window has just been shown from opener (nullptr: from the main window or a
    // rule): kept above opener while opener shows.
    void lookupOpenedFrom(QWidget* opener);

signals:
    // Shut-down has ended: the entry leaves the event loop.
    void finished();

private:
    class Actions;
    class StatusServer;
    class Options;
    // The settings' step for the status server, when one of its settings changed: its window (and
    // so the server) is made while wsEnabled is on and freed when it is off; a changed port listens
    // anew.
    void applyStatusServer(const SettingSet& changed);
    // What the status page shows changed: a new generation, and the server's page is withdrawn.
    void pageChanged();
    // The Options dialog's OK: see OptionsHost::applyOptions.
    bool applyOptions(const SettingsValues& settings, const ColumnValues& columns, QString& why);
    void freeStatusServer();
    // SettingsStore::changed: each part follows the settings it uses that changed; not while
    // starting or shutting down, and never from inside the apply step (what it sets itself is
    // followed already).
    void settingsChanged(const SettingSet& changed);
    void applySettings(const SettingSet& changed);
    class SystemInfo;
    // File > Import / Resolve bulk IP list...: the bulk lookup window, modal, with the main
    // window's timers stopped while it is open.
    void showBulkWindow();
    // Where Problems::report ends: while starting, collected (and written to stderr) for
    // ShowStartupProblems; while running, the status text and the recent messages; while shutting
    // down, the shut-down's own report.
    void reportProblem(const QString& text);
    // The SMTP server and account of the settings, for one send.
    SmtpSettings smtpSettings() const;
    // The HTTP status server's address while it runs, for the last line of a rule's e-mail; empty
    // while it does not run.
    QString statusServerUrl() const;

    QStringList m_startProblems;
    QStringList m_shutDownProblems;
    // Set by a signal-driven shut-down: from then on no dialog may hold the program.
    bool m_noDialogs = false;
    // Set while ApplySettings runs.
    bool m_applying = false;

    // This run's state (StartingUp(), Refreshing(), ShuttingDown() reach it).
    Owned<RunState> m_runState;
    // What start-up found; before every part that reads it.
    StartupFacts m_facts;
    // The rules, alerts and recent messages of this run (RuleList() and the others reach them).
    // First, so that it outlives every part that uses them.
    Owned<RulesData> m_rulesData;
    // The desktop the view bar docks to; before the window, so that it outlives the bar.
    std::unique_ptr<DesktopShell> m_desktopShell;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<SecretStore> m_keyring;
    std::unique_ptr<NameService> m_names;
    std::unique_ptr<LocalNetBIOS> m_netBIOS;
    std::unique_ptr<Actions> m_actions;
    std::unique_ptr<ProgramEvents> m_events;
    std::unique_ptr<ConnectionTable> m_table;
    // The info panel's system page facts (before the window, whose panel reads them).
    std::unique_ptr<SystemInfo> m_systemInfo;
    std::unique_ptr<TfrmMain> m_window;
    // The window's parts, made here and handed to the window (its children: they live as long as
    // it does) and to what else needs them.
    TConnectionListPane* m_listPane = nullptr;
    TMainStatusArea* m_statusArea = nullptr;
    TConnectionListCommands* m_listCommands = nullptr;
    TMainMenus* m_menus = nullptr;
    TMainTray* m_tray = nullptr;
    TMainViewBar* m_viewBar = nullptr;
    // The window's Logs menus (after the window, so they go first).
    std::unique_ptr<TLogsMenus> m_logsMenus;
    std::unique_ptr<DesktopCheck> m_desktopCheck;
    // After the window: its send windows go first (their ends reach the rules, which outlive them).
    std::unique_ptr<MailSender> m_mail;
    // The lookup tools window (made by lookupWindow()); goes before the main window.
    std::unique_ptr<TfrmLookup> m_lookup;
    // The window the lookup tools window was opened from; goes before that window.
    std::unique_ptr<OpenedWindow> m_lookupOpened;
    // The status server: what its window asks of the program, and the window itself (a child of
    // the main window, freed with deleteLater as it may be what asked to stop).
    std::unique_ptr<StatusServer> m_statusServer;
    // What the Options dialog asks of the program, and the dialog shown without waiting.
    std::unique_ptr<Options> m_options;
    QPointer<TfrmOptions> m_optionsWindow;
    QPointer<TfrmWebServ> m_webServ;
    QString m_serverFailure;
    QString m_serverAddress = QStringLiteral("0.0.0.0");
    StatusHttpServer::Limits m_serverLimits;
    int m_serverPort = -1;
    quint64 m_pageGeneration = 0;
};

// The daily restart's first half: starts the next instance (an executable "restart" in the data
// folder when there is one that is the user's alone, see Paths::runnableByUserAlone; else this
// program with kWaitForInstanceArg, after saying why the file there was not run). ShutDownProgram
// follows.
void StartDailyRestart(const StartupFacts& facts);
// The application's name (the product title, which the tray's notifications and untitled boxes
// show). No display name is set: the platform would append it to every window's caption.
void SetProgramNames();
// Writes (on) or deletes (off) the desktop autostart entry. False when that failed.
bool SetRunAtStartup(bool on);
