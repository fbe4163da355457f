#pragma once

#include <array>
#include <functional>

#include <QMainWindow>

#include "core/Connection.h"

class QLabel;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TAdvListView;
struct TListItem;

// The main window of the monitor. Everything here runs on the GUI thread.
// The window is built in parts: this file holds the frame (status bar, Refresh and Pause buttons,
// the countdown and lights timers) and the refresh loop; other parts add their widgets and fill
// the step hooks below. Keep additions inside the section they belong to.
class TfrmMain : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMain)

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ===== Status bar =====
    // Panels: 0 status text, 1 local address, 2 host name, 3 lights/rates, 4 server picture,
    // 5 alerts, 6 pending lookups / connection counts, 7 radar.
    static constexpr int kPanelCount = 8;
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return m_panels.at(static_cast<size_t>(index)); }
    QStatusBar* StatusBar1 = nullptr;

    // ===== Toolbar and commands =====
    QToolBar* mainToolbar = nullptr;
    QToolButton* tb1 = nullptr;     // "&Refresh": the refresh command
    QToolButton* tbPause = nullptr; // checkable; shown only while autorefresh is on
    // True while the Pause button is up (the countdown may run).
    bool pauseUp() const;
    // The Pause button is shown only while autorefresh is on.
    void setPauseVisible(bool visible);
    bool pauseVisible() const;

    // ===== Central area =====
    // The column that holds the list view, the filter bar and the info panel (added by their parts).
    QVBoxLayout* centralLayout = nullptr;

    // ===== Connection list (mainListView.cpp) =====
    TAdvListView* lv = nullptr; // owner-data list over ConnectionList
    // Fills one row of lv from ConnectionList (rows beyond the list stay empty).
    void lvData(TListItem& item);
    // Header click: sorts ConnectionList by the clicked column's own field ("#" never sorts).
    void lvColumnClick(int column);
    // Puts the sort glyph on the column and direction of lastCol (none for 0).
    void syncSortGlyph();

    // ===== Connection commands (mainConnCommands.cpp) =====
    // The entry of the selected row, or nullptr without a selection.
    TConnection* selectedConnection() const;
    void tb7Click();               // Kill: closes the selected connection, refreshes, reports
    void Killconnection1Click();   // clicks tb7
    void Nukeconnections1Click();  // after confirmation, tries to close every connection
    // Copy menu items: one field of the selected row to the clipboard.
    void Localport3Click();
    void Remoteport3Click();
    void Status3Click();
    void Connectiontimestamp3Click();
    void Recognized3Click();
    void Protocol3Click();
    void LocalAddr3Click();
    void Age3Click();
    void Process3Click();

    // ===== Timers =====
    QTimer* refresher = nullptr;   // the 1-second countdown; refresherTag holds the seconds left
    int refresherTag = 10;
    QTimer* lightsTimer = nullptr; // send/receive lights, interval ledUpdateTime

    // ===== Refresh =====
    // The refresh command (the Refresh button, the countdown, the kill commands, start-up).
    void tb1Click();
    // One tick of the countdown.
    void refresherTimer();
    // Refreshes run so far (tests and the status text read it).
    int refreshCount() const { return m_refreshCount; }

    // Steps of the refresh that other parts of the window provide; an empty step is skipped.
    struct RefreshSteps {
        std::function<void()> startRadar;              // radar animation
        std::function<int()> beginAlerts;              // clears the alert pop-up flag; the alert count
        std::function<bool(TConnKey&)> selectedKey;    // false when no row is selected
        std::function<int()> scrollPosition;           // the list view's top row
        std::function<void()> beginListUpdate;
        std::function<void(int count)> endListUpdate;  // item count := count
        std::function<void()> applyFilters;            // when showFilterBar is on
        std::function<void()> checkRules;              // evaluates the rules
        std::function<void(int position)> restoreScroll;
        std::function<void()> repaintList;
        std::function<void(const TConnKey& key)> selectKey; // selects the row with key, none when gone
        std::function<bool()> trayVisible;
        std::function<void(const QString& hint)> setTrayHint;
        std::function<bool()> infoPanelShown;
        std::function<void()> updateInfoPanel;
        std::function<void(int alertsBefore)> showNewAlerts; // alert window when the count grew
        std::function<void()> restartProgram;          // daily restart: starts the new instance
    };
    RefreshSteps refreshSteps;

    // Timers of the other windows that StopTimers/StartTimers switch (view bar scroll and top timers).
    struct TimerSteps {
        std::function<bool()> lightsWanted;   // the lights flag of the status-bar panels
        std::function<void()> stopViewBar;    // when the view bar is open
        std::function<void()> startViewBar;
    };
    TimerSteps timerSteps;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupListView();
    std::array<QLabel*, kPanelCount> m_panels{};
    QAction* m_pauseAction = nullptr;
    int m_refreshCount = 0;
};

