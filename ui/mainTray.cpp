// The main window in the tray: minimising to the tray and restoring, the tray hint, the queued
// balloons, the flashing icon and the balloon click.
//
// Nothing here waits: a balloon stays up for its time through the balloon queue's timer, and the
// window is hidden and shown at once. Without a system tray (plain X11 without one, many Wayland
// sessions) hiding the window would lose it, so the program then minimises normally.
#include "ui/main.h"
#include "framework/Product.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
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

// Hands the events of the watched objects to one function of the window.
class EventHook final : public QObject {
public:
    EventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(parent)
        , m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return m_handler(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> m_handler;
};

} // namespace

void TfrmMain::setupTray()
{
    m_trayFilter
        = new EventHook(this, [this](QObject* watched, QEvent* event) { return trayEvent(watched, event); });
    installEventFilter(m_trayFilter);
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
    replaceTrayIcon(new TTrayIcon(this, this));
}

void TfrmMain::replaceTrayIcon(TTrayIcon* icon)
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

void TfrmMain::setTrayMenu(QMenu* menu)
{
    tray->setPopupMenu(menu);
}

bool TfrmMain::trayIconShown() const
{
    return tray && tray->iconVisible();
}

bool TfrmMain::trayEvent(QObject* watched, QEvent* event)
{
    // The window manager minimised the window (its button, a key): it goes to the tray instead.
    if (watched == this && event->type() == QEvent::WindowStateChange && isMinimized() && !trayIconShown()
        && tray && tray->backend()->isTrayAvailable()) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        m_lastWindowState = change->oldState() & ~Qt::WindowMinimized;
        // Hidden once the state change is through, or the window manager keeps an icon for it.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && trayIconShown())
                hide();
        });
        toTray();
    }
    return false;
}

void TfrmMain::MinimizeToTray()
{
    if (trayIconShown())
        return;
    if (!tray || !tray->backend()->isTrayAvailable()) {
        // Nowhere to go: an ordinary minimise keeps the window reachable.
        showMinimized();
        return;
    }
    m_lastWindowState = windowState() & ~Qt::WindowMinimized;
    toTray();
    hide();
}

void TfrmMain::toTray()
{
    setTrayHint(Product::title());
    tray->setIconVisible(true);
    const TfrmStats* stats = m_statusArea ? m_statusArea->statsWindow() : nullptr;
    const QString adapter = stats ? stats->adapter() : QString();
    ShowTrayBalloon(Product::title(),
        u"Monitoring "_s + adapter + u"\r\r"_s + QString::number(m_table.LastConnectionCount())
            + u" connections"_s,
        1, 1500);
}

void TfrmMain::RestoreFromTray()
{
    balloons->clear();
    setWindowState(m_lastWindowState & ~Qt::WindowMinimized);
    show();
    if (tray)
        tray->setIconVisible(false);
    raise();
    activateWindow();
    trayFlash->stop();
    if (trayFlash->tag() == 1 && tray)
        tray->setIconIndex(0);
}

void TfrmMain::setTrayHint(const QString& hint)
{
    if (tray)
        tray->setHint(hint);
}

void TfrmMain::ShowTrayBalloon(const QString& title, const QString& text, int iconKind, int ms)
{
    // Balloons belong to the icon: none while the window is up (the queue was cleared on restore).
    if (!trayIconShown())
        return;
    balloons->enqueue({ title, text, iconKind, ms });
}

void TfrmMain::hideTrayBalloon()
{
    balloons->hideUntimed();
}

void TfrmMain::startTrayFlash()
{
    trayFlash->start();
}

void TfrmMain::stopTrayFlash()
{
    trayFlash->stop();
    if (tray)
        tray->setIconIndex(0);
}
