// The sock_diag parser and the dump walker, on dumps recorded by qrv_record_diag and on
// hand-made message buffers.
#include "platform/SockDiag.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <QFile>

#include "platform/Netlink.h"
#include "tests/support/TestPaths.h"

using namespace NetTables;

namespace {

// A recorded file: datagrams, each a 32-bit length and its bytes.
std::vector<std::vector<char>> loadDump(const char* name)
{
    // Fixture dumps are read from the netlink folder under TestFixturesDir(); a missing file gives
    // an empty list, which replay() reports as a failure.
    QFile f(TestFixturesDir() + QStringLiteral("/netlink/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    std::vector<std::vector<char>> out;
    qsizetype at = 0;
    // Each record is a 32-bit length in host order followed by that many bytes. memcpy avoids an
    // unaligned read. A record whose length runs past the end is dropped: a 10-byte file holding
    // length 8 reads the length, moves to 4, sees 4 + 8 = 12 > 10 and stops with nothing kept.
    while (at + 4 <= all.size()) {
        uint32_t len;
        std::memcpy(&len, all.constData() + at, 4);
        at += 4;
        if (at + qsizetype(len) > all.size())
            break;
        out.emplace_back(all.constData() + at, all.constData() + at + len);
        at += len;
    }
    return out;
}

template <class Row, class Parse>
Netlink::DumpStatus replay(const char* name, Parse parse, std::vector<Row>& rows, int* skipped = nullptr)
{
    const auto datagrams = loadDump(name);
    EXPECT_FALSE(datagrams.empty()) << name;
    if (datagrams.empty())
        return { EIO, false };
    // The walker accepts only replies that match its sequence number and port id. Seeding it from
    // the first recorded header makes a recorded dump match, whatever socket recorded it.
    nlmsghdr first;
    std::memcpy(&first, datagrams[0].data(), sizeof first);
    // Rows go into the caller's vector. Skipped messages are only counted when the caller passes a
    // counter, and any other result is dropped.
    Netlink::DumpWalker walker(first.nlmsg_seq, first.nlmsg_pid, [&](const nlmsghdr& m) {
        Row row;
        const SockDiag::Parsed p = parse(m, row);
        if (p == SockDiag::Parsed::Row)
            rows.push_back(row);
        else if (skipped && p == SockDiag::Parsed::Skipped)
            ++*skipped;
    });
    // Feeding stops once feed() returns false, so datagrams after the end of the dump are never
    // shown to the walker.
    for (const auto& d : datagrams)
        if (!walker.feed(d.data(), d.size()))
            break;
    return walker.status();
}

TEST(RecordedDump, Ipv4TcpRows)
{
    std::vector<TcpRow> rows;
    const auto st = replay("tcp4.bin", SockDiag::parseTcp, rows);
    EXPECT_EQ(st.error, 0);
    EXPECT_FALSE(st.interrupted);
    struct Want {
        uint16_t local, remote;
        quint32 state;
        bool hasInode;
    };
    // In the kernel's order (listeners first, then the established hash).
    const Want want[] = {
        { 40001, 0, kTcpListen, true },
        { 40101, 40001, kTcpEstablished, true },
        { 40102, 40002, kTcpEstablished, true },
        { 40104, 40001, kTcpTimeWait, false },
        { 40001, 40101, kTcpEstablished, true },
    };
    // Rows are looked up by their port pair, so the check does not depend on the order the kernel
    // used.
    ASSERT_EQ(rows.size(), std::size(want));
    for (const Want& w : want) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const TcpRow& r) {
            // Ports in TcpRow are kept in network byte order, so the wanted ports are converted
            // before comparing.
            return r.localPort == htons(w.local) && r.remotePort == htons(w.remote);
        });
        ASSERT_NE(it, rows.end()) << w.local << "->" << w.remote;
        EXPECT_EQ(it->state, w.state);
        EXPECT_EQ(it->localAddr, htonl(INADDR_LOOPBACK));
        // A listener has no peer, so its remote address must be zero.
        EXPECT_EQ(it->remoteAddr, w.remote ? htonl(INADDR_LOOPBACK) : 0u);
        // Only the TIME_WAIT row is expected without an inode.
        EXPECT_EQ(it->inode != 0, w.hasInode);
        EXPECT_NE(it->cookie, 0u);
        EXPECT_FALSE(it->mapped);
        // The parser leaves pid at zero; sock_diag replies do not carry an owning process.
        EXPECT_EQ(it->pid, 0u);
    }
}