// The program's main window (created by the entry, lives for the whole run).
extern TfrmMain* frmMain;

// ----- Program life (mainStartup.cpp) -----
// The start-up routine: called once by the entry after the windows exist.
void StartUp();
// Who asked for the shut-down: the user (window close, Exit) or a signal / the session manager,
// when nobody may be there to answer a dialog.
enum class ShutDownCause {
    User,
    Signal,
};
// The orderly shut-down: timers off, Run value, settings and data saved, "Quorvel shutdown" logged,
// the application quits. Runs once; a later user call does nothing. Saves only what was loaded
// (a file that could not be read is never written over). Problems met are shown in one box at the
// end, except after a signal: then no dialog is shown or waited on at all (texts go to stderr),
// and a signal during a shut-down that waits on a dialog leaves that dialog and the event loop.
void ShutDownProgram(ShutDownCause cause = ShutDownCause::User);
// Makes Problems::report reach the user: while starting, problems are collected (and written to
// stderr) for ShowStartupProblems; while running, they go to the status text and the recent
// messages; while shutting down, to the shut-down's own report. Installed by StartUp.
void InstallProblemReporter();
// Shows the problems met during start-up (files that could not be read, kept copies), once, in one
// box, and records them in the recent messages; the entry calls it once the window is up.
void ShowStartupProblems();
// Writes (on) or deletes (off) the desktop autostart entry.
void SetRunAtStartup(bool on);
// The daily restart's first half: starts the next instance (an executable "restart" in the data
// folder when there is one, else this program with kWaitForInstanceArg). ShutDownProgram follows.
void StartDailyRestart();
// The argument that makes a new instance wait for the old one to end instead of leaving at once.
inline constexpr char kWaitForInstanceArg[] = "--wait-for-instance";

// Steps of start-up and shut-down that other parts provide; empty ones are skipped.
// Start-up runs them in this order, between its own steps.
struct LifeSteps {
    std::function<void()> formStorage;         // window placement storage on the settings key
    std::function<void()> showSplash;          // when showSplash is on
    std::function<void()> createStatsWindow;
    std::function<void()> afterSettingsLoaded; // objects that need the settings and the data folder
    std::function<void()> layoutPanels;        // status-bar panel flags and layout
    std::function<void()> applyColumns;        // the list view follows the loaded column settings
    std::function<void()> closeSplash;
    std::function<void()> createSideWindows;   // tray image, status-bar customisation, port info
    std::function<void()> beforeFirstRefresh;  // hints, the Logs menu
    std::function<void()> afterFirstRefresh;   // select the first row, the tips window
    std::function<void()> saveColumns;         // shut-down; default: the stored column values
    std::function<void()> terminate;           // the last step of shut-down; default: leave the event loop
};
extern LifeSteps lifeSteps;

// ----- Timers (mainRefresh.cpp) -----
void StopTimers();
void StartTimers();
// Off disables the countdown; on enables it when autorefresh is on (the Pause button is not looked at).
void SetAutoRefresh(bool on);
// Seven blanks and text in status panel 0.
void SetStatusText(const QString& text);

// ----- Settings (mainSettings.cpp) -----
// Makes the running program follow the settings.
void ApplySettings();
// Steps of ApplySettings that other windows provide; empty ones are skipped.
struct ApplySteps {
    std::function<void()> listView;   // grid lines, hot tracking, font, flat headers
    std::function<void()> viewBar;    // restyle / open / close
    std::function<void()> webServer;  // start or stop the status server (wsPort clamped to 1..65535)
    std::function<void()> statsTimer; // the statistics window's timer := statsUpdateTime
    std::function<void()> filterBar;  // show the filter bar when showFilterBar is on
    std::function<void()> infoPanel;  // height and toggle per InfoPanelUp
};
extern ApplySteps applySteps;

// Interval clamps used where timers and ports take settings.
int ClampTimerMs(int ms, int fallback);
int ClampPort(int port, int fallback);
