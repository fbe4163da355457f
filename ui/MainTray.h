#pragma once

// The main window in the tray: minimising to the tray and restoring, the tray hint, the queued
// balloons, the flashing icon and the balloon click. A part of the main window, made by the
// program's wiring; it works on the window as a plain widget.
#include <QObject>

class BalloonQueue;
class ConnectionTable;
class QEvent;
class QMenu;
class QWidget;
struct RulesData;
class TMainStatusArea;
class TrayFlash;
class TTrayIcon;

class TMainTray final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainTray)

public:
    // window: the window that goes to the tray and comes back (the part is its child and follows
    // its minimising); table: the connection count the tray's balloon tells; rules: whether the
    // last event was a rule's (a balloon click then shows the alert); status: the statistics
    // window whose adapter the balloon names. None is owned; all outlive the part.
    TMainTray(
        QWidget& window, const ConnectionTable& table, const RulesData& rules, const TMainStatusArea& status);
    ~TMainTray() override;

    // The tray icon's menu.
    void setTrayMenu(QMenu* menu);
    // Puts the program in the tray (or minimises it normally when the desktop has no tray).
    void MinimizeToTray();
    // Brings the program back from the tray.
    void RestoreFromTray();
    bool trayIconShown() const;
    Qt::WindowStates lastWindowState() const { return m_lastWindowState; }
    void setTrayHint(const QString& hint);
    // Queues a balloon on the tray icon, shown for ms milliseconds (below 0: until the next one).
    void ShowTrayBalloon(const QString& title, const QString& text, int iconKind, int ms);
    // Takes down a balloon shown without a time (timed ones go at their time).
    void hideTrayBalloon();
    void startTrayFlash();
    // Stops the flash and puts the normal icon back.
    void stopTrayFlash();
    // Replaces the tray icon (tests give one on a scripted tray).
    void replaceTrayIcon(TTrayIcon* icon);

protected:
    // The window manager minimised the window: it goes to the tray instead.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toTray();

    QWidget& m_window;
    const ConnectionTable& m_table;
    const RulesData& m_rules;
    const TMainStatusArea& m_status;
    TTrayIcon* tray = nullptr;
    TrayFlash* trayFlash = nullptr;
    BalloonQueue* balloons = nullptr;
    Qt::WindowStates m_lastWindowState = Qt::WindowNoState;
};
