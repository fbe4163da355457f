// The socket's SOCKS layer through a real SOCKS 5 server (Debian's microsocks, with and without
// user-code authentication) and through in-test servers for levels 4 and 4A and for replies a
// real server would not send. Everything on 127.0.0.1.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "names/WSocket.h"
#include "tests/names/SocketPeers.h"

namespace {

// Only the exact text "true" counts, so a missing microsocks fails the test on a CI runner and is
// only skipped elsewhere.
bool underCi()
{
    return qEnvironmentVariable("CI") == u"true"_s;
}

// microsocks on a free port of 127.0.0.1, stopped with the object.
class MicroSocks {
public:
    // Nothing starts when microsocks is not on the PATH; m_port then stays 0 and running() reports
    // false. Each attempt takes a port that was bound and then released just before, so another
    // process may take it first; a failed attempt stops the process and the next one tries a fresh
    // port.
    explicit MicroSocks(const QStringList& extra = {})
    {
        const QString program = QStandardPaths::findExecutable(u"microsocks"_s);
        if (program.isEmpty())
            return;
        // The loop ends early on the first attempt that sets m_port.
        for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
            const quint16 port = closedPort(false);
            m_process.start(
                program, QStringList { u"-i"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(port) } + extra);
            if (!m_process.waitForStarted(5000))
                continue;
            // Polls for up to waitFor's default 5 s. Each probe is a new socket with the proxy
            // lookup off, and it waits at most 100 ms to connect.
            const bool up = waitFor([port] {
                QTcpSocket probe;
                direct(probe).connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(100);
            });
            // A probe can succeed while microsocks itself has already exited, so the process must
            // also still be running before the port is kept.
            if (up && m_process.state() == QProcess::Running)
                m_port = port;
            else
                stop();
        }
    }
    ~MicroSocks() { stop(); }
    bool running() const { return m_port != 0; }
    QString portText() const { return QString::number(m_port); }

private:
    // Asks the process to end and waits up to 3 s, then kills it. m_port is left as it is.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }
    QProcess m_process;
    quint16 m_port = 0;
};

// Must be used directly in a test body: FAIL and GTEST_SKIP return from the function they appear
// in, and the test stops there.
#define NEED_MICROSOCKS(proxy)                                                                               \
    if (!(proxy).running()) {                                                                                \
        if (underCi())                                                                                       \
            FAIL() << "microsocks did not start (scripts/setup installs it)";                                \
        GTEST_SKIP() << "needs microsocks (Debian package microsocks)";                                      \
    }

// The events of the SOCKS layer, in order.
struct SocksLog : SocketLog {
    QList<quint16> socksConnected;
    QList<std::pair<int, QString>> socksErrors;
    QList<TSocksAuthState> auth;

    // watch runs with readData on, so every OnDataAvailable is drained into data and the socks
    // events are appended in the order they fire.
    void watchSocks(TWSocket& s)
    {
        watch(s);
        QObject::connect(&s, &TCustomSocksWSocket::OnSocksConnected,
            [this](TCustomWSocket*, quint16 e) { socksConnected.append(e); });
        QObject::connect(
            &s, &TCustomSocksWSocket::OnSocksError, [this](TCustomWSocket*, int e, const QString& msg) {
                socksErrors.append({ e, msg });
            });
        QObject::connect(&s, &TCustomSocksWSocket::OnSocksAuthState,
            [this](TCustomWSocket*, TSocksAuthState a) { auth.append(a); });
    }
};

// Each chunk the destination receives is written straight back, so log.data on the client side
// shows what came back through the proxy.
void echoing(TcpPeer& peer)
{
    peer.onData = [](QTcpSocket* s, const QByteArray& data) { s->write(data); };
}

void through(TWSocket& s, const QString& socksPort, const QString& addr, const QString& port)
{
    s.SetSocksServer(u"127.0.0.1"_s);
    s.SetSocksPort(socksPort);
    s.SetAddr(addr);
    s.SetPort(port);
}

