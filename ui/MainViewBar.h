#pragma once

// The view bar as a part of the main window: opening and closing it, the menu item and the
// button, the settings' apply step, the events and lights it shows, and what the bar asks of the
// program (ViewBarHost). Made by the program's wiring; it works on the window as a plain widget.
#include <QObject>
#include <QString>

class ConnectionTable;
class DesktopShell;
class SettingSet;
class SettingsStore;
struct SettingsValues;
class TConnectionListCommands;
class TConnectionListPane;
class TMainStatusArea;
class TMainTray;
class Tvb;
class QWidget;

// What the view bar part asks of the main window: its Refresh button's command.
class MainViewBarHost {
public:
    virtual ~MainViewBarHost() = default;
    // As a click on Refresh: nothing while a refresh runs (the button is disabled then).
    virtual void refreshAsButton() = 0;
    // A text in the status line.
    virtual void setStatusText(const QString& text) = 0;
};

class TMainViewBar final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainViewBar)

public:
    // window: the main window the bar brings back and closes (the part is its child, so the bar
    // goes with it); pane, table and listCommands: the rows the bar shows and the information
    // window it opens; status: the lights the bar copies; tray: where the window may sit; store:
    // the Viewbar settings; host: the window's Refresh. None is owned; all outlive the part.
    TMainViewBar(QWidget& window, TConnectionListPane& pane, ConnectionTable& table,
        TConnectionListCommands& listCommands, const TMainStatusArea& status, TMainTray& tray,
        SettingsStore& store, MainViewBarHost& host);
    ~TMainViewBar() override;

    // The view bar while it is open, else null; it docks to the desktop the program hands over.
    Tvb* vb() const;
    void setDesktopShell(DesktopShell* shell) { m_desktopShell = shell; }
    bool viewBarOpen() const;
    // Opens the bar docked and styled as the Viewbar settings say (nothing when it is open).
    void OpenViewBar();
    // Closes the bar: it gives its edge back and is freed; failures are ignored. vbEnabled stays.
    void CloseViewBar();
    // "Show Viewbar": toggles vbEnabled and opens or closes the bar; the new vbEnabled.
    bool ShowViewbar1Click();
    // tbViewbar: minimises the program, then opens the bar when it is not open.
    void tbViewbarClick();
    // The settings' apply step for the bar, when one of its settings changed: an open bar follows
    // them; vbEnabled opens or closes it.
    void applyViewBarSettings(const SettingSet& changed);
    // A connection event for the bar's queue (nothing while it is closed).
    void AddViewBarEvent(const QString& entry);
    // The lights tick: the bar's lamps follow the status area's.
    void copyLightsToViewBar();
    // The program's timer pair switched: the bar's scroll and top timers follow.
    void stopTimers();
    void startTimers();

private:
    class Link;

    QWidget& m_window;
    TConnectionListPane& m_pane;
    ConnectionTable& m_table;
    TConnectionListCommands& m_listCommands;
    const TMainStatusArea& m_status;
    TMainTray& m_tray;
    SettingsStore& m_store;
    const SettingsValues& m_settings;
    MainViewBarHost& m_host;
    Link* m_link = nullptr; // a child of the part: the bar goes with it
    DesktopShell* m_desktopShell = nullptr;
};
