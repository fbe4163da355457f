#pragma once

#include <array>
#include <memory>

#include <QMainWindow>
#include <QPointer>

#include "core/Connection.h"
#include "core/ConnectionFilter.h"
#include "platform/SessionPower.h"
#include "ui/ConnectionListPane.h"

class ConnectionEventSink;
class ConnectionTable;
class DesktopShell;
class NameSource;
class QAction;
class StartupFacts;
class QMenu;
class QSplitter;
class QTimer;
class QVBoxLayout;
class RuleActions;
struct RulesData;
struct RunState;
class SettingSet;
class SettingsStore;
struct SettingsValues;
class TAdvListView;
class TDock;
class TFormStorage;
class TInfoPanel;
class TConnectionListCommands;
class TMainMenus;
class TMainTray;
class TMainViewBar;
class MainViewBarHost;
class MainMenusHost;
class RowCommandsHost;
class StatusAreaHost;
class TConnectionListPane;
class TMainStatusArea;
class TToolbar;
class TToolbarButton;
class Tvb;
class TTrayIcon;
struct TListItem;

// The status server as the main window's commands see it (the program's wiring provides it).
class StatusServerControl {
public:
    virtual ~StatusServerControl() = default;
    // Whether the server listens now.
    virtual bool serverRunning() const = 0;
    // Why the server could not start when it last tried ("Quorvel Server could not start: ..."),
    // empty when it could.
    virtual QString serverFailure() const = 0;
    // Shows the server window, while there is one.
    virtual void showServerWindow() = 0;
};

// The main window of the monitor. Everything here runs on the GUI thread.
// The window holds the frame; its slices (ui/main/main*.cpp) are its own methods: main.cpp the frame
// (the countdown timer) and the placing of its parts, mainRefresh.cpp the refresh sequence,
// mainLayout.cpp the docks, the toolbar and the stored placement, mainCommands.cpp the commands
// on the window's own state, mainInfoPanel.cpp the info panel's place, mainServerCommands.cpp the
// status server's commands, mainSettings.cpp what follows the settings. Its parts, made by the program's
// wiring (app/) and handed over with setParts: TConnectionListPane (ui/ConnectionListPane.h) the connection
// list with its filter row, TConnectionListCommands (ui/ConnectionListCommands.h) the commands on its
// selection, TMainStatusArea (ui/MainStatusArea.h) the status bar, the lights and the radar, TMainTray
// (ui/MainTray.h) the tray, TMainMenus (ui/MainMenus.h) the commands' actions and every menu. It is
// given the objects it works with; the program's wiring connects their signals. Keep additions
// inside their section.
// The pages the window's commands open the Options dialog on (TfrmOptions's page numbers).
inline constexpr int kOptionsFirstPage = 0;
inline constexpr int kOptionsProgramsPage = 2;

class TfrmMain : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMain)

