// The Linux table source against real sockets on 127.0.0.1, its /proc fallback and the fake.
#include "platform/NetTables.h"

#include <algorithm>
#include <cerrno>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/Processes.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/TestPaths.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/Unprivileged.h"

using namespace LiveSockets;
using namespace NetTables;

namespace {

const quint32 kLoopback = htonl(INADDR_LOOPBACK);

// With owners set, the source fills in the owning pids; with false, every pid stays 0, as the
// tests below check.
TcpTable readTcp(NetTableSource& source, bool owners = true)
{
    TcpTable t;
    source.readTcp(t, owners);
    return t;
}

// Rows keep addresses and ports in network byte order, so each key is turned to host order before
// comparing. The order is local address, local port, remote address, remote port. Compared raw on
// a little-endian machine, port 40001 (0x9C41, held as 0x419C) would sort after 40101 (0x9CA5,
// held as 0xA59C).
bool sortedLikeTheSystemTable(const TcpTable& t)
{
    return std::is_sorted(t.rows.begin(), t.rows.end(), [](const TcpRow& a, const TcpRow& b) {
        return std::tuple(ntohl(a.localAddr), ntohs(a.localPort), ntohl(a.remoteAddr), ntohs(a.remotePort))
            < std::tuple(ntohl(b.localAddr), ntohs(b.localPort), ntohl(b.remoteAddr), ntohs(b.remotePort));
    });
}

// Each value picks one way of reading the tables, and makeSource turns it into the source's
// options.
enum class Reader {
    Netlink, // TCP of both families in one dump
    NetlinkPerFamily, // one dump per family
    ProcFiles,
};

// Every table reader must give the same rows for the test's own sockets.
class LiveTables : public ::testing::TestWithParam<Reader> {
protected:
    std::unique_ptr<NetTableSource> makeSource()
    {
        // The second option is true for both netlink readers. The third is true only for the
        // reader that dumps both families at once. ProcFiles turns netlink off, so only the files
        // under /proc are read.
        return makeLinuxSource(
            { QStringLiteral("/proc"), GetParam() != Reader::ProcFiles, GetParam() == Reader::Netlink });
    }
};

TEST_P(LiveTables, ListenerConnectionsAndTimeWait)
{
    // The sockets come from the LiveSockets helpers and are closed when their Fd goes out of
    // scope.
    Fd listener = tcpListener();
    ASSERT_GE(listener.get(), 0);
    const uint16_t lport = localPort(listener.get());
    auto [client, server] = tcpPair(listener.get());
    ASSERT_GE(server.get(), 0);
    const uint16_t cport = localPort(client.get());

    // The side that closes first ends in time-wait once the other side closes too.
    auto [twClient, twServer] = tcpPair(listener.get());
    const uint16_t twPort = localPort(twClient.get());
    // The client is closed first, so it becomes the side that ends in time-wait, on twPort.
    twClient.reset();
    twServer.reset();

    auto source = makeSource();
    TcpTable t;
    // The time-wait state appears only after the kernel has handled both closes, so the table is
    // read again until that row shows it.
    ASSERT_TRUE(waitFor([&] {
        t = readTcp(*source);
        const auto tw = findTcp(t, twPort, lport);
        return tw && tw->state == kTcpTimeWait;
    }));
    EXPECT_TRUE(t.ok());
    // origin records which reader produced the table: the files, or netlink for both netlink
    // readers.
    EXPECT_EQ(t.origin, GetParam() == Reader::ProcFiles ? Origin::Proc : Origin::Netlink);
    EXPECT_TRUE(sortedLikeTheSystemTable(t));

    const auto listen = findTcp(t, lport, 0);
    ASSERT_TRUE(listen);
    EXPECT_EQ(listen->state, kTcpListen);
    EXPECT_EQ(listen->localAddr, kLoopback);
    EXPECT_EQ(listen->remoteAddr, 0u);
    // Every socket here belongs to this test process, so each owned row must carry its pid.
    EXPECT_EQ(listen->pid, quint32(getpid()));

    const auto out = findTcp(t, cport, lport);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->state, kTcpEstablished);
    EXPECT_EQ(out->remoteAddr, kLoopback);
    EXPECT_EQ(out->pid, quint32(getpid()));
    // An open socket has a nonzero inode, which its owner is matched by; the time-wait row below
    // has inode 0.
    EXPECT_NE(out->inode, 0u);
    EXPECT_FALSE(out->mapped);

