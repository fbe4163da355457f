// The session manager's power calls over D-Bus, against a fake logind on a private bus that this
// test starts itself (DBUS_SYSTEM_BUS_ADDRESS points at it): the real system is never asked.
#include "platform/dbus/LoginManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Stands in for org.freedesktop.login1.Manager: records the calls, refuses while told to.
class FakeLogind final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Each call is recorded as its name followed by the interactive flag in parentheses, which is
    // the form the test compares against.
    QStringList calls;
    // While this is set, each call is still recorded, but it is answered with an error instead of
    // an empty reply.
    bool refuse = false;

public Q_SLOTS:
    void PowerOff(bool interactive) { record(u"PowerOff"_s, interactive); }
    void Reboot(bool interactive) { record(u"Reboot"_s, interactive); }

private:
    void record(const QString& name, bool interactive)
    {
        calls.append(name + (interactive ? u"(true)"_s : u"(false)"_s));
        // sendErrorReply from QDBusContext replaces the normal reply to the call being handled.
        // The caller therefore receives AccessDenied with this message.
        if (refuse)
            sendErrorReply(
                u"org.freedesktop.DBus.Error.AccessDenied"_s, u"Interactive authentication required."_s);
    }
};

class LoginManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both objects are created on the heap, so they live across every test of the suite;
        // TearDownTestSuite deletes them.
        s_dir = new QTemporaryDir;
        s_daemon = new QProcess;
        const QString socket = s_dir->filePath(u"bus"_s);
        // --print-address=1 makes the daemon write its bus address to standard output, and that is
        // the first line read below. --nofork keeps the daemon a child process that QProcess can
        // stop.
        s_daemon->start(u"dbus-daemon"_s,
            { u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--address=unix:path="_s + socket,
                u"--print-address=1"_s });
        // If anything fails here, s_address stays empty. SetUp then fails each test with a reason
        // instead of running it against no bus.
        if (!s_daemon->waitForStarted(10000))
            return;
        QDeadlineTimer deadline(20000);
        while (!s_daemon->canReadLine() && !deadline.hasExpired())
            s_daemon->waitForReadyRead(500);
        s_address = QString::fromUtf8(s_daemon->readLine()).trimmed();
        // Before the first use of the system bus in this process.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_address.toUtf8());
    }
    static void TearDownTestSuite()
    {
        // The named connection is dropped before the daemon is stopped, so the connection does not
        // outlive its bus.
        QDBusConnection::disconnectFromBus(u"fake-logind"_s);
        if (s_daemon) {
            // terminate asks the daemon to stop; kill follows only if it is still running after 10
            // seconds.
            s_daemon->terminate();
            if (!s_daemon->waitForFinished(10000))
                s_daemon->kill();
            s_daemon->waitForFinished(10000);
        }
        delete s_daemon;
        delete s_dir;
    }
    void SetUp() override
    {
        // dbus-daemon is installed by scripts/setup.
        ASSERT_FALSE(s_address.isEmpty()) << "dbus-daemon could not be started";
    }

    // Waits on the real condition, at most 20 s.
    template <class Predicate> static bool waitFor(Predicate done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // done is asked once more after the loop, so a condition that became true at the deadline
        // still counts.
        return done();
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QProcess* s_daemon = nullptr;
    static inline QString s_address;
};

TEST_F(LoginManagerTest, AvailableOnlyWithLogindOnTheBusAndCallsGoThere)
{
    LoginManager manager;
    // No name is registered on the fake bus yet, so the manager must report logind as absent.
    EXPECT_FALSE(manager.available());

    FakeLogind logind;
    QDBusConnection fake = QDBusConnection::connectToBus(s_address, u"fake-logind"_s);
    ASSERT_TRUE(fake.isConnected());
    // The object path and the service name below are the ones the manager calls. ExportAllSlots
    // exposes PowerOff and Reboot as D-Bus methods.
    ASSERT_TRUE(fake.registerObject(u"/org/freedesktop/login1"_s, &logind, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fake.registerService(u"org.freedesktop.login1"_s));
    EXPECT_TRUE(manager.available());

    const struct {
        SessionPower::Action action;
        bool refuse;
        const char16_t* call;
    } cases[] = {
        { SessionPower::Action::PowerOff, false, u"PowerOff(true)" },
        { SessionPower::Action::Reboot, false, u"Reboot(true)" },
        { SessionPower::Action::PowerOff, true, u"PowerOff(true)" },
    };
    for (const auto& c : cases) {
        logind.calls.clear();
        logind.refuse = c.refuse;
        bool answered = false;
        QString error;
        // The callback receives an empty string on success and the D-Bus error message on refusal.
        // The test waits for it because the answer arrives through the event loop.
        manager.request(c.action, [&](const QString& e) {
            answered = true;
            error = e;
        });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        // Each request must make exactly one call, and that call must carry interactive as true.
        EXPECT_EQ(logind.calls, QStringList { QString::fromUtf16(c.call) });
        if (c.refuse)
            EXPECT_EQ(error, u"Interactive authentication required.");
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }

    fake.unregisterService(u"org.freedesktop.login1"_s);
    // The manager sees the name go only after bus messages are processed, so the test waits for
    // the change instead of checking at once.
    EXPECT_TRUE(waitFor([&] { return !manager.available(); }));
}

} // namespace

#include "LoginManager_test.moc"