public:
    // table: the connection table the list shows; settings: the store the window reads the settings
    // from and sets them through; rules: the rules, alerts and recent messages the refresh checks
    // and shows; run: the program's run state (the refresh sets Refreshing); names: port names for
    // the list's cells; actions and events: what the rules evaluated by the refresh act on; facts:
    // what start-up found (the refresh takes the local address and host name again). None is owned.
    TfrmMain(ConnectionTable& table, SettingsStore& settings, RulesData& rules, RunState& run,
        NameSource& names, RuleActions& actions, ConnectionEventSink& events, StartupFacts& facts,
        QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ===== Parts =====
    // What the window's parts ask of it: the program's wiring hands these to the parts it makes.
    struct Hosts {
        StatusAreaHost& statusArea;
        RowCommandsHost& listCommands;
        MainMenusHost& menus;
        MainViewBarHost& viewBar;
    };
    Hosts hosts() const;
    // The window's parts, made by the program's wiring as children of the window (the pane is
    // placed in the list column): the window places and connects them and binds its own commands
    // to the menus' actions. Once, right after the window is made.
    struct Parts {
        TConnectionListPane& listPane;
        TMainStatusArea& statusArea;
        TConnectionListCommands& listCommands;
        TMainMenus& menus;
        TMainTray& tray;
        TMainViewBar& viewBar;
    };
    void setParts(const Parts& parts);

    // ===== Layout and toolbar (mainLayout.cpp) =====
    // True while the Pause button is up (the countdown may run).
    bool pauseUp() const;
    // The Pause button is shown only while autorefresh is on.
    void setPauseVisible(bool visible);
    bool pauseVisible() const;
    // Stores the window's position, the toolbar and its buttons (the program does it once, when
    // it closes).
    void savePlacement();

    // ===== Menus (ui/MainMenus) =====
    // One action per command, shared by every menu that shows it; found by object name.
    QAction* action(const QString& name) const;
    // The commands' actions and menus (the program's wiring hands the Logs menus to the rules'
    // Logs part).
    TMainMenus& menus() const { return *m_menus; }
    // Selection changed: the Info and Kill buttons, the shortcuts of the row commands and the info
    // panel follow.
    void lvChange();

    // ===== Commands (mainCommands.cpp) =====
    // A refresh now, or right after the one under way.
    void refreshSoon();
    void tb9Click(); // Net Stats: the statistics window
    void setOnTop(bool on); // tbOnTop
    void DisplayRecentMessages1Click();
    // Flips a setting of the View menu through its setter (the store saves it and the program
    // follows it), then refreshes.
    void ToggleSettingAndRefresh(bool SettingsValues::*value, bool (SettingsStore::*set)(bool));
    void ShowToolbar1Click();
    void ShowColumnClick(int number, bool visible);
    // Short port names need the port database: a missing or damaged one is told to the user.
    void reportPortDatabaseProblem();
    void ClearDNSCache1Click();
    void EditDNSCache1Click();
    void ReadmeClick();
    void ManualClick();
    void TipsClick();
    // The end of start-up: the tips window opens when showTips is on.
    void ShowStartUpTips();
    void AboutClick();
    // Opens a configured page or mail address; false when there is none or it did not open.
    bool OpenEndpointClick(const QString& url);
    void Exit1Click();
    void GoogleSearch1Click();
    // Send Test Email...: asks for an address and has the program send the test e-mail to it.
    void SendTestEmail1Click();
    void Run1Click();
    void ShutDown1Click();
    // Fills progspop from programs.ini (each time the Programs button drops it).
    void FillProgramsPop();
    // The session manager that Shut Down... asks (tests give their own; not owned).
    SessionPower& sessionPower();
    void setSessionPower(SessionPower* power) { m_power = power; }
    // Minimises the program (the tray part puts it in the tray).
    void minimizeProgram();

    // ===== First showing (mainCommands.cpp) =====
    // The one-shot start-up timer's work (30 ms after the first showing).
    void runonceTimer();
    // Times runonce has fired (tests).
    int runonceCount() const { return m_runonceCount; }

    // ===== Connection list =====
    // The connection list pane (list view and filter row) in the list column; the program's wiring
    // connects to its signals and calls its start-up and shut-down steps.
    TConnectionListPane& listPane() const { return *m_listPane; }
    // The commands on the list's selection (Kill, Nuke, the copies, the information windows, save
    // and print).
    TConnectionListCommands& listCommands() const { return *m_listCommands; }

    // ===== Info panel (mainInfoPanel.cpp) =====
    // The info panel (placed in iPan, not owned: iPan owns it). Its commands reach the window
    // through its signals.
    void setInfoPanel(TInfoPanel* panel);
    // Fills the panel's page for the selected row (after a refresh: selectionOrTab false).
    void UpdateInfoPanel(bool selectionOrTab);
    // "Show InfoPan" and "X": shows or hides the panel.
    void ShowInfoPan1Click();
    // WHOIS > Automatic: the info panel's Location page, asking by domain when the row has one,
    // else by address.
    void WhoisAutomaticClick();
    // Opens (height infoPanHeight) or collapses (the tab strip only) the panel.
    void setInfoPanelOpen(bool open);
    // The panel follows infoPanHeight and InfoPanelUp when one of them changed (applying the
    // settings).
    void applyInfoPanelSettings(const SettingSet& changed);
    // The split between the list and the bottom column as the panel is now: open (infoPanHeight),
    // collapsed (its tab strip) or closed (nothing); the list takes the rest. Before the window
    // first shows, the split is kept for its first layout.
    void placeInfoPanel();

    // ===== Status server (mainServerCommands.cpp) =====
    // The server as the commands see it (not owned; none: never running).
    void setStatusServer(StatusServerControl* server) { m_server = server; }
    bool serverRunning() const { return m_server && m_server->serverRunning(); }
    // "Quorvel Server": switches wsEnabled, applies and saves the settings (which start or stop the
    // server), and says in the status bar whether it runs now.
    void QuorvelServer1Click();
    // "Show WebServer status": the server window (while the server runs).
    void webserv1Click();
    // A double-click on the server picture: the server window while the server runs; otherwise
    // "Start Quorvel Server?", and on OK "Quorvel Server".
    void imgServerDblClick();

    // The settings store the window's commands set values through (not owned).
    SettingsStore& settingsStore() const { return m_store; }

public:
    // ===== Timers =====
    // The seconds the countdown has left before it refreshes.
    int secondsToRefresh() const { return refresherTag; }
    // The timer pair of the program: StopTimers/StartTimers (from any thread) end here.
    void stopTimers();
    void startTimers();
    // Off disables the countdown; on enables it when autorefresh is on (the Pause button is not
    // looked at). The connection table asks for it around each poll.
    void setAutoRefresh(bool on);
    // The connection table's wish around a poll: off stops the countdown; on restarts it unless the
    // Pause button is down (a refresh never undoes a pause).
    void tableWantsAutoRefresh(bool on);
    // The countdown and the Pause button follow autorefresh and autorefreshtime when one of them
    // changed (the countdown starts again), the lights' interval ledUpdateTime.
    void applyTimerSettings(const SettingSet& changed);

    // ===== Refresh =====
    // The refresh command (the Refresh button, the countdown, the kill commands, start-up).
    void tb1Click();
    // One tick of the countdown.
    void refresherTimer();
    // Refreshes run so far (tests and the status text read it).
    int refreshCount() const { return m_refreshCount; }

    // ===== Status bar, lights and tray (the parts in MainStatusArea.h and MainTray.h) =====
    // The status bar, its panels, the lights, the radar and the server picture (the program's
    // wiring sets the panels' texts, the server picture and the statistics window through it).
    TMainStatusArea& statusArea() const { return *m_statusArea; }
    // Seven blanks and text in status panel 0 (the status area's; the window's commands say what
    // they do there).
    void SetStatusText(const QString& text);

    // The tray icon with its menu, hint, balloons and flash.
    TMainTray& tray() const { return *m_tray; }

    // ===== View bar (the part in MainViewBar.h) =====
    TMainViewBar& viewBar() const { return *m_viewBar; }

signals:
    // The user closed the window: the program shuts down.
    void closeRequested();
    // A refresh found the daily restart due: the program starts its next instance and shuts down.
    void dailyRestartDue();
    // A refresh begins (the radar animation starts) and has ended (the info panel follows).
    void refreshStarted();
    void refreshed();
    // The timer pair switched (the view bar's scroll and top timers follow).
    void timersStopped();
    void timersStarted();
    // A double-click on the lights asks for the statistics window (as the Net Stats button).
    void netStatsRequested();
    // Send Test Email...: the test e-mail to the recipients the user typed.
    void testEmailRequested(const QString& to);
    // The Options dialog on a page (kOptionsFirstPage, kOptionsProgramsPage), modal or not.
    void optionsRequested(int page, bool modal);
    // The one-shot start-up timer asks for the NetBIOS lookup of the local address.
    void localNetBIOSLookupDue();
    // The same timer asks for the update check while checkUpdates is on.
    void updateCheckDue();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The tips window closed: its box becomes showTips.
    void tipsClosed(bool showTips);
    void setupLayout();
    // The commands' actions and menus, bound to the toolbar and the list.
    void setupMenus();
    // Puts the connection list pane in the list column and connects it; connects the status area.
    void setupListPane();
    void setupStatusBar();
    TConnectionListPane* m_listPane = nullptr; // a child of the list column
    // What the list's commands ask of the refresh and the status line.
    class ListCommandsLink;
    ListCommandsLink* m_listCommandsLink = nullptr; // a child of the window
    TConnectionListCommands* m_listCommands = nullptr; // a child of the window

    // ----- Layout and toolbar (mainLayout.cpp) -----
    // Top to bottom: Dock1 with the toolbar, the list column (centralLayout), Splitter1, Dock2 and
    // the info panel's place iPan, the status bar.
    TDock* Dock1 = nullptr;
    TToolbar* toolbar = nullptr;
    TDock* Dock2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* iPan = nullptr; // the info panel's place: empty and hidden until the info panel comes
    QWidget* m_bottomColumn = nullptr; // Splitter1's lower part: Dock2 and iPan
    // The buttons, in toolbar order: tb4 Options, tb2 Info, tb1 Refresh, tb3 Tray, tb5 Help,
    // tb6 Exit, tb7 Kill, tb8 Programs, tb9 Net Stats, tb10 Logs, tbPause, tb11 Lookup, tbFilter,
    // tbOnTop, tbViewbar.
    TToolbarButton* tb1 = nullptr; // "&Refresh": the refresh command
    TToolbarButton* tb2 = nullptr;
    TToolbarButton* tb3 = nullptr;
    TToolbarButton* tb4 = nullptr;
    TToolbarButton* tb5 = nullptr;
    TToolbarButton* tb6 = nullptr;
    TToolbarButton* tb7 = nullptr;
    TToolbarButton* tb8 = nullptr;
    TToolbarButton* tb9 = nullptr;
    TToolbarButton* tb10 = nullptr;
    TToolbarButton* tb11 = nullptr;
    TToolbarButton* tbPause = nullptr; // a toggle of its own; shown only while autorefresh is on
    TToolbarButton* tbFilter = nullptr; // tbFilter and tbOnTop: one group that may be all up
    TToolbarButton* tbOnTop = nullptr;
    TToolbarButton* tbViewbar = nullptr;
    // The window's position, the buttons' and the toolbar's visibility and the toolbar's dock
    // (registry section FormSettings2).
    TFormStorage* FormStorage1 = nullptr;
    // The toolbar's right-button menu: one item per button, toggling its visibility.
    QMenu* custToolbarPop = nullptr;
    // The column that holds the list view and the filter bar (added by their parts).
    QVBoxLayout* centralLayout = nullptr;
    // The buttons that "Toolbar Buttons" lists, with their item captions.
    QList<QPair<QString, TToolbarButton*>> toolbarButtonItems() const;
    bool toolbarShown() const;
    // One checkable item per button of toolbarButtonItems() in menu, showing or hiding it.
    void addToolbarButtonItems(QMenu* menu);
    // A buttons menu opens: its items follow the buttons' visibility.
    void ToolbarButtonsMenuOpen(QMenu* menu);
    // The commands that run on the window itself are bound to their actions and buttons
    // (mainCommands.cpp).
    void bindWindowCommands();
    // What the menus ask of the window.
    class MenusLink;
    MenusLink* m_menusLink = nullptr; // a child of the window
    // The commands' actions and every menu (a child of the window).
    TMainMenus* m_menus = nullptr;

    ConnectionTable& m_table;
    SettingsStore& m_store;
    // The store's values, kept in place for its lifetime (the Options dialog assigns into them).
    const SettingsValues& m_settings;
    RulesData& m_rules;
    RunState& m_run;
    NameSource& m_names;
    RuleActions& m_actions;
    ConnectionEventSink& m_events;
    StartupFacts& m_facts;
    // The status bar and lights (MainStatusArea.h) and the tray (MainTray.h)
    class StatusAreaLink;
    StatusAreaLink* m_statusAreaLink = nullptr;
    TMainStatusArea* m_statusArea = nullptr; // a child of the window, deleted first
    TMainTray* m_tray = nullptr; // a child of the window, deleted first
    int m_refreshCount = 0;
    bool m_refreshQueued = false;
    bool m_shownOnce = false; // the first-showing guard
    int m_runonceCount = 0;
    SessionPower* m_power = nullptr;
    StatusServerControl* m_server = nullptr;
    std::unique_ptr<SessionPower> m_loginManager;
    // The view bar (MainViewBar.h) and what it asks of the window
    class ViewBarLink;
    ViewBarLink* m_viewBarLink = nullptr; // a child of the window
    TMainViewBar* m_viewBar = nullptr; // a child of the window: the bar goes with it
    // The frame: the 1-second countdown (refresherTag holds the seconds left), the one-shot start-up
    // timer (made by the first showing), the save dialog (made when first used: title, filters, the
    // question before overwriting) and the info panel.
    QTimer* refresher = nullptr;
    int refresherTag = 10;
    QTimer* runonce = nullptr;
    TInfoPanel* infoPanel = nullptr;
    // Keeps the info panel inside a window made smaller.
    class PanelHeightKeeper;
};

// The program's main window (created by the program's wiring, lives for the whole run).
extern TfrmMain* frmMain;

// The timer pair on the program's main window; from another thread the call is carried over to
// the GUI thread.
void StopTimers();
void StartTimers();

// The argument that makes a new instance wait for the old one to end instead of leaving at once.
inline constexpr char kWaitForInstanceArg[] = "--wait-for-instance";

// Interval clamps used where timers and ports take settings.
int ClampTimerMs(int ms, int fallback);
int ClampPort(int port, int fallback);