    const auto in = findTcp(t, lport, cport);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->state, kTcpEstablished);
    EXPECT_EQ(in->pid, quint32(getpid()));

    const auto tw = findTcp(t, twPort, lport);
    EXPECT_EQ(tw->pid, 0u) << "a time-wait socket belongs to no process";
    EXPECT_EQ(tw->inode, 0u);
    EXPECT_FALSE(tw->ownerHidden);
    EXPECT_FALSE(out->ownerHidden);

    // Without owners every pid is 0.
    const TcpTable plain = readTcp(*source, false);
    ASSERT_TRUE(findTcp(plain, cport, lport));
    EXPECT_EQ(findTcp(plain, cport, lport)->pid, 0u);
}

TEST_P(LiveTables, MappedSocketsBecomeIpv4RowsAndPureIpv6StaysOut)
{
    Fd dual = dualStackListener();
    ASSERT_GE(dual.get(), 0);
    const uint16_t dport = localPort(dual.get());
    Fd client = tcpConnect(dport);
    ASSERT_GE(client.get(), 0);
    // The accepted socket belongs to the dual-stack listener, so it is an IPv6 socket carrying an
    // IPv4 connection.
    Fd accepted(::accept4(dual.get(), nullptr, nullptr, SOCK_CLOEXEC));
    const uint16_t cport = localPort(client.get());

    Fd udp6(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 mapped {};
    mapped.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
    // A UDP socket bound to the IPv4-mapped loopback address must show up as an IPv4 row marked as
    // mapped.
    ASSERT_EQ(::bind(udp6.get(), reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
    Fd udpPure(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 one {};
    one.sin6_family = AF_INET6;
    one.sin6_addr = in6addr_loopback;
    // Bound to ::1, this socket is pure IPv6, so it must not appear in the IPv4 UDP table.
    ASSERT_EQ(::bind(udpPure.get(), reinterpret_cast<sockaddr*>(&one), sizeof one), 0);

    auto source = makeSource();
    const TcpTable t = readTcp(*source);
    const auto in = findTcp(t, dport, cport);
    ASSERT_TRUE(in) << "the accepted IPv4 connection of a dual-stack listener";
    EXPECT_TRUE(in->mapped);
    EXPECT_EQ(in->localAddr, kLoopback);
    EXPECT_EQ(in->remoteAddr, kLoopback);
    EXPECT_EQ(in->state, kTcpEstablished);
    EXPECT_EQ(in->pid, quint32(getpid()));
    EXPECT_FALSE(findTcp(t, dport, 0)) << "the [::] listener is an IPv6 socket";

    UdpTable u;
    source->readUdp(u, true);
    ASSERT_TRUE(u.ok());
    const auto m = findUdp(u, localPort(udp6.get()));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->mapped);
    EXPECT_EQ(m->localAddr, kLoopback);
    EXPECT_EQ(m->pid, quint32(getpid()));
    EXPECT_FALSE(findUdp(u, localPort(udpPure.get())));
}

TEST_P(LiveTables, UdpEndpointWithOwner)
{
    Fd udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = loopback();
    ASSERT_EQ(::bind(udp.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    auto source = makeSource();
    UdpTable u;
    source->readUdp(u, true);
    ASSERT_TRUE(u.ok());
    const auto row = findUdp(u, localPort(udp.get()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->localAddr, kLoopback);
    EXPECT_EQ(row->pid, quint32(getpid()));
}

// The names are indexed by the enum's value, so their order must match the order in which Reader
// declares its values.
std::string readerName(const ::testing::TestParamInfo<Reader>& info)
{
    static const char* const kNames[] = { "Netlink", "NetlinkPerFamily", "ProcFiles" };
    return kNames[int(info.param)];
}

// Each LiveTables test runs once per reader and takes its name from readerName.
INSTANTIATE_TEST_SUITE_P(Readers, LiveTables,
    ::testing::Values(Reader::Netlink, Reader::NetlinkPerFamily, Reader::ProcFiles), readerName);

TEST(LiveOwners, SocketOfAnotherProcessNamesThatProcess)
{
    Fd listener = tcpListener();
    const uint16_t lport = localPort(listener.get());
    auto source = makeLinuxSource();
    readTcp(*source); // fills the owner cache before the child exists

    int ready[2];
    // The child writes one byte once its connection is made, so the parent reads the table only
    // after the socket exists.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        Fd s = tcpConnect(lport);
        const char c = 'x';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Accepting and then asking for the peer address gives the child's port, which is the local
    // port of the child's row.
    Fd accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    sockaddr_in peer {};
    socklen_t len = sizeof peer;
    ::getpeername(accepted.get(), reinterpret_cast<sockaddr*>(&peer), &len);

    // The table is read while the child still holds its socket. The child is then killed and
    // reaped before any assertion, because a failing ASSERT returns at once and would leave the
    // child paused.
    const TcpTable t = readTcp(*source);
    const auto row = findTcp(t, ntohs(peer.sin_port), lport);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pid, quint32(child)) << "a new inode must start a walk of the fd folders";

    // The snapshot must name this process by the file name of the executable that /proc/self/exe
    // points to.
    Processes::ProcessSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    EXPECT_EQ(snapshot.name(quint32(getpid())),
        QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1));
}

class LiveClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Processes::hasPrivilege(Processes::Privilege::CloseConnections))
            GTEST_SKIP() << "closing connections needs CAP_NET_ADMIN";
    }
};

TEST_F(LiveClose, PeerSeesTheAbortAndTheRowLeaves)
{
    Fd listener = tcpListener();
    const uint16_t lport = localPort(listener.get());
    auto [client, server] = tcpPair(listener.get());
    const uint16_t cport = localPort(client.get());
    auto source = makeLinuxSource();
    const auto row = findTcp(readTcp(*source), cport, lport);
    ASSERT_TRUE(row);

    // closeTcp aborts the connection, so the server's next receive fails with ECONNRESET instead
    // of seeing an orderly end.
    const CloseResult r = source->closeTcp(*row);
    ASSERT_TRUE(r.ok()) << errorText(r.error).toStdString();
    char buf[8];
    const ssize_t n = ::recv(server.get(), buf, sizeof buf, 0);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, ECONNRESET);
    // The closed row is gone on the next read, while the listener on the same port stays.
    EXPECT_FALSE(findTcp(readTcp(*source), cport, lport));
    EXPECT_TRUE(findTcp(readTcp(*source), lport, 0)) << "the listener is untouched";
}

