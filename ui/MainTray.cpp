// The main window in the tray: minimising to the tray and restoring, the tray hint, the queued
// balloons, the flashing icon and the balloon click.
//
// Nothing here waits: a balloon stays up for its time through the balloon queue's timer, and the
// window is hidden and shown at once. Without a system tray (plain X11 without one, many Wayland
// sessions) hiding the window would lose it, so the program then minimises normally.
#include "ui/MainTray.h"

#include "framework/Product.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "controls/trayicon/TrayBackend.h"
#include "controls/trayicon/TrayIcon.h"
#include "core/ConnectionTable.h"
#include "rules/RulesData.h"
#include "rules/forms/frmAlert.h"
#include "rules/forms/frmRecentMessages.h"
#include "rules/unRecentMessages.h"
#include "stats/forms/unStats.h"
#include "ui/MainStatusArea.h"
#include "ui/logic/TrayPacer.h"

using namespace Qt::StringLiterals;

namespace {

// The tray's two pictures: 0 the program's own, 1 the alert colour the flash turns to.
QIcon trayPicture(bool alert)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = alert ? QColor(220, 40, 30) : QColor(30, 100, 200);
    p.setPen(QPen(body.darker(160), 1.5));
    p.setBrush(body);
    p.drawEllipse(QRectF(2, 2, 18, 18));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(6.5, 6.5, 9, 9));
    p.drawLine(QPointF(13, 13), QPointF(17, 17));
    return QIcon(pm);
}

// Seconds the notification server may keep a balloon by itself: longer than the program keeps it,
// so the program's own hide is the one that takes it down.
int serverSeconds(int ms)
{
    return ms < 0 ? 0 : ms / 1000 + 2;
}

} // namespace

TMainTray::TMainTray(
    QWidget& window, const ConnectionTable& table, const RulesData& rules, const TMainStatusArea& status)
    : QObject(&window)
    , m_window(window)
    , m_table(table)
    , m_rules(rules)
    , m_status(status)
{
    setObjectName(u"trayPart"_s);
    window.installEventFilter(this);
    trayFlash = new TrayFlash(this);
    trayFlash->setObjectName(u"trayFlash"_s);
    balloons = new BalloonQueue(this);
    balloons->setObjectName(u"balloons"_s);
    connect(trayFlash, &TrayFlash::iconIndex, this, [this](int index) {
        if (tray)
            tray->setIconIndex(index);
    });
    connect(balloons, &BalloonQueue::show, this, [this](const BalloonQueue::Balloon& b) {
        if (tray)
            tray->showBalloonHint(b.title, b.text, b.iconKind, serverSeconds(b.ms));
    });
    connect(balloons, &BalloonQueue::hide, this, [this] {
        if (tray)
            tray->hideBalloonHint();
    });
    replaceTrayIcon(new TTrayIcon(&window, this));
}

TMainTray::~TMainTray() = default;

void TMainTray::replaceTrayIcon(TTrayIcon* icon)
{
    QMenu* menu = tray ? tray->popupMenu() : nullptr;
    delete tray;
    tray = icon;
    if (!tray)
        return;
    tray->setParent(this);
    tray->setObjectName(u"tray"_s);
    tray->setIconList({ trayPicture(false), trayPicture(true) });
    tray->setIconIndex(0);
    tray->setHint(Product::title());
    tray->setPopupMenu(menu);
    connect(tray, &TTrayIcon::OnDblClick, this, [this] { RestoreFromTray(); });
    // A click on a balloon: the alert window after a rule's event, else the recent messages.
    connect(tray, &TTrayIcon::OnBalloonHintClick, this, [this] {
        if (m_rules.LastEventWasRule && frmAlert) {
            frmAlert->popUp();
            if (frmAlert->isVisible())
                frmAlert->activateWindow();
        } else {
            ShowRecentMessages();
            if (frmRecentMessages)
                frmRecentMessages->activateWindow();
        }
    });
}

void TMainTray::setTrayMenu(QMenu* menu)
{
    tray->setPopupMenu(menu);
}

bool TMainTray::trayIconShown() const
{
    return tray && tray->iconVisible();
}

bool TMainTray::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager minimised the window (its button, a key): it goes to the tray instead.
    if (watched == &m_window && event->type() == QEvent::WindowStateChange && m_window.isMinimized()
        && !trayIconShown() && tray && tray->backend()->isTrayAvailable()) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        m_lastWindowState = change->oldState() & ~Qt::WindowMinimized;
        // Hidden once the state change is through, or the window manager keeps an icon for it.
        QTimer::singleShot(0, this, [this] {
            if (m_window.isMinimized() && trayIconShown())
                m_window.hide();
        });
        toTray();
    }
    return false;
}

void TMainTray::MinimizeToTray()
{
    if (trayIconShown())
        return;
    if (!tray || !tray->backend()->isTrayAvailable()) {
        // Nowhere to go: an ordinary minimise keeps the window reachable.
        m_window.showMinimized();
        return;
    }
    m_lastWindowState = m_window.windowState() & ~Qt::WindowMinimized;
    toTray();
    m_window.hide();
}

void TMainTray::toTray()
{
    setTrayHint(Product::title());
    tray->setIconVisible(true);
    const TfrmStats* stats = m_status.statsWindow();
    const QString adapter = stats ? stats->adapter() : QString();
    ShowTrayBalloon(Product::title(),
        u"Monitoring "_s + adapter + u"\r\r"_s + QString::number(m_table.LastConnectionCount())
            + u" connections"_s,
        1, 1500);
}

void TMainTray::RestoreFromTray()
{
    balloons->clear();
    m_window.setWindowState(m_lastWindowState & ~Qt::WindowMinimized);
    m_window.show();
    if (tray)
        tray->setIconVisible(false);
    m_window.raise();
    m_window.activateWindow();
    trayFlash->stop();
    if (trayFlash->tag() == 1 && tray)
        tray->setIconIndex(0);
}

void TMainTray::setTrayHint(const QString& hint)
{
    if (tray)
        tray->setHint(hint);
}

void TMainTray::ShowTrayBalloon(const QString& title, const QString& text, int iconKind, int ms)
{
    // Balloons belong to the icon: none while the window is up (the queue was cleared on restore).
    if (!trayIconShown())
        return;
    balloons->enqueue({ title, text, iconKind, ms });
}

void TMainTray::hideTrayBalloon()
{
    balloons->hideUntimed();
}

void TMainTray::startTrayFlash()
{
    trayFlash->start();
}

void TMainTray::stopTrayFlash()
{
    trayFlash->stop();
    if (tray)
        tray->setIconIndex(0);
}
