// Balloons against a scripted notification service on a private bus: the test decides when and how
// each Notify call is answered, so the moments in between (a hide while the call is on its way) are
// reached every time.
#include "controls/trayicon/TrayIcon.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QVariantMap>

#include "tests/support/PrivateBus.h"
#include "tests/controls/trayicon/ScriptedTray.h"

using namespace Qt::StringLiterals;

namespace {

// Stands in for org.freedesktop.Notifications: plain text only, and every Notify is held until the
// test answers it.
class ScriptedNotifications final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit ScriptedNotifications(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }
    QStringList bodies; // of every Notify, in order
    QStringList closed; // ids asked to close
    QList<QDBusMessage> held; // Notify calls not answered yet

    void answer(uint id) { m_bus.send(held.takeFirst().createReply(QVariant::fromValue(id))); }
    void fail()
    {
        m_bus.send(
            held.takeFirst().createErrorReply(u"org.freedesktop.DBus.Error.Failed"_s, u"scripted failure"_s));
    }

public Q_SLOTS:
    QStringList GetCapabilities() { return { u"body"_s, u"actions"_s }; }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body, const QStringList&,
        const QVariantMap&, int)
    {
        bodies.append(body);
        setDelayedReply(true);
        held.append(message());
        return 0;
    }
    void CloseNotification(uint id) { closed.append(QString::number(id)); }

private:
    QDBusConnection m_bus;
};

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

class TrayBalloonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon could not be started";
        peerBus = QDBusConnection::connectToBus(bus.address(), u"scripted-notifications"_s);
        ASSERT_TRUE(peerBus.isConnected());
        peer = std::make_unique<ScriptedNotifications>(peerBus);
        ASSERT_TRUE(peerBus.registerObject(
            u"/org/freedesktop/Notifications"_s, peer.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(peerBus.registerService(u"org.freedesktop.Notifications"_s));
        auto backend = std::make_unique<ScriptedTray>();
        tray = backend.get();
        icon = std::make_unique<TTrayIcon>(
            nullptr, std::move(backend), QDBusConnection::connectToBus(bus.address(), u"balloon-client"_s));
        QObject::connect(icon.get(), &TTrayIcon::OnBalloonHintShow, icon.get(), [this] { ++shown; });
    }
    void TearDown() override
    {
        icon.reset();
        QDBusConnection::disconnectFromBus(u"balloon-client"_s);
        peer.reset();
        QDBusConnection::disconnectFromBus(u"scripted-notifications"_s);
    }

    PrivateBus bus;
    QDBusConnection peerBus { QString() };
    std::unique_ptr<ScriptedNotifications> peer;
    ScriptedTray* tray = nullptr;
    std::unique_ptr<TTrayIcon> icon;
    int shown = 0;
};

} // namespace

// A failed Notify falls back to the tray's own balloon, unless the balloon was taken down or
// replaced while the call was on its way (regression: a hidden balloon appeared anyway).
TEST_F(TrayBalloonTest, FailedNotifyFallsBackOnlyForTheBalloonStillWanted)
{
    enum Meanwhile { Nothing, Hidden, Replaced };
    for (const Meanwhile meanwhile : { Nothing, Hidden, Replaced }) {
        SCOPED_TRACE(int(meanwhile));
        tray->messages.clear();
        shown = 0;
        peer->bodies.clear();
        icon->showBalloonHint(u"Quorvel"_s, u"first"_s, 1, 30);
        ASSERT_TRUE(waitFor([&] { return peer->held.size() == 1; }));
        if (meanwhile == Hidden)
            icon->hideBalloonHint();
        if (meanwhile == Replaced)
            icon->showBalloonHint(u"Quorvel"_s, u"second"_s, 1, 30);
        peer->fail();
        // A call on the balloon's connection is answered after the failure: once its answer is in,
        // the failure has been handled.
        QDBusConnection client(u"balloon-client"_s);
        bool probed = false;
        auto* probe = new QDBusPendingCallWatcher(client.asyncCall(QDBusMessage::createMethodCall(
            u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
            u"org.freedesktop.Notifications"_s, u"GetCapabilities"_s)));
        QObject::connect(probe, &QDBusPendingCallWatcher::finished, probe, [&](QDBusPendingCallWatcher* w) {
            probed = true;
            w->deleteLater();
        });
        ASSERT_TRUE(waitFor([&] { return probed; }));
        if (meanwhile == Nothing) {
            ASSERT_EQ(tray->messages.size(), 1u);
            EXPECT_EQ(tray->messages[0].text, u"first"_s);
            EXPECT_EQ(shown, 1);
            icon->hideBalloonHint(); // the tray's balloon goes before the next case
            continue;
        }
        EXPECT_TRUE(tray->messages.empty());
        EXPECT_EQ(shown, 0);
        if (meanwhile == Replaced) {
            // The balloon that replaced it goes to the service next.
            ASSERT_TRUE(waitFor([&] { return peer->held.size() == 1; }));
            EXPECT_EQ(peer->bodies, (QStringList { u"first"_s, u"second"_s }));
            peer->answer(7);
            ASSERT_TRUE(waitFor([&] { return shown == 1; }));
            EXPECT_EQ(icon->balloon()->id(), 7u);
            EXPECT_TRUE(tray->messages.empty());
            icon->hideBalloonHint();
            ASSERT_TRUE(waitFor([&] { return peer->closed.contains(u"7"_s); }));
        }
    }
}

#include "TrayBalloon_test.moc"