TEST_F(LiveClose, RowWithoutCookieClosesByItsAddresses)
{
    Fd listener = tcpListener();
    auto [client, server] = tcpPair(listener.get());
    // A row built by hand has no cookie, so closeTcp must find the connection by its address and
    // port pairs. Here the local side is the server, whose port is the listener's.
    TcpRow row;
    row.localAddr = kLoopback;
    row.remoteAddr = kLoopback;
    row.localPort = htons(localPort(server.get()));
    row.remotePort = htons(localPort(client.get()));
    row.state = kTcpEstablished;
    auto source = makeLinuxSource();
    ASSERT_TRUE(source->closeTcp(row).ok());
    char buf[8];
    EXPECT_EQ(::recv(client.get(), buf, sizeof buf, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

TEST_F(LiveClose, Ipv4ConnectionOfADualStackSocket)
{
    Fd dual = dualStackListener();
    ASSERT_GE(dual.get(), 0);
    const uint16_t dport = localPort(dual.get());
    Fd client = tcpConnect(dport);
    Fd accepted(::accept4(dual.get(), nullptr, nullptr, SOCK_CLOEXEC));
    auto source = makeLinuxSource();
    const auto row = findTcp(readTcp(*source), dport, localPort(client.get()));
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->mapped);
    TcpRow byAddress = *row;
    // With the cookie zeroed, the connection must be found by its addresses. That look-up must
    // still find an IPv4 connection held by an IPv6 socket.
    byAddress.cookie = 0; // as a row rebuilt from the connection list would be
    ASSERT_TRUE(source->closeTcp(byAddress).ok());
    char buf[8];
    EXPECT_EQ(::recv(client.get(), buf, sizeof buf, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

// Regression: the kernel's look-up by addresses falls back to a listener on the local port, so
// closing a connection that had already gone must not abort the listening socket.
TEST_F(LiveClose, ConnectionThatIsGoneFailsAndSparesTheListener)
{
    Fd listener = tcpListener();
    const uint16_t lport = localPort(listener.get());
    auto [client, server] = tcpPair(listener.get());
    TcpRow row;
    row.localAddr = kLoopback;
    row.remoteAddr = kLoopback;
    row.localPort = htons(lport);
    row.remotePort = htons(localPort(client.get()));
    row.state = kTcpEstablished;
    // The server end is reset and the client is closed, so no connection with these endpoints is
    // left, while the listener on lport remains.
    abortiveClose(server);
    client.reset();

    auto source = makeLinuxSource();
    // The close must fail with ENOENT instead of matching the listener that shares the local port.
    EXPECT_EQ(source->closeTcp(row).error, ENOENT);
    Fd again = tcpConnect(lport);
    EXPECT_GE(again.get(), 0) << "the listener must still accept";

    // A row for the listener itself is refused with EOPNOTSUPP, so closing reaches connections and
    // never listening sockets.
    TcpRow listen = row;
    listen.remoteAddr = 0;
    listen.remotePort = 0;
    listen.state = kTcpListen;
    EXPECT_EQ(source->closeTcp(listen).error, EOPNOTSUPP);
}

TEST(ProcFixture, TablesAndOwnersFromAFakeProcTree)
{
    // The second option turns netlink off, so every table and owner comes from the fixture tree's
    // files.
    auto source = makeLinuxSource({ TestFixturesDir() + QStringLiteral("/proc"), false });
    // hasAdvApi is true for this tree; a tree that is missing gives false, as the last ProcFixture
    // test shows.
    EXPECT_TRUE(source->hasAdvApi());
    const TcpTable t = readTcp(*source);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.origin, Origin::Proc);
    // Recorded tables: five IPv4 sockets and one IPv4-mapped one; the IPv6 sockets stay out.
    ASSERT_EQ(t.rows.size(), 6u);
    EXPECT_TRUE(sortedLikeTheSystemTable(t));
    struct Want {
        uint16_t local, remote;
        quint32 state, pid;
        bool mapped;
    };
    // The rows are listed in sorted order. Each pid is that of the fixture process holding the
    // socket's inode, and the time-wait row has no owner.
    const Want want[] = {
        { 40001, 0, kTcpListen, 4242, false },
        { 40001, 40101, kTcpEstablished, 4242, false },
        { 40002, 40102, kTcpEstablished, 4444, true },
        { 40101, 40001, kTcpEstablished, 4343, false },
        { 40102, 40002, kTcpEstablished, 4343, false },
        { 40104, 40001, kTcpTimeWait, 0, false },
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ntohs(t.rows[i].localPort), want[i].local);
        EXPECT_EQ(ntohs(t.rows[i].remotePort), want[i].remote);
        EXPECT_EQ(t.rows[i].state, want[i].state);
        EXPECT_EQ(t.rows[i].pid, want[i].pid);
        EXPECT_EQ(t.rows[i].mapped, want[i].mapped);
        // Every row, the mapped one included, must carry the loopback address as its local
        // address.
        EXPECT_EQ(t.rows[i].localAddr, kLoopback);
    }
    UdpTable u;
    source->readUdp(u, true);
    // The UDP file gives two IPv4 rows, each owned by a fixture process.
    ASSERT_EQ(u.rows.size(), 2u);
    EXPECT_EQ(ntohs(u.rows[0].localPort), 40010);
    EXPECT_EQ(u.rows[0].pid, 4242u);
    EXPECT_EQ(ntohs(u.rows[1].localPort), 40012);
    EXPECT_EQ(u.rows[1].pid, 4444u);
}

// A copy of the fixture tree whose tcp file a test may rewrite between reads.
class ProcCopy {
public:
    ProcCopy()
    {
        const QString from = TestFixturesDir() + QStringLiteral("/proc");
        QProcess cp;
        // cp -a with "/." copies the tree's contents into the temporary folder, links and modes
        // included. Rewrites then never touch the fixture itself.
        cp.start(QStringLiteral("cp"), { QStringLiteral("-a"), from + QStringLiteral("/."), m_dir.path() });
        cp.waitForFinished();
    }
    QString root() const { return m_dir.path(); }
    QByteArray tcp() const
    {
        QFile f(m_dir.filePath(QStringLiteral("net/tcp")));
        // An unreadable file gives an empty text, so a caller's contains check then fails instead
        // of the test going on with bad data.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setTcp(const QByteArray& text) const
    {
        QFile f(m_dir.filePath(QStringLiteral("net/tcp")));
        // Truncate drops the old contents, so a shorter text leaves nothing of the earlier one
        // behind.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private:
    QTemporaryDir m_dir;
};

// The sorted order is reused while a read gives the same endpoints in the same order; a state
// change is still seen, and any other change sorts afresh.
TEST(ProcFixture, RepeatedReadsStaySortedAndCurrent)
{
    ProcCopy proc;
    auto source = makeLinuxSource({ proc.root(), false });
    const TcpTable first = readTcp(*source);
    ASSERT_EQ(first.rows.size(), 6u);
    // A second read of the unchanged file must give the same rows in the same order.
    const TcpTable again = readTcp(*source);
    ASSERT_EQ(again.rows.size(), first.rows.size());
    for (size_t i = 0; i < first.rows.size(); ++i) {
        EXPECT_EQ(again.rows[i].localPort, first.rows[i].localPort);
        EXPECT_EQ(again.rows[i].remotePort, first.rows[i].remotePort);
        EXPECT_EQ(again.rows[i].state, first.rows[i].state);
    }

    // Same endpoints in the same order, one state changed (01 established -> 08 close wait).
    QByteArray text = proc.tcp();
    const QByteArray established = "0100007F:9CA5 0100007F:9C41 01";
    ASSERT_TRUE(text.contains(established));
    text.replace(established, "0100007F:9CA5 0100007F:9C41 08");
    proc.setTcp(text);
    const TcpTable changed = readTcp(*source);
    ASSERT_EQ(changed.rows.size(), 6u);
    EXPECT_TRUE(sortedLikeTheSystemTable(changed));
    const auto row40101 = std::find_if(changed.rows.begin(), changed.rows.end(),
        [](const TcpRow& r) { return ntohs(r.localPort) == 40101; });
    ASSERT_NE(row40101, changed.rows.end());
    // Even when the kept order is reused, the row must carry the new state.
    EXPECT_EQ(row40101->state, kTcpCloseWait);

    // The same rows in another order: sorted afresh, not by the order kept from the last read.
    QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 4);
    std::swap(lines[1], lines[3]);
    proc.setTcp(lines.join('\n'));
    const TcpTable reordered = readTcp(*source);
    EXPECT_EQ(reordered.rows.size(), 6u);
    EXPECT_TRUE(sortedLikeTheSystemTable(reordered));

    // One more connection.
    lines.insert(2,
        "   9: 0100007F:9C3F 0100007F:0016 01 00000000:00000000 00:00000000 00000000     0        0 0 1 0");
    proc.setTcp(lines.join('\n'));
    const TcpTable moved = readTcp(*source);
    EXPECT_EQ(moved.rows.size(), 7u);
    EXPECT_TRUE(sortedLikeTheSystemTable(moved));
    EXPECT_EQ(ntohs(moved.rows[0].localPort), 39999);
}

// A socket that no fd folder the source could read holds: ownerless when every folder was read,
// but perhaps another user's when a process's folder was refused (read as an ordinary user: root
// reads every folder).
TEST(ProcFixture, AnUnplacedSocketIsHiddenOnlyWhenAFolderWasRefused)
{
    for (const bool refused : { false, true }) {
        SCOPED_TRACE(refused ? "a folder refused" : "every folder read");
        ProcCopy proc;
        // A listener on 40200 whose inode no process of the tree holds.
        proc.setTcp(proc.tcp()
            + "   5: 0100007F:9D08 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
              "77777 1 0000000000000000 100 0 0 10 0\n");
        if (refused) {
            const QString folder = proc.root() + QStringLiteral("/4545/fd");
            ASSERT_TRUE(QDir().mkpath(folder));
            // Mode 0 on process 4545's fd folder means a reader that is not root is refused.
            ASSERT_TRUE(QFile::setPermissions(folder, {}));
        }
        AsUnprivilegedUser::handOver(proc.root());
        auto source = makeLinuxSource({ proc.root(), false });
        TcpTable t;
        {
            // The reads are made as the unprivileged user, because root would read the refused
            // folder anyway.
            AsUnprivilegedUser user;
            t = readTcp(*source);
            ASSERT_TRUE(t.ok());
        }
        const auto unplaced = findTcp(t, 40200, 0);
        ASSERT_TRUE(unplaced);
        EXPECT_EQ(unplaced->pid, 0u);
        // ownerHidden must be set exactly when a folder was refused.
        EXPECT_EQ(unplaced->ownerHidden, refused);
        const auto waiting = findTcp(t, 40104, 40001);
        ASSERT_TRUE(waiting);
        EXPECT_EQ(waiting->pid, 0u);
        EXPECT_FALSE(waiting->ownerHidden) << "a time-wait socket has no owner to hide";
        const auto owned = findTcp(t, 40101, 40001);
        ASSERT_TRUE(owned);
        EXPECT_EQ(owned->pid, 4343u);
        EXPECT_FALSE(owned->ownerHidden);
        // Without owners nothing is said about them.
        {
            AsUnprivilegedUser user;
            EXPECT_FALSE(findTcp(readTcp(*source, false), 40200, 0)->ownerHidden);
        }
    }
}

TEST(ProcFixture, MissingTreeIsAnErrorNotAnEmptyTable)
{
    auto source = makeLinuxSource({ QStringLiteral("/nonexistent-proc-root"), false });
    EXPECT_FALSE(source->hasAdvApi());
    const TcpTable t = readTcp(*source);
    // A missing tree reports ENOENT as the table's error, so callers can tell it apart from a
    // system with no sockets.
    EXPECT_EQ(t.error, ENOENT);
    EXPECT_TRUE(t.rows.empty());
}

TEST(FakeSource, ReturnsItsTablesAndRecordsCloses)
{
    FakeNetTableSource fake;
    TcpRow a;
    a.state = kTcpEstablished;
    a.localPort = htons(1000);
    a.remotePort = htons(80);
    a.remoteAddr = kLoopback;
    a.pid = 77;
    TcpRow b = a;
    b.localPort = htons(1001);
    fake.tcp.rows = { a, b };

    // With owners off, the fake returns its rows with every pid set to 0.
    EXPECT_EQ(fake.tcpTable(true).rows[0].pid, 77u);
    EXPECT_EQ(fake.tcpTable(false).rows[0].pid, 0u);
    EXPECT_TRUE(fake.closeTcp(a).ok());
    // A successful close removes the row from the fake's table.
    EXPECT_EQ(fake.tcpTable(true).rows.size(), 1u);
    EXPECT_EQ(fake.closeTcp(a).error, ENOENT) << "closing a connection that is gone fails";
    // Setting closeError makes closeTcp fail with that errno.
    fake.closeError = EPERM;
    EXPECT_EQ(fake.closeTcp(b).error, EPERM);
    // closed records every attempt, including the failed ones: one success, one ENOENT and one
    // EPERM.
    EXPECT_EQ(fake.closed.size(), 3u);
}

TEST(ErrorText, NamesTheErrno)
{
    // errorText gives the C library's message for the errno, which the test expects in English.
    EXPECT_EQ(errorText(EPERM), QStringLiteral("Operation not permitted"));
    EXPECT_EQ(errorText(ENOENT), QStringLiteral("No such file or directory"));
}

} // namespace
