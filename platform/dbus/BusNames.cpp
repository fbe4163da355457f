#include "platform/dbus/BusNames.h"

#include <QDBusPendingCallWatcher>

using namespace Qt::StringLiterals;

namespace BusNames {

namespace {

    const QString kDaemon = u"org.freedesktop.DBus"_s;
    const QString kDaemonPath = u"/org/freedesktop/DBus"_s;

    // Calls a method of the bus daemon and hands the reply to then (on context's thread).
    void ask(QDBusConnection bus, const QString& method, const QVariantList& args, QObject* context,
        int timeoutMs, std::function<void(const QDBusMessage&)> then)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kDaemon, kDaemonPath, kDaemon, method);
        call.setArguments(args);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
            [then = std::move(then)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                then(w->reply());
            });
    }

} // namespace

std::optional<bool> hasOwnerReply(const QDBusMessage& reply)
{
    // A received "b" is a bool argument; anything else is not the daemon's answer.
    const QList<QVariant> args = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || args.size() != 1
        || args.first().metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return args.first().toBool();
}

std::optional<QStringList> namesReply(const QDBusMessage& reply)
{
    // A received "as" is a QStringList argument.
    const QList<QVariant> args = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || args.size() != 1
        || args.first().metaType() != QMetaType::fromType<QStringList>())
        return std::nullopt;
    return args.first().toStringList();
}

void findService(
    QDBusConnection bus, const QString& name, QObject* context, std::function<void(bool)> done, int timeoutMs)
{
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    ask(bus, u"NameHasOwner"_s, { name }, context, timeoutMs,
        [bus, name, context, done = std::move(done), timeoutMs](const QDBusMessage& reply) mutable {
            if (hasOwnerReply(reply).value_or(false)) {
                done(true);
                return;
            }
            // Not running now: the bus may still start it when it is called.
            ask(bus, u"ListActivatableNames"_s, {}, context, timeoutMs,
                [name, done = std::move(done)](const QDBusMessage& names) {
                    done(namesReply(names).value_or(QStringList()).contains(name));
                });
        });
}

} // namespace BusNames
