/*
 * Asks the system bus's login manager to power off or reboot. available checks synchronously
 * whether the service has an owner or can be activated by the bus. request sends the call without
 * blocking and reports through done: an empty string on success, the error message otherwise. done
 * is called at once when the system bus is not connected.
 */
#include "platform/dbus/LoginManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.login1"_s;
const QString kPath = u"/org/freedesktop/login1"_s;
const QString kInterface = u"org.freedesktop.login1.Manager"_s;

} // namespace

bool LoginManager::available() const
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return false;
    // An invalid reply, such as a bus error, counts as not registered, so the activatable names
    // are still consulted.
    const QDBusReply<bool> registered = names->isServiceRegistered(kService);
    if (registered.isValid() && registered.value())
        return true;
    // logind may be started on demand by the bus.
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

void LoginManager::request(Action action, Done done)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (done)
            done(u"The system bus is not available."_s);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, action == Action::PowerOff ? u"PowerOff"_s : u"Reboot"_s);
    // interactive = true: polkit may ask the user for authorisation.
    call << true;
    // The answer comes once polkit has decided; the user may take a while.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5 * 60 * 1000));
    // The watcher has no parent and serves as its own context; it deletes itself once the reply or
    // the five-minute timeout has come.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<> reply = *w;
            w->deleteLater();
            if (done)
                done(reply.isError() ? reply.error().message() : QString());
        });
}