TEST(WSocketSocks, Level5WithoutAuthenticationCarriesTheSession)
{
    MicroSocks proxy;
    NEED_MICROSOCKS(proxy);
    TcpPeer dest;
    echoing(dest);
    TWSocket s;
    SocksLog log;
    log.watchSocks(s);
    through(s, proxy.portText(), u"127.0.0.1"_s, dest.portText());
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); }));
    EXPECT_EQ(log.connected, QList<quint16> { 0 });
    EXPECT_EQ(log.socksConnected, QList<quint16> { 0 });
    EXPECT_EQ(log.auth, QList<TSocksAuthState> { socksAuthNotRequired });
    // Both transitions must appear: first the proxy connection, then the session through it.
    EXPECT_TRUE(log.states.contains(std::pair(wsConnecting, wsSocksConnected)));
    EXPECT_TRUE(log.states.contains(std::pair(wsSocksConnected, wsConnected)));
    s.SendStr("through the proxy");
    ASSERT_TRUE(waitFor([&] { return log.data == "through the proxy"; }));
    EXPECT_EQ(dest.received, QByteArray("through the proxy"));
}

TEST(WSocketSocks, Level5UsercodeAuthenticationSucceedsOrFails)
{
    // Starts microsocks with a required user name and password.
    MicroSocks proxy({ u"-u"_s, u"alice"_s, u"-P"_s, u"s3cret"_s });
    NEED_MICROSOCKS(proxy);
    // Both runs share one proxy, but each gets its own destination, socket and log.
    for (const bool right : { true, false }) {
        TcpPeer dest;
        echoing(dest);
        TWSocket s;
        SocksLog log;
        log.watchSocks(s);
        through(s, proxy.portText(), u"127.0.0.1"_s, dest.portText());
        s.SetSocksAuthentication(socksAuthenticateUsercode);
        s.SetSocksUsercode(u"alice"_s);
        s.SetSocksPassword(right ? u"s3cret"_s : u"wrong"_s);
        s.Connect();
        ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); }));
        if (right) {
            EXPECT_EQ(log.connected, QList<quint16> { 0 });
            EXPECT_EQ(log.auth, (QList<TSocksAuthState> { socksAuthStart, socksAuthSuccess }));
            s.SendStr("ok");
            ASSERT_TRUE(waitFor([&] { return log.data == "ok"; }));
        } else {
            // When authentication fails, OnSessionConnected carries the SOCKS error code instead
            // of 0, and the socket ends up closed.
            EXPECT_EQ(log.connected, QList<quint16> { quint16(socksUsercodeAuthFailed) });
            EXPECT_EQ(log.auth, (QList<TSocksAuthState> { socksAuthStart, socksAuthFailure }));
            ASSERT_EQ(log.socksErrors.size(), 1);
            EXPECT_EQ(log.socksErrors.first().second, u"socks authentication failed"_s);
            EXPECT_EQ(s.State(), wsClosed);
        }
    }
}

// An in-test SOCKS server: it keeps the bytes of the connection and answers with script().
struct FakeSocks {
    // Every data arrival calls script with everything received so far on all connections, because
    // peer.received only grows. The call has no check, so script must be set before the client
    // connects.
    TcpPeer peer;
    std::function<void(QTcpSocket*, const QByteArray& all)> script;

    FakeSocks()
    {
        peer.onData = [this](QTcpSocket* s, const QByteArray&) { script(s, peer.received); };
    }
};