TEST(RecordedDump, Ipv6TcpKeepsOnlyTheMappedConnection)
{
    std::vector<TcpRow> rows;
    int skipped = 0;
    EXPECT_EQ(replay("tcp6.bin", SockDiag::parseTcp, rows, &skipped).error, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(skipped, 4) << "two IPv6 listeners and an IPv6 pair";
    EXPECT_TRUE(rows[0].mapped);
    // For a mapped socket, the IPv4 address is taken out of the ::ffff: prefix, so it compares
    // equal to a plain IPv4 loopback.
    EXPECT_EQ(rows[0].localAddr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(rows[0].remoteAddr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(rows[0].localPort), 40002);
    EXPECT_EQ(ntohs(rows[0].remotePort), 40102);
    EXPECT_EQ(rows[0].state, kTcpEstablished);
}

TEST(RecordedDump, UdpRowsOfBothFamilies)
{
    std::vector<UdpRow> rows;
    // Both dumps fill one vector, udp4 first. rows[0] is therefore 40010, and rows[1] is the
    // mapped 40012 because the pure IPv6 socket on 40011 is not a row.
    EXPECT_EQ(replay("udp4.bin", SockDiag::parseUdp, rows).error, 0);
    EXPECT_EQ(replay("udp6.bin", SockDiag::parseUdp, rows).error, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ntohs(rows[0].localPort), 40010);
    EXPECT_FALSE(rows[0].mapped);
    EXPECT_EQ(ntohs(rows[1].localPort), 40012);
    EXPECT_TRUE(rows[1].mapped);
    EXPECT_EQ(rows[1].localAddr, htonl(INADDR_LOOPBACK));
}

// Hand-made buffers for the walker's checks.
class Buffer {
public:
    // Appends a message; returns its header for further changes.
    nlmsghdr& add(uint16_t type, uint32_t seq, uint32_t pid, const void* payload = nullptr, size_t size = 0)
    {
        // NLMSG_SPACE pads the message to the 4-byte netlink alignment, while nlmsg_len gets the
        // unpadded NLMSG_LENGTH. The returned reference stays valid only until the next add(),
        // because resize() may move the bytes.
        const size_t at = m_bytes.size();
        m_bytes.resize(at + NLMSG_SPACE(size));
        auto* h = reinterpret_cast<nlmsghdr*>(m_bytes.data() + at);
        h->nlmsg_len = uint32_t(NLMSG_LENGTH(size));
        h->nlmsg_type = type;
        h->nlmsg_seq = seq;
        h->nlmsg_pid = pid;
        if (size)
            std::memcpy(NLMSG_DATA(h), payload, size);
        return *h;
    }
    void addRow(uint32_t seq, uint32_t pid, uint16_t port)
    {
        inet_diag_msg m {};
        m.idiag_family = AF_INET;
        // Only the family, the state and the source port are set; every other field stays zero.
        m.idiag_state = 1; // TCP_ESTABLISHED
        m.id.idiag_sport = htons(port);
        add(SOCK_DIAG_BY_FAMILY, seq, pid, &m, sizeof m);
    }
    void addDone(uint32_t seq, uint32_t pid, int error = 0)
    {
        // Like the kernel, the error goes into the payload as a negative number, so ENOBUFS is
        // stored as -ENOBUFS.
        const int e = -error;
        add(NLMSG_DONE, seq, pid, &e, sizeof e);
    }
    void addError(uint32_t seq, uint32_t pid, int error)
    {
        nlmsgerr e {};
        // nlmsgerr also holds a copy of the request header, which is left zeroed here.
        e.error = -error;
        add(NLMSG_ERROR, seq, pid, &e, sizeof e);
    }
    std::vector<char>& bytes() { return m_bytes; }

private:
    std::vector<char> m_bytes;
};

struct WalkResult {
    std::vector<uint16_t> ports;
    Netlink::DumpStatus status;
    bool wantsMore = false;
};

// The walker expects sequence 5 and port id 99. Passing a length shorter than the buffer imitates
// a datagram that arrived cut.
WalkResult walk(std::vector<char>& bytes, size_t length)
{
    WalkResult r;
    Netlink::DumpWalker w(5, 99, [&](const nlmsghdr& m) {
        TcpRow row;
        if (SockDiag::parseTcp(m, row) == SockDiag::Parsed::Row)
            r.ports.push_back(ntohs(row.localPort));
    });
    // feed() returns whether the walker still wants more datagrams; it returns false once the dump
    // has ended or failed.
    r.wantsMore = w.feed(bytes.data(), length);
    r.status = w.status();
    return r;
}

TEST(DumpWalker, RowsUntilDone)
{
    Buffer b;
    b.addRow(5, 99, 1);
    // The rows with sequence 4 and port id 123, and the row after DONE, must all be ignored, which
    // leaves ports 1 and 4.
    b.addRow(4, 99, 2); // an older request's reply
    b.addRow(5, 123, 3); // another socket's reply
    b.addRow(5, 99, 4);
    b.addDone(5, 99);
    b.addRow(5, 99, 5); // after the end
    const WalkResult r = walk(b.bytes(), b.bytes().size());
    EXPECT_EQ(r.ports, (std::vector<uint16_t> { 1, 4 }));
    EXPECT_FALSE(r.wantsMore);
    EXPECT_EQ(r.status.error, 0);
}

TEST(DumpWalker, EndsAndFailures)
{
    struct Case {
        const char* name;
        void (*build)(Buffer&);
        int error;
        bool interrupted;
        bool more;
    };
    // Every case is one buffer. "no end yet" still wants more data. DONE and ERROR payloads pass
    // their positive errno to status. An NLMSG_ERROR too short for nlmsgerr gives EBADMSG.
    // NLM_F_DUMP_INTR on DONE ends the dump with no error but marks it interrupted.
    const Case cases[] = {
        { "no end yet", [](Buffer& b) { b.addRow(5, 99, 1); }, 0, false, true },
        { "done carries an error", [](Buffer& b) { b.addDone(5, 99, ENOBUFS); }, ENOBUFS, false, false },
        { "error message", [](Buffer& b) { b.addError(5, 99, EPERM); }, EPERM, false, false },
        { "short error message", [](Buffer& b) { b.add(NLMSG_ERROR, 5, 99); }, EBADMSG, false, false },
        { "dump interrupted",
            [](Buffer& b) {
                b.addRow(5, 99, 1);
                b.add(NLMSG_DONE, 5, 99).nlmsg_flags |= NLM_F_DUMP_INTR;
            },
            0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b;
        c.build(b);
        const WalkResult r = walk(b.bytes(), b.bytes().size());
        EXPECT_EQ(r.status.error, c.error);
        EXPECT_EQ(r.status.interrupted, c.interrupted);
        EXPECT_EQ(r.wantsMore, c.more);
    }
}

TEST(DumpWalker, CutBufferIsAnErrorNotARow)
{
    Buffer b;
    b.addRow(5, 99, 1);
    b.addRow(5, 99, 2);
    // The second message's header claims more bytes than arrived.
    const WalkResult r = walk(b.bytes(), b.bytes().size() - 8);
    EXPECT_EQ(r.ports, (std::vector<uint16_t> { 1 }));
    EXPECT_EQ(r.status.error, EBADMSG);
    EXPECT_FALSE(r.wantsMore);
}

TEST(SockDiagParser, RefusesWhatIsNotAWholeIpv4Socket)
{
    TcpRow row;
    Buffer shortMsg;
    const char tiny[8] = {};
    // An 8-byte payload is shorter than inet_diag_msg, so the parser must not read it as a row.
    shortMsg.add(SOCK_DIAG_BY_FAMILY, 1, 1, tiny, sizeof tiny);
    EXPECT_EQ(SockDiag::parseTcp(*reinterpret_cast<nlmsghdr*>(shortMsg.bytes().data()), row),
        SockDiag::Parsed::Invalid);

    inet_diag_msg m {};
    m.idiag_family = AF_INET;
    // Kernel TCP states end at 12 here (see StateCodes), so 99 is refused rather than mapped to
    // zero.
    m.idiag_state = 99;
    Buffer badState;
    badState.add(SOCK_DIAG_BY_FAMILY, 1, 1, &m, sizeof m);
    EXPECT_EQ(SockDiag::parseTcp(*reinterpret_cast<nlmsghdr*>(badState.bytes().data()), row),
        SockDiag::Parsed::Invalid);

    Buffer otherType;
    m.idiag_state = 1;
    // Only SOCK_DIAG_BY_FAMILY messages are parsed; any other type is Invalid even with a valid
    // payload.
    otherType.add(NLMSG_MIN_TYPE + 50, 1, 1, &m, sizeof m);
    EXPECT_EQ(SockDiag::parseTcp(*reinterpret_cast<nlmsghdr*>(otherType.bytes().data()), row),
        SockDiag::Parsed::Invalid);

    // An IPv6 socket whose local side is mapped but whose peer is a real IPv6 address.
    m.idiag_family = AF_INET6;
    // A mixed pair cannot be shown as an IPv4 row, so it is Skipped rather than Invalid, the same
    // as a pure IPv6 socket.
    inet_pton(AF_INET6, "::ffff:10.0.0.1", m.id.idiag_src);
    inet_pton(AF_INET6, "2001:db8::1", m.id.idiag_dst);
    Buffer mixed;
    mixed.add(SOCK_DIAG_BY_FAMILY, 1, 1, &m, sizeof m);
    EXPECT_EQ(SockDiag::parseTcp(*reinterpret_cast<nlmsghdr*>(mixed.bytes().data()), row),
        SockDiag::Parsed::Skipped);
}

TEST(SockDiagParser, StateCodes)
{
    // Kernel codes 1 to 11 map one to one, and 12 maps to SynReceived like 3. Codes outside 1 to
    // 12 give 0.
    const std::pair<unsigned, quint32> map[] = {
        { 1, kTcpEstablished },
        { 2, kTcpSynSent },
        { 3, kTcpSynReceived },
        { 4, kTcpFinWait1 },
        { 5, kTcpFinWait2 },
        { 6, kTcpTimeWait },
        { 7, kTcpClosed },
        { 8, kTcpCloseWait },
        { 9, kTcpLastAck },
        { 10, kTcpListen },
        { 11, kTcpClosing },
        { 12, kTcpSynReceived },
        { 0, 0 },
        { 13, 0 },
    };
    for (const auto& [kernelState, ours] : map)
        EXPECT_EQ(SockDiag::mapTcpState(kernelState), ours) << kernelState;
}

TEST(SockDiagRequests, DumpAndDestroy)
{
    SockDiag::Request req;
    SockDiag::buildDump(req, AF_INET6, IPPROTO_UDP);
    const nlmsghdr& h = req.header();
    // r points into req's storage. It is reused after the later build calls, so those calls must
    // rewrite the same buffer in place.
    const auto* r = static_cast<const inet_diag_req_v2*>(NLMSG_DATA(&h));
    EXPECT_EQ(h.nlmsg_type, SOCK_DIAG_BY_FAMILY);
    EXPECT_EQ(h.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
    EXPECT_EQ(h.nlmsg_len, NLMSG_LENGTH(sizeof(inet_diag_req_v2)));
    EXPECT_EQ(r->sdiag_family, AF_INET6);
    EXPECT_EQ(r->sdiag_protocol, IPPROTO_UDP);
    EXPECT_EQ(r->idiag_states, ~0u);

    TcpRow row;
    row.localAddr = htonl(0x0a000001);
    row.remoteAddr = htonl(0x0a000002);
    row.localPort = htons(1234);
    row.remotePort = htons(80);
    // The 64-bit cookie is split with the low half first: 0x1122334455667788 gives [0] =
    // 0x55667788 and [1] = 0x11223344.
    row.cookie = 0x1122334455667788ull;
    SockDiag::buildDestroy(req, row);
    // The family and protocol come from the row (IPv4, TCP), not from the earlier dump request.
    EXPECT_EQ(req.header().nlmsg_type, SOCK_DESTROY);
    EXPECT_EQ(r->sdiag_family, AF_INET);
    EXPECT_EQ(r->sdiag_protocol, IPPROTO_TCP);
    EXPECT_EQ(r->id.idiag_src[0], row.localAddr);
    EXPECT_EQ(r->id.idiag_dst[0], row.remoteAddr);
    EXPECT_EQ(r->id.idiag_sport, row.localPort);
    EXPECT_EQ(r->id.idiag_dport, row.remotePort);
    EXPECT_EQ(r->id.idiag_cookie[0], 0x55667788u);
    EXPECT_EQ(r->id.idiag_cookie[1], 0x11223344u);

    SockDiag::buildTcpDumpAllFamilies(req);
    // This uses the older inet_diag_req layout and message type. Family 0 asks for every family in
    // one dump.
    EXPECT_EQ(req.header().nlmsg_type, TCPDIAG_GETSOCK);
    EXPECT_EQ(req.header().nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
    EXPECT_EQ(req.header().nlmsg_len, NLMSG_LENGTH(sizeof(inet_diag_req)));
    const auto* compat = static_cast<const inet_diag_req*>(NLMSG_DATA(&req.header()));
    EXPECT_EQ(compat->idiag_family, 0) << "any family";
    EXPECT_EQ(compat->idiag_states, ~0u);

    row.cookie = 0;
    // A row without a cookie is looked up with INET_DIAG_NOCOOKIE, as a single query without
    // NLM_F_DUMP.
    SockDiag::buildFind(req, row);
    EXPECT_EQ(req.header().nlmsg_type, SOCK_DIAG_BY_FAMILY);
    EXPECT_EQ(req.header().nlmsg_flags & NLM_F_DUMP, 0);
    EXPECT_EQ(r->id.idiag_cookie[0], INET_DIAG_NOCOOKIE);
}

TEST(NetlinkSocket, KernelErrorIsReported)
{
    Netlink::Socket s;
    // This needs a real NETLINK_SOCK_DIAG socket from the running kernel.
    ASSERT_EQ(s.open(NETLINK_SOCK_DIAG), 0);
    SockDiag::Request req;
    // The kernel answers this dump with an error message, which dump() must turn into a nonzero
    // error.
    SockDiag::buildDump(req, AF_INET, 250); // no diag handler for this protocol
    const Netlink::DumpStatus st = s.dump(req.header(), [](const nlmsghdr&) {});
    EXPECT_NE(st.error, 0);
    // The socket stays usable for the next request.
    SockDiag::buildDump(req, AF_INET, IPPROTO_TCP);
    EXPECT_EQ(s.dump(req.header(), [](const nlmsghdr&) {}).error, 0);
}

} // namespace
