#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>

class QObject;

// Whether a service answers on a bus: it has an owner now, or the bus can start it on demand.
// Asked without blocking: the bus daemon's answers come back to the caller's thread.
namespace BusNames {

// done(true) when name has an owner on bus or is activatable there; done(false) when not, when the
// bus is not connected or does not answer within timeoutMs. done runs on context's thread, and not
// at all when context is gone.
void findService(QDBusConnection bus, const QString& name, QObject* context, std::function<void(bool)> done,
    int timeoutMs = 5000);

// The readers of the bus daemon's replies (exposed for the fuzz target): the Boolean of a
// NameHasOwner reply and the names of a ListActivatableNames reply; nullopt for an error or a reply
// of another form.
std::optional<bool> hasOwnerReply(const QDBusMessage& reply);
std::optional<QStringList> namesReply(const QDBusMessage& reply);

} // namespace BusNames