TEST(WSocketSocks, Level4SendsTheAddressAndUsercodeAndKeepsDataAfterTheReply)
{
    FakeSocks fake;
    bool answered = false;
    // A SOCKS 4 request is 8 header bytes, then the user name and a NUL, so it is complete once it
    // ends in NUL with at least 9 bytes. answered makes sure the reply goes out only once. The
    // 8-byte reply (0x5a grants the request) is written together with "first bytes", which must
    // reach the owner as session data.
    fake.script = [&](QTcpSocket* s, const QByteArray& all) {
        if (!answered && all.endsWith('\0') && all.size() >= 9) {
            answered = true;
            s->write(QByteArray("\x00\x5a\x00\x00\x00\x00\x00\x00", 8) + "first bytes");
        }
    };
    TWSocket s;
    SocksLog log;
    log.watchSocks(s);
    through(s, fake.peer.portText(), u"127.0.0.1"_s, u"4242"_s);
    s.SetSocksLevel(u"4"_s);
    s.SetSocksUsercode(u"alice"_s);
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return log.data == "first bytes"; }));
    EXPECT_EQ(fake.peer.received,
        QByteArray("\x04\x01\x10\x92\x7f\x00\x00\x01"
                   "alice\x00",
            14));
    EXPECT_EQ(log.connected, QList<quint16> { 0 });
    EXPECT_EQ(log.socksConnected, QList<quint16> { 0 });
}

TEST(WSocketSocks, Level4ALetsTheServerResolveAndReportsItsRefusal)
{
    FakeSocks fake;
    fake.script = [&](QTcpSocket* s, const QByteArray& all) {
        // The reply is sent once the request ends in NUL and holds enough NULs. Status 0x5b
        // rejects it.
        if (all.count('\0') >= 5 && all.endsWith('\0'))
            s->write(QByteArray("\x00\x5b\x00\x00\x00\x00\x00\x00", 8));
    };
    TWSocket s;
    SocksLog log;
    log.watchSocks(s);
    through(s, fake.peer.portText(), u"dest.example"_s, u"80"_s);
    s.SetSocksLevel(u"4a"_s);
    s.SetSocksUsercode(u"bob"_s);
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); }));
    EXPECT_EQ(fake.peer.received,
        QByteArray("\x04\x01\x00\x50\x00\x00\x00\x01"
                   "bob\x00"
                   "dest.example\x00",
            25));
    EXPECT_EQ(log.connected, QList<quint16> { quint16(socksRejectedOrFailed) });
    ASSERT_EQ(log.socksErrors.size(), 1);
    EXPECT_EQ(log.socksErrors.first().second, u"request rejected or failed"_s);
    EXPECT_EQ(s.State(), wsClosed);
}

TEST(WSocketSocks, Level5ReplyErrorsAreReportedWithTheirTexts)
{
    // Each reply is the 4-byte head (version, reply code, reserved, address type) plus 4 address
    // bytes and 2 port bytes. Code 0x42 is 66, which shows up in the unassigned text. Type 9 is an
    // unknown address type, and a leading 4 is the wrong version.
    const struct {
        QByteArray reply;
        int error;
        QString text;
    } cases[] = {
        { QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10), socksConnectionRefused,
            u"connection refused"_s },
        { QByteArray("\x05\x04\x00\x01\x00\x00\x00\x00\x00\x00", 10), socksHostUnreachable,
            u"host unreachable"_s },
        { QByteArray("\x05\x42\x00\x01\x00\x00\x00\x00\x00\x00", 10), socksUnassignedError,
            u"unassigned error #66"_s },
        { QByteArray("\x05\x00\x00\x09\x00", 5), socksUnknownAddressType, u"address type not supported"_s },
        { QByteArray("\x04\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10), socksVersionError,
            u"socks version error"_s },
    };
    for (const auto& c : cases) {
        FakeSocks fake;
        int step = 0;
        // Step 0 waits for the greeting (at least 3 bytes) and selects "no authentication". Step 1
        // waits for 13 bytes in all, the greeting plus a 10-byte IPv4 connect request, and sends
        // the case's reply. Each step fires once.
        fake.script = [&](QTcpSocket* s, const QByteArray& all) {
            if (step == 0 && all.size() >= 3) {
                step = 1;
                s->write(QByteArray("\x05\x00", 2));
            } else if (step == 1 && all.size() >= 3 + 10) {
                step = 2;
                s->write(c.reply);
            }
        };
        TWSocket s;
        SocksLog log;
        log.watchSocks(s);
        through(s, fake.peer.portText(), u"127.0.0.1"_s, u"80"_s);
        s.Connect();
        // The case text goes into each message so that a failure names the reply that caused it.
        ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); })) << qPrintable(c.text);
        EXPECT_EQ(log.connected, QList<quint16> { quint16(c.error) }) << qPrintable(c.text);
        ASSERT_EQ(log.socksErrors.size(), 1) << qPrintable(c.text);
        EXPECT_EQ(log.socksErrors.first().second, c.text);
        EXPECT_EQ(s.State(), wsClosed);
    }
}

