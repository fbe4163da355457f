#pragma once

#include <array>

#include <QMainWindow>

#include "core/Connection.h"
#include "core/ConnectionFilter.h"

class ConnectionEventSink;
class ConnectionTable;
class NameSource;
class QLabel;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class RuleActions;
class SettingsStore;
class TAdvListView;
struct TListItem;

// The main window of the monitor. Everything here runs on the GUI thread.
// The window is built in parts: this file holds the frame (status bar, Refresh and Pause buttons,
// the countdown and lights timers) and the refresh sequence; mainListView.cpp the connection list,
// mainConnCommands.cpp the commands on it. It is given the objects it works with; the program's
// wiring (app/) creates them and connects their signals. Keep additions inside their section.
class TfrmMain : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMain)

public:
    // table: the connection table the list shows; names: port names for the list's cells;
    // actions and events: what the rules evaluated by the refresh act on. None is owned.
    TfrmMain(ConnectionTable& table, NameSource& names, RuleActions& actions, ConnectionEventSink& events,
             QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ===== Status bar =====
    // Panels: 0 status text, 1 local address, 2 host name, 3 lights/rates, 4 server picture,
    // 5 alerts, 6 pending lookups / connection counts, 7 radar.
    static constexpr int kPanelCount = 8;
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return m_panels.at(static_cast<size_t>(index)); }
    // Seven blanks and text in status panel 0.
    void SetStatusText(const QString& text);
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
    // The list view follows the loaded column settings (start-up), and gives its widths and
    // positions back to them (shut-down; false when the store could not be written).
    void applyColumns();
    bool saveColumns();
    // The list view follows the settings: grid lines, hot tracking, font, flat headers.
    void applyListSettings();
    // Selects the first row, when there is one (after the first refresh).
    void selectFirstRow();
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
    bool tb7Click();               // Kill: closes the selected connection, refreshes, reports
    void Killconnection1Click();   // clicks tb7
    // After the user confirms, tries to close every connection; the number closed, -1 when cancelled.
    int Nukeconnections1Click();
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

    // ===== Filter bar (mainFilter.cpp) =====
    // Shows or hides the list's filter row; stores showFilterBar and saves the settings at once.
    // Hiding clears every column's filter text and shows every row again. Showing it while
    // DontShowAgain\filterbar is 0 first explains the filter row in the information box.
    void ShowFilterBar(bool show);
    bool filterBarShown() const;
    // The filter row follows showFilterBar (start-up, settings changed), without saving or the box.
    void applyFilterBarSetting();
    // The list view's filter events, by list column: a text changed (status text, then the
    // column's filter), and a filter button pressed.
    void lvFilterChange(int column);
    void lvFilterBtnClick(int column);
    // Applies the filter text of list column `column`; an empty text also refreshes.
    void applyColumnFilter(int column);
    // Rebuilds the rows the list shows from the filters (entries stay in the connection list) and
    // gives the list view the count. After each refresh, sort and filter change.
    void showConnectionRows();
    const ConnectionFilter& connectionFilter() const { return m_filter; }
    // List view row <-> connection list index (-1: outside, or hidden by a filter).
    int entryOfRow(int row) const;
    int rowOfEntry(int index) const;
    // Where ShowFilterBar and the information box save the settings (not owned).
    void setSettingsStore(SettingsStore* store) { m_settingsStore = store; }
signals:
    // The filter row was shown or hidden (the menu item's check and tbFilter follow).
    void filterBarToggled(bool shown);

public:
    // ===== Timers =====
    QTimer* refresher = nullptr;   // the 1-second countdown; refresherTag holds the seconds left
    int refresherTag = 10;
    QTimer* lightsTimer = nullptr; // send/receive lights, interval ledUpdateTime
    // Whether a status-bar panel shows the send/receive lights (the lights timer runs only then).
    bool lightsShown() const { return m_lightsShown; }
    void setLightsShown(bool shown) { m_lightsShown = shown; }
    // The timer pair of the program: StopTimers/StartTimers (from any thread) end here.
    void stopTimers();
    void startTimers();
    // Off disables the countdown; on enables it when autorefresh is on (the Pause button is not
    // looked at). The connection table asks for it around each poll.
    void setAutoRefresh(bool on);
    // The connection table's wish around a poll: off stops the countdown; on restarts it unless the
    // Pause button is down (a refresh never undoes a pause).
    void tableWantsAutoRefresh(bool on);
    // The countdown, the Pause button and the timer intervals follow the settings.
    void applyTimerSettings();

    // ===== Refresh =====
    // The refresh command (the Refresh button, the countdown, the kill commands, start-up).
    void tb1Click();
    // One tick of the countdown.
    void refresherTimer();
    // Refreshes run so far (tests and the status text read it).
    int refreshCount() const { return m_refreshCount; }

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setupListView();
    // The selected row's key (false without a selection), and the top row of the list view.
    bool selectedKey(TConnKey& key) const;
    int scrollPosition() const;
    void restoreScroll(int position);
    void selectKey(const TConnKey& key);

    ConnectionTable& m_table;
    NameSource& m_names;
    RuleActions& m_actions;
    ConnectionEventSink& m_events;
    std::array<QLabel*, kPanelCount> m_panels{};
    QAction* m_pauseAction = nullptr;
    int m_refreshCount = 0;
    bool m_lightsShown = false;
    // Filter bar (mainFilter.cpp)
    ConnectionFilter m_filter;
    SettingsStore* m_settingsStore = nullptr;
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
