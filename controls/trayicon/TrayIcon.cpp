/*
 * Drives a tray icon through a TrayBackend and shows balloons through TTrayBalloon, falling back
 * on the backend's own balloon when the notification service does not take one. The backend's
 * activations become mouse-down, mouse-up, click and double-click signals; a click timer holds a
 * single click back while a double click may still follow. An event filter on the owner window
 * hides it when it is minimized and minimizing to the tray is on. loaded() applies the stored
 * visibility and cycling settings to the backend.
 */
#include "controls/trayicon/TrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QTextDocument>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "controls/trayicon/TrayBackend.h"

using namespace Qt::StringLiterals;

namespace {
// Texts shown by a label that guesses rich text by itself: a text that looks like markup is turned into
// markup that shows it as it stands.
QString plainForAutoLabel(const QString& text)
{
    // Only a text the label would guess to be markup is converted; any other text passes
    // unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
} // namespace

QtTrayBackend::QtTrayBackend(QObject* parent)
    : TrayBackend(parent)
{
    // The toolkit's signals are re-emitted through the backend's own signals, so TTrayIcon
    // connects only to TrayBackend and a scripted backend can drive it.
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayBackend::activated);
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &TrayBackend::messageClicked);
}

TTrayIcon::TTrayIcon(QWidget* owner, QObject* parent)
    : TTrayIcon(owner, std::make_unique<QtTrayBackend>(), QDBusConnection::sessionBus(), parent)
{
}

TTrayIcon::TTrayIcon(
    QWidget* owner, std::unique_ptr<TrayBackend> backend, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_owner(owner)
    , m_backend(std::move(backend))
    , m_balloon(new TTrayBalloon(std::move(bus), this))
{
    // Both constructors reach init() through this one, after every member, the backend and the
    // balloon included, exists.
    init();
}

TTrayIcon::~TTrayIcon()
{
    // The filter points at this object, so it is removed before the object goes; the icon is also
    // taken off the tray.
    if (m_owner)
        m_owner->removeEventFilter(this);
    if (m_backend)
        m_backend->setVisible(false);
}

void TTrayIcon::init()
{
    connect(m_backend.get(), &TrayBackend::activated, this, &TTrayIcon::onActivated);
    // This click comes from the toolkit's fallback balloon, which is gone once clicked, so its
    // flag is cleared even when the icon is disabled.
    connect(m_backend.get(), &TrayBackend::messageClicked, this, [this] {
        m_fallbackShown = false;
        if (m_enabled)
            emit OnBalloonHintClick();
    });
    connect(m_balloon, &TTrayBalloon::shown, this, &TTrayIcon::OnBalloonHintShow);
    connect(m_balloon, &TTrayBalloon::hidden, this, &TTrayIcon::OnBalloonHintHide);
    connect(m_balloon, &TTrayBalloon::timedOut, this, &TTrayIcon::OnBalloonHintTimeout);
    connect(m_balloon, &TTrayBalloon::clicked, this, [this] {
        if (m_enabled)
            emit OnBalloonHintClick();
    });
    connect(m_balloon, &TTrayBalloon::unavailable, this, &TTrayIcon::fallbackBalloon);
    m_clickTimer.setOnTimer([this](TSimpleTimer*) { clickTick(); });
    m_cycleTimer.setOnTimer([this](TSimpleTimer*) { cycleTick(); });
    if (m_owner)
        m_owner->installEventFilter(this);
}

// Counts code points, not UTF-16 units: a surrogate pair counts as one. For "a😀b" with max 2, 'a'
// moves pos to 1 and the pair moves it to 3, so "a😀" is returned; a lone surrogate counts as one.
QString TTrayIcon::cutText(const QString& text, int max)
{
    qsizetype pos = 0;
    int points = 0;
    while (pos < text.size() && points < max) {
        pos += (text.at(pos).isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
            ? 2
            : 1;
        ++points;
    }
    return text.left(pos);
}

QString TTrayIcon::trayTip() const
{
    if (m_hint.isEmpty() || !m_showHint)
        return QString();
    // Hints carry host and program names; the tray's tooltip would read markup in them.
    return plainForAutoLabel(cutText(m_hint, kHintMax));
}

QRect TTrayIcon::geometry() const
{
    return m_backend->geometry();
}

void TTrayIcon::update()
{
    m_backend->setIcon(m_icon);
    m_backend->setToolTip(trayTip());
}

void TTrayIcon::setIcon(const QIcon& icon)
{
    m_icon = icon;
    update();
}

void TTrayIcon::setIconVisible(bool visible)
{
    m_iconVisible = visible;
    update();
    m_backend->setVisible(visible);
}

void TTrayIcon::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    update();
}

void TTrayIcon::setShowHint(bool on)
{
    m_showHint = on;
    update();
}

void TTrayIcon::setIconList(const QList<QIcon>& icons)
{
    m_iconList = icons;
    setIconIndex(m_iconIndex);
}

void TTrayIcon::setIconIndex(int index)
{
    // An empty list resets the index but keeps the current icon.
    if (m_iconList.isEmpty()) {
        m_iconIndex = 0;
        return;
    }
    // With three icons, index 5 becomes 2 and -1 becomes 0.
    m_iconIndex = std::clamp(index, 0, int(m_iconList.size()) - 1);
    setIcon(m_iconList.at(m_iconIndex));
}

void TTrayIcon::setCycleIcons(bool on)
{
    m_cycleIcons = on;
    if (on) {
        setIconIndex(0);
        m_cycleTimer.setEnabled(true);
    } else {
        m_cycleTimer.setEnabled(false);
    }
}

void TTrayIcon::cycleTick()
{
    if (m_iconList.isEmpty())
        return;
    // Shows the current icon, then announces and stores the next one, wrapping to 0: with three
    // icons at index 2, icon 2 is shown and OnCycle(0) follows.
    setIcon(m_iconList.at(std::min(m_iconIndex, int(m_iconList.size()) - 1)));
    const int next = m_iconIndex + 1 >= m_iconList.size() ? 0 : m_iconIndex + 1;
    emit OnCycle(next);
    m_iconIndex = next;
}

void TTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_enabled)
        return;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        leftDown();
        leftUp();
        break;
    case QSystemTrayIcon::DoubleClick:
        leftDoubleClick();
        emit OnMouseUp(Button::Left);
        break;
    case QSystemTrayIcon::Context:
        emit OnMouseDown(Button::Right);
        popup();
        emit OnMouseUp(Button::Right);
        break;
    case QSystemTrayIcon::MiddleClick:
        emit OnMouseDown(Button::Middle);
        emit OnMouseUp(Button::Middle);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void TTrayIcon::leftDown()
{
    // A single click waits for a possible double click only while someone listens for one.
    if (isSignalConnected(QMetaMethod::fromSignal(&TTrayIcon::OnDblClick))) {
        // Without a listener for OnDblClick the timer stays off and leftUp emits OnClick at once.
        m_clickTimer.setInterval(QApplication::doubleClickInterval());
        m_clickTimer.setEnabled(true);
    }
    emit OnMouseDown(Button::Left);
    m_clickStarted = true;
    if (m_leftPopup)
        popup();
}