// The bound address of type "domain" has a length byte: the reply is read exactly that far, and
// nothing past it is taken from the owner's data.
TEST(WSocketSocks, Level5DomainReplyIsReadExactlyToItsLength)
{
    FakeSocks fake;
    int step = 0;
    fake.script = [&](QTcpSocket* s, const QByteArray& all) {
        if (step == 0 && all.size() >= 3) {
            step = 1;
            s->write(QByteArray("\x05\x00", 2));
        } else if (step == 1 && all.size() >= 3 + 10) {
            step = 2;
            // 200 bytes of name announced; only 10 sent for now.
            s->write(QByteArray("\x05\x00\x00\x03\xc8", 5) + QByteArray(10, 'n'));
        }
    };
    TWSocket s;
    SocksLog log;
    log.watchSocks(s);
    through(s, fake.peer.portText(), u"127.0.0.1"_s, u"80"_s);
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return step == 2; }));
    waitFor([] { return false; }, 150);
    EXPECT_TRUE(log.connected.isEmpty()); // still waiting for the rest of the reply
    EXPECT_EQ(s.State(), wsSocksConnected);
    // The last 190 name bytes plus the 2 port bytes complete the 5 + 200 + 2 reply. The bytes
    // after them must arrive as owner data, unchanged and complete.
    fake.peer.connections.first()->write(QByteArray(190, 'n') + QByteArray("\x00\x50", 2) + "owner data");
    ASSERT_TRUE(waitFor([&] { return log.data == "owner data"; }));
    EXPECT_EQ(log.connected, QList<quint16> { 0 });
}

TEST(WSocketSocks, AServerClosingDuringTheNegotiationEndsTheConnect)
{
    FakeSocks fake;
    // The connection is closed as soon as the greeting arrives, so the negotiation never gets a
    // reply.
    fake.script = [](QTcpSocket* s, const QByteArray& all) {
        if (all.size() >= 3)
            s->disconnectFromHost();
    };
    TWSocket s;
    SocksLog log;
    log.watchSocks(s);
    through(s, fake.peer.portText(), u"127.0.0.1"_s, u"80"_s);
    s.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.closed.isEmpty(); }));
    EXPECT_EQ(log.connected, QList<quint16> { quint16(socksProtocolError) });
    ASSERT_EQ(log.socksErrors.size(), 1);
    EXPECT_EQ(log.socksErrors.first().second, u"data receive error"_s);
}

TEST(WSocketSocks, SettingsTheLayerRefuses)
{
    // If no exception is thrown, EXPECT_THROW has already recorded the failure; the try block
    // after it only checks the message.
    TWSocket s;
    EXPECT_THROW(s.SetSocksLevel(u"6"_s), ESocketException);
    try {
        s.SetSocksLevel(u"6"_s);
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.message(), u"Invalid socks level. Must be 4, 4A or 5."_s);
    }
    // With a SOCKS server set, Connect over UDP and Listen must both throw before any network
    // activity; ADD_FAILURE marks the case where they return normally.
    s.SetSocksServer(u"127.0.0.1"_s);
    s.SetProto(u"udp"_s);
    s.SetAddr(u"127.0.0.1"_s);
    s.SetPort(u"53"_s);
    try {
        s.Connect();
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.message(), u"tcp is the only protocol supported thru socks server"_s);
    }
    try {
        s.Listen();
        ADD_FAILURE() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.message(), u"Listening is not supported thru socks server"_s);
    }
}

} // namespace
