// Refreshes of the real system tables with sockets this test opens on 127.0.0.1.
#include <gtest/gtest.h>

#include <cerrno>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConnFixture.h"
#include "core/LogPad.h"
#include "platform/Processes.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

namespace {

using namespace LiveSockets;

Fd listener()
{
    return tcpListener();
}

// A connected pair through listener l: {client, server}.
std::pair<Fd, Fd> connectedPair(const Fd& l)
{
    return tcpPair(l.get());
}

class LiveRefreshTest : public ConnFixture {
protected:
    void SetUp() override
    {
        ConnFixture::SetUp();
        table.setSource(nullptr); // the real system tables
        Clock::resetClock();
        TestSettings().showlistens = true;
        TestSettings().showUDPs = true;
        TestSettings().lLogChanges = true;
        TestSettings().lLogKills = true;
        // This process opened every socket the tests create, so each of their rows must report
        // this pid and this executable's file name.
        me = quint32(getpid());
        myName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        lo = u"127.0.0.1"_s;
    }
    // Finds a loopback TCP row by its remote port, then its local port. key takes the remote IP,
    // remote port, local port and local IP in that order.
    const TConnection* find(int remotePort, int localPort)
    {
        return ConnectionList().FindByKey(key("127.0.0.1", remotePort, localPort, "127.0.0.1"));
    }
    quint32 me = 0;
    QString myName;
    QString lo;
};

TEST_F(LiveRefreshTest, ListeningConnectedAndUdpSocketsWithTheirOwner)
{
    Fd l = listener();
    ASSERT_GE(l.get(), 0);
    auto [client, server] = connectedPair(l);
    ASSERT_GE(server.get(), 0);
    Fd u(::socket(AF_INET, SOCK_DGRAM, 0));
    // Port 0 lets the kernel choose a free port; localPort reads the chosen port back after bind.
    sockaddr_in a = loopback(0);
    ASSERT_EQ(::bind(u.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int lport = localPort(l.get());
    const int cport = localPort(client.get());
    const int uport = localPort(u.get());

    table.RefreshConnections();

    const TConnection* listening = ConnectionList().FindByKey(key("0.0.0.0", 0, lport, "127.0.0.1"));
    ASSERT_NE(listening, nullptr);
    EXPECT_EQ(listening->State, 2);
    EXPECT_EQ(listening->LocalIP, lo);
    EXPECT_TRUE(listening->RemoteHost.isEmpty());
    EXPECT_EQ(listening->ProcessID, me);
    EXPECT_EQ(listening->ProcessName, myName);

    const TConnection* out = find(lport, cport);
    // The server end's row mirrors the client's: its remote port is the client's port and its
    // local port is the listener's.
    const TConnection* in = find(cport, lport);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    for (const TConnection* c : { out, in }) {
        EXPECT_EQ(c->StateText(), u"Established"_s);
        EXPECT_EQ(c->RemoteIP, lo);
        EXPECT_EQ(c->RemoteHost, lo); // the test's name cache answers the address itself
        EXPECT_EQ(c->Recognized, u"???"_s);
        EXPECT_EQ(c->ProcessID, me);
        EXPECT_EQ(c->ProcessName, myName);
    }
    EXPECT_EQ(out->RemotePort, lport);
    EXPECT_EQ(out->LocalPort, cport);

    const TConnection* dgram = ConnectionList().FindByKey(udpKey("127.0.0.1", uport));
    ASSERT_NE(dgram, nullptr);
    EXPECT_EQ(dgram->Protocol(), u"UDP"_s);
    EXPECT_EQ(dgram->ProcessID, me);

    // Both ends raised "New Connection" with our process name.
    const QString text = lo + u" has connected.\r\nProcess: "_s + myName;
    // The check uses EXPECT_GE rather than an exact count, because other rows of this process may
    // raise the same event. The two ends of the pair account for at least two.
    int ours = 0;
    for (const auto& e : events)
        ours += e.first == u"New Connection"_s && e.second == text ? 1 : 0;
    EXPECT_GE(ours, 2);
}

// The client closes first, so its row must stay as the same entry in time-wait, while the server
// end's row is dropped.
TEST_F(LiveRefreshTest, ActiveCloseGoesToTimeWaitAndThePeerEntryGoes)
{
    Fd l = listener();
    ASSERT_GE(l.get(), 0);
    auto [client, server] = connectedPair(l);
    ASSERT_GE(server.get(), 0);
    const int lport = localPort(l.get());
    const int cport = localPort(client.get());
    table.RefreshConnections();
    ASSERT_NE(find(lport, cport), nullptr);
    // FirstSeen is saved here to show that the time-wait row is the first entry updated in place,
    // not a newly made one.
    const QDateTime firstSeen = find(lport, cport)->FirstSeen;

    client.reset(); // the client closes first and ends in time-wait
    server.reset();
    const TConnection* out = nullptr;
    // Cleared so that only the events and log lines caused by the close are checked below.
    events.clear();
    logLines.clear();
    // The kernel moves through the closing states on its own schedule. The loop therefore
    // refreshes up to 50 times with 20 ms between tries, about one second, until the client row
    // reaches the state it waits for and the server row is gone.
    for (int i = 0; i < 50; ++i) {
        table.RefreshConnections();
        out = find(lport, cport);
        if (out && out->State == 11 && !find(cport, lport))
            break;
        QThread::msleep(20);
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->StateText(), u"Time wait"_s);
    EXPECT_EQ(out->FirstSeen, firstSeen);
    EXPECT_EQ(out->ProcessName, myName); // named when first seen, kept
    EXPECT_EQ(find(cport, lport), nullptr);
    // The move was logged as a change into time-wait (maybe through the fin-wait states).
    const QString ports = PadTo13(u'<' + QString::number(cport) + u'/' + QString::number(lport) + u'>');
    const QString head = u"Change: "_s + PadTo30(lo) + ports + u'(';
    // Only the start of the line and the target state are fixed, because the earlier state in the
    // line can vary.
    bool logged = false;
    for (const QString& line : logLines)
        logged |= line.startsWith(head) && line.contains(u"->Time wait)"_s);
    EXPECT_TRUE(logged) << logLines.join(u'\n').toStdString();
    // The server end's entry went as closed, with its event.
    bool closedEvent = false;
    for (const auto& e : events)
        closedEvent |= e.first == u"Connection Closed"_s && e.second.startsWith(lo + u" has disconnected."_s);
    EXPECT_TRUE(closedEvent);
}

// Runs only when the process may close connections. Killing the client end must log one line and
// raise one event, and both sockets must then see the connection torn down.
TEST_F(LiveRefreshTest, KillingALiveConnectionAbortsItForThePeer)
{
    if (!Processes::hasPrivilege(Processes::Privilege::CloseConnections))
        GTEST_SKIP() << "closing connections needs CAP_NET_ADMIN, which this process does not hold";
    Fd l = listener();
    ASSERT_GE(l.get(), 0);
    auto [client, server] = connectedPair(l);
    ASSERT_GE(server.get(), 0);
    const int lport = localPort(l.get());
    const int cport = localPort(client.get());
    table.RefreshConnections();
    events.clear();
    logLines.clear();

    // Starts at -1 so that the EOPNOTSUPP check can only pass on an error code that KillConnection
    // actually set.
    int error = -1;
    // The key has remote port lport and local port cport, so the row killed is the client end.
    const bool ok = table.KillConnection(key("127.0.0.1", lport, cport, "127.0.0.1"), &error);
    if (!ok && error == EOPNOTSUPP)
        GTEST_SKIP() << "this kernel cannot destroy sockets (SOCK_DESTROY)";
    ASSERT_TRUE(ok) << NetTables::errorText(error).toStdString();
    EXPECT_EQ(logLines, QStringList { u"Kill  : "_s + PadTo30(lo) });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, u"Quorvel killed 127.0.0.1\r\nProcess: "_s + myName);

    // The peer sees the connection reset.
    pollfd p { server.get(), POLLIN, 0 };
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char byte;
    EXPECT_EQ(::recv(server.get(), &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
    // The killed end is told as well.
    EXPECT_EQ(::recv(client.get(), &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, ECONNABORTED);

    // Killing it again fails: it is gone.
    logLines.clear();
    // No socket matches any more, so the kill fails and logs the same Kill line with ' (Failed)'
    // appended.
    EXPECT_FALSE(table.KillConnection(key("127.0.0.1", lport, cport, "127.0.0.1"), &error));
    EXPECT_EQ(logLines, QStringList { u"Kill  : "_s + PadTo30(lo) + u" (Failed)"_s });
}

// Without CAP_NET_ADMIN the kernel refuses the close with EPERM, and the text for the user names
// the capability. The close is tried in a child that dropped the capability from its effective set.
TEST_F(LiveRefreshTest, AKillWithoutCapNetAdminIsRefusedAndTheTextSaysWhy)
{
    if (!Processes::hasPrivilege(Processes::Privilege::CloseConnections))
        GTEST_SKIP() << "this process does not hold CAP_NET_ADMIN to drop";
    Fd l = listener();
    ASSERT_GE(l.get(), 0);
    auto [client, server] = connectedPair(l);
    ASSERT_GE(server.get(), 0);
    const int lport = localPort(l.get());
    const int cport = localPort(client.get());
    table.RefreshConnections();
    const TConnection* entry = find(lport, cport);
    ASSERT_NE(entry, nullptr);
    // The TCP row is rebuilt from the refreshed entry, cookie included, so the child's closeTcp
    // aims at exactly this socket.
    NetTables::TcpRow row;
    row.state = entry->State;
    row.localAddr = entry->LocalAddr;
    row.remoteAddr = entry->Key.remoteAddr;
    row.localPort = entry->Key.localPort;
    row.remotePort = entry->Key.remotePort;
    row.cookie = entry->Cookie;
    EXPECT_NE(row.cookie, 0u); // the refresh kept the socket's identity

    // The capability is dropped only in a child, so the parent keeps it for the other tests. The
    // child reports its outcome through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] {};
        if (::syscall(SYS_capget, &header, data) != 0)
            ::_exit(100);
        // Capabilities sit in 32-bit words, so CAP_NET_ADMIN is found in word CAP_NET_ADMIN / 32
        // at bit CAP_NET_ADMIN % 32. Only the effective set is cleared.
        data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(101);
        // The exit status carries an errno from 1 to 99 unchanged. 100, 101 and 102 mean a failed
        // capget, a failed capset and any other result, so none of them can be read as EPERM.
        const NetTables::CloseResult result = NetTables::makeLinuxSource()->closeTcp(row);
        ::_exit(result.error > 0 && result.error < 100 ? result.error : 102);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EPERM);
    EXPECT_TRUE(KillFailureText(WEXITSTATUS(status)).contains(u"CAP_NET_ADMIN"_s));
    // The connection is still there.
    EXPECT_EQ(::send(client.get(), "x", 1, MSG_NOSIGNAL), 1);
    char byte;
    EXPECT_EQ(::recv(server.get(), &byte, 1, 0), 1);
}

TEST_F(LiveRefreshTest, KillingAConnectionThatIsGoneFails)
{
    Fd l = listener();
    ASSERT_GE(l.get(), 0);
    const int lport = localPort(l.get());
    int error = 0;
    // Nothing is connected to the listener: no row has this key.
    EXPECT_FALSE(table.KillConnection(key("127.0.0.1", lport, 1, "127.0.0.1"), &error));
    EXPECT_NE(error, 0);
    EXPECT_EQ(logLines, QStringList { u"Kill  : "_s + PadTo30(lo) + u" (Failed)"_s });
    EXPECT_TRUE(events.empty());
}

} // namespace