void TTrayIcon::leftUp()
{
    if (m_clickStarted) {
        // While the timer runs, OnClick is left to clickTick, which drops it when a double click
        // has come meanwhile.
        m_clickReady = true;
        if (!m_clickTimer.isRunning()) {
            m_clickStarted = false;
            m_clickReady = false;
            emit OnClick();
        }
    }
    m_clickStarted = false;
    emit OnMouseUp(Button::Left);
}

void TTrayIcon::clickTick()
{
    // The timer fires once per click; m_dblClicked is cleared here so the next click starts fresh.
    m_clickTimer.setEnabled(false);
    if (!m_dblClicked && m_clickReady) {
        m_clickReady = false;
        emit OnClick();
    }
    m_dblClicked = false;
}

void TTrayIcon::leftDoubleClick()
{
    // Drops the single click still waiting on the timer.
    m_clickReady = false;
    m_dblClicked = true;
    emit OnDblClick();
    if (!m_leftPopup && m_popupMenu && m_autoPopup) {
        if (QAction* def = m_popupMenu->defaultAction(); def && def->isEnabled())
            def->trigger();
    }
}

void TTrayIcon::popup()
{
    if (!m_popupMenu || !m_autoPopup)
        return;
    m_popupMenu->popup(QCursor::pos());
}

void TTrayIcon::showBalloonHint(const QString& title, const QString& text, int iconKind, int timeoutSeconds)
{
    TTrayBalloon::Request request;
    request.appName = QApplication::applicationDisplayName();
    request.title = cutText(title, kBalloonTitleMax);
    request.text = cutText(text, kBalloonTextMax);
    // The clamp keeps iconKind a valid index into the fallback's icon table.
    request.iconKind = std::clamp(iconKind, 0, 3);
    // Seconds to milliseconds, saturated rather than overflowed.
    request.timeoutMs = int(std::clamp<qint64>(qint64(timeoutSeconds) * 1000, 0, INT_MAX));
    m_balloon->show(request);
}

void TTrayIcon::hideBalloonHint()
{
    m_balloon->hide();
    if (m_fallbackShown) {
        // The tray's own balloon goes when an empty one replaces it.
        m_fallbackShown = false;
        m_backend->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
        emit OnBalloonHintHide();
    }
}

void TTrayIcon::fallbackBalloon(const TTrayBalloon::Request& request)
{
    // With no tray the balloon is dropped and no signal is emitted.
    if (!m_backend->isTrayAvailable())
        return;
    static const QSystemTrayIcon::MessageIcon kIcons[] = { QSystemTrayIcon::NoIcon,
        QSystemTrayIcon::Information, QSystemTrayIcon::Warning, QSystemTrayIcon::Critical };
    // The toolkit's balloon shows its message as plain text but guesses markup in the title.
    m_backend->showMessage(plainForAutoLabel(request.title), TTrayBalloon::bodyText(request.text, false),
        kIcons[request.iconKind], request.timeoutMs > 0 ? request.timeoutMs : 10000);
    m_fallbackShown = true;
    emit OnBalloonHintShow();
}

bool TTrayIcon::loaded()
{
    bool showMainForm = true;
    // A handler connected directly may clear showMainForm through the reference to keep the main
    // window hidden.
    emit OnStartup(showMainForm);
    if (!showMainForm && m_owner)
        m_owner->hide();
    update();
    // Re-applies the stored settings; cycling, when on, restarts from the first icon.
    setIconVisible(m_iconVisible);
    setCycleIcons(m_cycleIcons);
    return showMainForm;
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    // Watches the main window, never consumes its events.
    if (watched == m_owner && event->type() == QEvent::WindowStateChange && m_minimizeToTray
        && m_owner->isMinimized() && m_backend->isTrayAvailable()) {
        emit OnMinimizeToTray();
        // Hide after the state change has been handled, or the window manager keeps an icon.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_owner && m_owner->isMinimized())
                    m_owner->hide();
            },
            Qt::QueuedConnection);
        // The icon is made visible whenever the window goes to the tray, even if it had been
        // hidden.
        setIconVisible(true);
    }
    return QObject::eventFilter(watched, event);
}
