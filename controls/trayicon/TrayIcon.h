#pragma once

#include <memory>

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include "toolkit/simpletimer/SimpleTimer.h"
#include "controls/trayicon/TrayBalloon.h"

#include <QMenu>
class QWidget;
class TrayBackend;

// The program's icon in the desktop's notification area: image, hint, popup menu, clicks told apart
// from double clicks, balloons that can be taken down and report their click, icon cycling and
// minimise-to-tray.
//
// Clicks: the tray reports a left press as one "trigger" (X11 sends it on the press) and a double click
// as its own report. A trigger is taken as press + release. While OnDblClick is connected, a single
// click is held back for the desktop's double-click time and dropped when a double click follows;
// without a connection, OnClick is emitted at once. The right button pops up the menu ourselves (the
// toolkit's own context menu is not used) so that LeftPopup, AutoPopup and the order of the events
// hold.
//
// Balloons go to the desktop notification service; without one they fall back to the tray's own
// balloon. Hover, enter and exit are not reported by the desktop trays, so no mouse-move, enter or exit
// event is ever emitted.
class TTrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrayIcon)

public:
    enum class Button { Left, Right, Middle };
    Q_ENUM(Button)

    static constexpr int kHintMax = 127;
    static constexpr int kBalloonTitleMax = 63;
    static constexpr int kBalloonTextMax = 255;

    // owner: the main window (minimise to tray, start-up); may be null.
    explicit TTrayIcon(QWidget* owner, QObject* parent = nullptr);
    // For tests: a scripted backend and a balloon channel on a given bus.
    TTrayIcon(
        QWidget* owner, std::unique_ptr<TrayBackend> backend, QDBusConnection bus, QObject* parent = nullptr);
    ~TTrayIcon() override;

    const QIcon& icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    bool iconVisible() const { return m_iconVisible; }
    void setIconVisible(bool visible);
    const QString& hint() const { return m_hint; }
    void setHint(const QString& hint);
    bool showHint() const { return m_showHint; }
    void setShowHint(bool on);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    QMenu* popupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    // The menu's automatic popup (on by default).
    bool autoPopup() const { return m_autoPopup; }
    void setAutoPopup(bool on) { m_autoPopup = on; }
    bool leftPopup() const { return m_leftPopup; }
    void setLeftPopup(bool on) { m_leftPopup = on; }
    bool wantEnterExitEvents() const { return m_wantEnterExit; }
    void setWantEnterExitEvents(bool on) { m_wantEnterExit = on; }
    bool minimizeToTray() const { return m_minimizeToTray; }
    void setMinimizeToTray(bool on) { m_minimizeToTray = on; }

    const QList<QIcon>& iconList() const { return m_iconList; }
    void setIconList(const QList<QIcon>& icons);
    int iconIndex() const { return m_iconIndex; }
    void setIconIndex(int index);
    bool cycleIcons() const { return m_cycleIcons; }
    void setCycleIcons(bool on);
    int cycleInterval() const { return m_cycleTimer.interval(); }
    void setCycleInterval(int ms) { m_cycleTimer.setInterval(ms); }

    // iconKind 0..3: none, information, warning, error; timeout in seconds.
    void showBalloonHint(const QString& title, const QString& text, int iconKind, int timeoutSeconds);
    void hideBalloonHint();

    // The owner is set up: asks OnStartup whether the main window is to be shown (hidden when not),
    // then applies the icon, cycling and visibility. Returns whether the main window is to be shown.
    bool loaded();

    // The tip as the tray gets it, the icon's place, the backend (for tests and the desktop tests).
    QString trayTip() const;
    QRect geometry() const;
    TrayBackend* backend() const { return m_backend.get(); }
    TTrayBalloon* balloon() const { return m_balloon; }
    TSimpleTimer& clickTimer() { return m_clickTimer; }
    TSimpleTimer& cycleTimer() { return m_cycleTimer; }

    // Cuts to at most max code points, never inside a surrogate pair.
    static QString cutText(const QString& text, int max);

signals:
    void OnClick();
    void OnDblClick();
    void OnMouseDown(TTrayIcon::Button button);
    void OnMouseUp(TTrayIcon::Button button);
    void OnCycle(int nextIndex);
    void OnBalloonHintShow();
    void OnBalloonHintHide();
    void OnBalloonHintTimeout();
    void OnBalloonHintClick();
    void OnMinimizeToTray();
    // Asked by loaded(); a receiver that clears showMainForm keeps the main window hidden. The
    // answer is read when the emission returns, so receivers connect directly (the default in the
    // GUI thread); a queued connection could not answer.
    void OnStartup(bool& showMainForm);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void update();
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void leftDown();
    void leftUp();
    void leftDoubleClick();
    void clickTick();
    void popup();
    void cycleTick();
    void fallbackBalloon(const TTrayBalloon::Request& request);

    QPointer<QWidget> m_owner;
    std::unique_ptr<TrayBackend> m_backend;
    TTrayBalloon* m_balloon = nullptr;
    TSimpleTimer m_clickTimer;
    TSimpleTimer m_cycleTimer;
    QIcon m_icon;
    QString m_hint;
    QList<QIcon> m_iconList;
    QPointer<QMenu> m_popupMenu;
    int m_iconIndex = 0;
    bool m_iconVisible = false;
    bool m_showHint = true;
    bool m_enabled = true;
    bool m_autoPopup = true;
    bool m_leftPopup = false;
    bool m_wantEnterExit = false;
    bool m_minimizeToTray = false;
    bool m_cycleIcons = false;
    bool m_clickStarted = false;
    bool m_clickReady = false;
    bool m_dblClicked = false;
    bool m_fallbackShown = false;
};
