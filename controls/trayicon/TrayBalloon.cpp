#include "controls/trayicon/TrayBalloon.h"

#include <utility>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;

// NotificationClosed reasons.
constexpr uint kReasonExpired = 1;
} // namespace

TTrayBalloon::TTrayBalloon(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
    m_bus.connect(kService, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onAction(uint, QString)));
}

QString TTrayBalloon::bodyText(const QString& text, bool markup)
{
    QString out = text;
    // Texts made for another desktop carry "\r\r" or "\r\n" between lines.
    out.replace(u"\r\n"_s, u"\n"_s);
    out.replace(u"\r\r"_s, u"\n"_s);
    out.replace(u'\r', u'\n');
    return markup ? out.toHtmlEscaped() : out;
}

QString TTrayBalloon::iconName(int iconKind)
{
    switch (iconKind) {
    case 1:
        return u"dialog-information"_s;
    case 2:
        return u"dialog-warning"_s;
    case 3:
        return u"dialog-error"_s;
    default:
        return QString();
    }
}

void TTrayBalloon::show(const Request& request)
{
    m_pending = request;
    m_hasPending = true;
    m_hidePending = false;
    if (!m_bus.isConnected()) {
        m_hasPending = false;
        emit unavailable(request);
        return;
    }
    // While a Notify is on its way its id is not known yet: this balloon follows it and replaces it,
    // so two balloons are never on screen at once.
    if (m_notifyInFlight)
        return;
    if (m_caps == Caps::Unknown)
        askCapabilities();
    else if (m_caps != Caps::Asking)
        sendNotify();
}

void TTrayBalloon::hide()
{
    m_hasPending = false; // a balloon not sent yet never will be
    if (m_notifyInFlight) {
        m_hidePending = true;
        return;
    }
    if (m_id != 0)
        sendClose(m_id);
}

void TTrayBalloon::askCapabilities()
{
    m_caps = Caps::Asking;
    auto msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"GetCapabilities"_s);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const std::optional<bool> markup = markupOf(w->reply());
        if (!markup) {
            m_caps = Caps::Unknown; // ask again next time: the daemon may start later
            if (m_hasPending) {
                m_hasPending = false;
                emit unavailable(m_pending);
            }
            return;
        }
        m_caps = *markup ? Caps::Markup : Caps::Plain;
        if (m_hasPending)
            sendNotify();
    });
}

void TTrayBalloon::sendNotify()
{
    m_hasPending = false;
    const Request request = m_pending;
    const QStringList actions { u"default"_s, QString() };
    const QVariantMap hints;
    // A time-out of 0 would mean "never expires" to the server: use its default instead.
    const int expire = request.timeoutMs > 0 ? request.timeoutMs : -1;
    auto msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    // The summary is plain text by the notification protocol; only the body may be read as markup.
    msg << request.appName << m_id << iconName(request.iconKind) << bodyText(request.title, false)
        << bodyText(request.text, m_caps == Caps::Markup) << actions << hints << expire;
    m_notifyInFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_notifyInFlight = false;
        const std::optional<uint> id = notificationIdOf(w->reply());
        if (!id) {
            m_id = 0;
            // A balloon taken down or replaced while its call was on the way is not shown another
            // way either (the one that replaced it is sent next and falls back on its own).
            const bool hidden = std::exchange(m_hidePending, false);
            if (!hidden && !m_hasPending)
                emit unavailable(request);
        } else {
            m_id = *id;
            emit shown();
            if (m_hidePending) {
                m_hidePending = false;
                sendClose(m_id);
            }
        }
        if (m_hasPending)
            sendNotify(); // the balloon that came meanwhile replaces this one
    });
}

std::optional<bool> TTrayBalloon::markupOf(const QDBusMessage& reply)
{
    const QList<QVariant> args = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || args.size() != 1
        || args.first().metaType() != QMetaType::fromType<QStringList>())
        return std::nullopt;
    return args.first().toStringList().contains(u"body-markup"_s);
}

std::optional<uint> TTrayBalloon::notificationIdOf(const QDBusMessage& reply)
{
    const QList<QVariant> args = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || args.size() != 1
        || args.first().metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    return args.first().toUInt();
}

void TTrayBalloon::sendClose(uint id)
{
    auto msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"CloseNotification"_s);
    msg << id;
    m_bus.asyncCall(msg); // the answer is NotificationClosed
}

void TTrayBalloon::onClosed(uint id, uint reason)
{
    if (id == 0 || id != m_id)
        return;
    m_id = 0;
    if (reason == kReasonExpired)
        emit timedOut();
    else
        emit hidden();
}

void TTrayBalloon::onAction(uint id, const QString& key)
{
    if (id != 0 && id == m_id && key == u"default"_s)
        emit clicked();
}
