// The kernel counter parsers on fixture trees (a 6.x kernel with fields in another order and counters
// past 2^32, an older kernel without the checksum fields), and the real counters on loopback.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/gen_stats.h>
#include <linux/netlink.h>
#include <linux/pkt_sched.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QString>

#include "platform/NetStats.h"
#include "tests/support/TestPaths.h"
#include "tests/support/LiveSockets.h"

using NetStats::Counter;
using namespace Qt::StringLiterals;

namespace {

// Fixture trees live under netstats/ in the test fixtures folder, each with its own proc and sys
// folders.
QString tree(const char* name)
{
    return TestFixturesDir() + QStringLiteral("/netstats/") + QString::fromLatin1(name);
}

// A Source that reads the named fixture's proc and sys trees instead of the live kernel's.
NetStats::Source fixture(const char* name)
{
    return NetStats::Source(tree(name) + u"/proc", tree(name) + u"/sys");
}

// Gives the field's value when it is present and not negative. A missing or negative counter gives
// no value, so tests can compare plain numbers.
std::optional<quint64> plain(const NetStats::ProtoTable& t, const char* section, const char* field)
{
    const auto c = t.value(section, field);
    if (!c || c->negative)
        return std::nullopt;
    return c->magnitude;
}

// Counters are unsigned 64-bit decimals with an optional minus sign. -0 comes back as a
// non-negative zero, while a plus sign, a lone minus, trailing letters and values past UINT64_MAX
// are refused.
TEST(NetStatsCounter, ParsesDecimalSignedAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<Counter> expected;
    } cases[] = {
        { "0", Counter { 0, false } },
        { "4294967297", Counter { 4294967297ULL, false } },
        { "18446744073709551615", Counter { UINT64_MAX, false } },
        { "18446744073709551616", std::nullopt }, // one past 2^64 - 1
        { "-1", Counter { 1, true } },
        { "-0", Counter { 0, false } },
        { "-", std::nullopt },
        { "", std::nullopt },
        { "12a", std::nullopt },
        { "+5", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetStats::parseCounter(c.text), c.expected) << c.text;
}

TEST(NetStatsProtocols, FieldsAreFoundByNameWhateverTheirOrder)
{
    NetStats::ProtoTable t;
    ASSERT_EQ(fixture("new").readProtocols(t), 0);
    // Ip lists DefaultTTL before Forwarding and Tcp MaxConn first, unlike this kernel.
    EXPECT_EQ(plain(t, "Ip", "Forwarding"), 1u);
    EXPECT_EQ(plain(t, "Ip", "DefaultTTL"), 64u);
    EXPECT_EQ(plain(t, "Ip", "InReceives"), 5000000123ULL);
    // Tcp MaxConn is stored as negative, so it is compared as a whole Counter rather than through
    // plain.
    EXPECT_EQ(t.value("Tcp", "MaxConn"), (Counter { 1, true }));
    EXPECT_EQ(plain(t, "Tcp", "RtoAlgorithm"), 1u);
    EXPECT_EQ(plain(t, "Tcp", "InSegs"), 4294967297ULL);
    EXPECT_EQ(plain(t, "Udp", "OutDatagrams"), 221u);
    EXPECT_EQ(plain(t, "Udp", "InDatagrams"), 220u);
    EXPECT_EQ(plain(t, "Icmp", "OutAddrMaskReps"), 211u);
    // UdpLite has the same field names as Udp: each section keeps its own.
    EXPECT_EQ(plain(t, "UdpLite", "OutDatagrams"), 0u);
    // /proc/net/netstat adds its sections to the same table.
    EXPECT_EQ(plain(t, "IpExt", "InOctets"), 8589934592ULL);
    EXPECT_EQ(plain(t, "TcpExt", "ListenDrops"), 5u);
    // Names the tree does not list give no value, whether or not their section exists.
    EXPECT_FALSE(t.value("Ip", "RoutingDiscards"));
    EXPECT_FALSE(t.value("Nope", "InReceives"));
}

TEST(NetStatsProtocols, AnOldKernelLacksOnlyItsNewerFields)
{
    NetStats::ProtoTable t;
    ASSERT_EQ(fixture("old").readProtocols(t), 0); // no netstat file there: snmp alone is enough
    EXPECT_EQ(plain(t, "Ip", "Forwarding"), 2u);
    EXPECT_EQ(plain(t, "Icmp", "OutAddrMaskReps"), 0u);
    EXPECT_EQ(plain(t, "Tcp", "OutRsts"), 5u);
    // Fields this kernel does not list give no value rather than zero.
    EXPECT_FALSE(t.value("Icmp", "InCsumErrors"));
    EXPECT_FALSE(t.value("Ip", "OutTransmits"));
    EXPECT_EQ(t.sectionCount(), 4u);
}

TEST(NetStatsProtocols, BrokenTextsKeepWhatCanBeTrusted)
{
    NetStats::ProtoTable t;
    // Ip's heading is followed by a Tcp line, so Ip gets nothing. In Tcp only RtoAlgorithm gets a
    // value, because x is no number and RtoMax has none. Udp keeps its one named field and ignores
    // the extra values. The lines without a name and the final heading without values add nothing.
    t.parse("Ip: Forwarding DefaultTTL InReceives\n"
            "Tcp: RtoAlgorithm RtoMin\n" // a heading whose value line is missing
            "Tcp: RtoAlgorithm RtoMin RtoMax\n"
            "Tcp: 1 x\n" // a value that is no number, and one missing
            "Udp: InDatagrams\n"
            "Udp: 5 6 7\n"
            "no colon here\n"
            ": 1 2\n"
            "Icmp: InMsgs");
    EXPECT_FALSE(t.value("Ip", "Forwarding"));
    EXPECT_EQ(plain(t, "Tcp", "RtoAlgorithm"), 1u);
    EXPECT_FALSE(t.value("Tcp", "RtoMin"));
    EXPECT_FALSE(t.value("Tcp", "RtoMax"));
    EXPECT_EQ(plain(t, "Udp", "InDatagrams"), 5u);
    EXPECT_FALSE(t.value("Icmp", "InMsgs"));
    // clear empties the whole table, sections included.
    t.clear();
    EXPECT_FALSE(t.value("Udp", "InDatagrams"));
    EXPECT_EQ(t.sectionCount(), 0u);
}

TEST(NetStatsDev, ColumnsAreFoundByName)
{
    std::vector<NetStats::InterfaceCounters> rows;
    ASSERT_EQ(fixture("new").readInterfaces(rows), 0);
    // The new tree lists four interfaces, kept in file order.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, u"lo");
    EXPECT_EQ(rows[3].name, u"veth1a2b");
    const auto& eth = rows[1];
    EXPECT_EQ(eth.name, u"eth0");
    // This file lists packets before bytes, in both directions.
    EXPECT_EQ(eth.rxBytes, 6000000000ULL);
    EXPECT_EQ(eth.rxPackets, 200000u);
    EXPECT_EQ(eth.rxErrors, 3u);
    EXPECT_EQ(eth.rxDrops, 4u);
    EXPECT_EQ(eth.rxMulticast, 1500u);
    EXPECT_EQ(eth.txBytes, 4294967296ULL);
    EXPECT_EQ(eth.txPackets, 150000u);
    EXPECT_EQ(eth.txErrors, 5u);
    EXPECT_EQ(eth.txDrops, 6u);
}

TEST(NetStatsDev, ANumberJoinedToTheNameAndCutLines)
{
    std::vector<NetStats::InterfaceCounters> rows;
    ASSERT_EQ(fixture("old").readInterfaces(rows), 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].name, u"eth0");
    EXPECT_EQ(rows[2].rxBytes, 63149679u); // "eth0:63149679": the kernel leaves out the blank
    EXPECT_EQ(rows[2].txBytes, 172888u);

    // This header is made up: the second line's bar-separated groups name the receive and transmit
    // columns. The row's one value therefore lands in rxBytes, and the columns it lacks stay
    // empty.
    ASSERT_TRUE(NetStats::parseDev("a|b|c\n face |bytes packets|bytes\n  x: 5\n", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rxBytes, 5u);
    EXPECT_FALSE(rows[0].rxPackets);
    EXPECT_FALSE(rows[0].txBytes);
    // Text without the two header lines is refused, and the output vector is emptied rather than
    // left holding the previous rows.
    EXPECT_FALSE(NetStats::parseDev("only one line\n", rows));
    EXPECT_TRUE(rows.empty());
}

TEST(NetStatsSmallFiles, SockstatAndRoutes)
{
    const auto counts = fixture("new").readSocketCounts();
    EXPECT_EQ(counts.tcpInUse, 9u);
    EXPECT_EQ(counts.tcpTimeWait, 4u);
    EXPECT_EQ(counts.udpInUse, 3u);
    // The old tree's route file yields zero routes and no default route. A tree that does not
    // exist gives no count at all rather than zero.
    EXPECT_EQ(fixture("new").routeCount(), 3);
    EXPECT_EQ(fixture("old").routeCount(), 0);
    EXPECT_EQ(fixture("new").defaultRouteInterface(), u"eth0"_s);
    EXPECT_FALSE(fixture("old").defaultRouteInterface());
    EXPECT_FALSE(NetStats::Source(u"/nonexistent"_s, u"/nonexistent"_s).routeCount());
}

TEST(NetStatsSysfs, InterfaceAttributes)
{
    const NetStats::Source source = fixture("new");
    const auto eth = source.readInterfaceInfo(u"eth0"_s);
    EXPECT_EQ(eth.alias, u"uplink");
    EXPECT_EQ(eth.type, 1);
    EXPECT_EQ(eth.mtu, 1500);
    EXPECT_EQ(eth.speedMbps, 10000);
    EXPECT_EQ(eth.flags, 0x1003u);
    EXPECT_EQ(eth.operState, u"up");
    EXPECT_EQ(eth.address, u"02:fc:00:00:00:01");
    EXPECT_EQ(eth.rxNoHandler, 7u);

    // Attributes are read one by one. docker0's speed of -1, veth1a2b's unreadable speed and lo's
    // missing speed file each leave only speedMbps empty, while the other fields are still filled.
    EXPECT_FALSE(source.readInterfaceInfo(u"docker0"_s).speedMbps); // "-1"
    EXPECT_TRUE(source.readInterfaceInfo(u"docker0"_s).alias.isEmpty());
    EXPECT_FALSE(source.readInterfaceInfo(u"veth1a2b"_s).speedMbps); // unreadable
    const auto lo = source.readInterfaceInfo(u"lo"_s);
    EXPECT_FALSE(lo.speedMbps); // no such file
    EXPECT_EQ(lo.type, 772);
    EXPECT_EQ(lo.rxNoHandler, 0u);

    // readInterfaceKind fills type and flags, and operState stays empty in what it returns.
    const auto kind = source.readInterfaceKind(u"docker0"_s);
    EXPECT_EQ(kind.type, 1);
    EXPECT_EQ(kind.flags, 0x1003u);
    EXPECT_TRUE(kind.operState.isEmpty());

    // The sysfs byte counters match the /proc/net/dev figures for eth0 in the same tree, including
    // values past 2^32.
    const auto bytes = source.readByteCounters(u"eth0"_s);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->received, 6000000000ULL);
    EXPECT_EQ(bytes->sent, 4294967296ULL);
    EXPECT_FALSE(source.readByteCounters(u"missing0"_s));
}

TEST(NetStatsSysfs, NamesThatWouldLeaveTheFolderAreRefused)
{
    const NetStats::Source source = fixture("new");
    // Each name must be refused both by isSafeName and by the readers themselves: the parent and
    // current folder names, empty, a slash, a newline and a 16-character name.
    for (const QString& name : { u"../net/eth0"_s, u".."_s, u"."_s, QString(), u"a/b"_s,
             u"0123456789abcdef"_s, QString(u"e\nth0"_s) }) {
        EXPECT_FALSE(NetStats::Source::isSafeName(name)) << name.toStdString();
        EXPECT_FALSE(source.readByteCounters(name));
        EXPECT_FALSE(source.readInterfaceInfo(name).type);
    }
    EXPECT_TRUE(NetStats::Source::isSafeName(u"veth1a2b"_s));
}

// A qdisc dump message as the kernel sends it: tcmsg, TCA_KIND, TCA_STATS2 { TCA_STATS_QUEUE }.
std::vector<uint32_t> qdiscMessage(int ifindex, uint32_t parent, uint32_t qlen, bool withStats2)
{
    // 256 zeroed bytes, held as uint32_t so the netlink headers laid over them are four-byte
    // aligned. Unset fields and padding stay zero.
    std::vector<uint32_t> buffer(64);
    auto* h = reinterpret_cast<nlmsghdr*>(buffer.data());
    h->nlmsg_type = RTM_NEWQDISC;
    auto* tc = static_cast<tcmsg*>(NLMSG_DATA(h));
    tc->tcm_ifindex = ifindex;
    tc->tcm_parent = parent;
    // The first attribute starts right after the aligned tcmsg. length tracks the message size so
    // far, with the header and tcmsg included.
    auto* a = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(tc) + NLMSG_ALIGN(sizeof(tcmsg)));
    size_t length = NLMSG_LENGTH(sizeof(tcmsg));
    a->rta_type = TCA_KIND;
    // TCA_KIND carries an 8-byte payload: the name with its terminator, then zero padding.
    a->rta_len = RTA_LENGTH(8);
    std::memcpy(RTA_DATA(a), "pfifo", 6);
    length += RTA_ALIGN(a->rta_len);
    // The second attribute starts at the aligned end of the first.
    a = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(h) + length);
    // The modern form nests a TCA_STATS_QUEUE attribute inside TCA_STATS2. The outer length covers
    // its own header plus the aligned nested attribute.
    if (withStats2) {
        a->rta_type = TCA_STATS2;
        auto* n = static_cast<rtattr*>(RTA_DATA(a));
        n->rta_type = TCA_STATS_QUEUE;
        n->rta_len = RTA_LENGTH(sizeof(gnet_stats_queue));
        gnet_stats_queue q {};
        q.qlen = qlen;
        std::memcpy(RTA_DATA(n), &q, sizeof q);
        a->rta_len = RTA_LENGTH(RTA_ALIGN(n->rta_len));
    } else {
        // The legacy form carries a whole tc_stats directly in TCA_STATS.
        a->rta_type = TCA_STATS;
        a->rta_len = RTA_LENGTH(sizeof(tc_stats));
        tc_stats s {};
        s.qlen = qlen;
        std::memcpy(RTA_DATA(a), &s, sizeof s);
    }
    length += RTA_ALIGN(a->rta_len);
    // nlmsg_len covers every attribute, so a parser walking the attributes stops at the end of the
    // stats.
    h->nlmsg_len = uint32_t(length);
    return buffer;
}

TEST(NetStatsQdisc, RootQueueLengthOfTheInterface)
{
    const auto modern = qdiscMessage(3, TC_H_ROOT, 17, true);
    const auto& m = *reinterpret_cast<const nlmsghdr*>(modern.data());
    EXPECT_EQ(NetStats::parseRootQdiscLength(m, 3), 17u);
    // The message must name the interface asked for and have TC_H_ROOT as its parent; a child
    // qdisc gives nothing.
    EXPECT_FALSE(NetStats::parseRootQdiscLength(m, 4)); // another interface
    const auto child = qdiscMessage(3, 0x10001, 17, true);
    EXPECT_FALSE(NetStats::parseRootQdiscLength(*reinterpret_cast<const nlmsghdr*>(child.data()), 3));
    // Both the nested TCA_STATS2 queue and the legacy TCA_STATS give the queue length.
    const auto legacy = qdiscMessage(3, TC_H_ROOT, 9, false);
    EXPECT_EQ(NetStats::parseRootQdiscLength(*reinterpret_cast<const nlmsghdr*>(legacy.data()), 3), 9u);
    auto cut = modern;
    // A length one byte short of the header plus tcmsg is refused rather than read past.
    reinterpret_cast<nlmsghdr*>(cut.data())->nlmsg_len = NLMSG_LENGTH(sizeof(tcmsg)) - 1;
    EXPECT_FALSE(NetStats::parseRootQdiscLength(*reinterpret_cast<const nlmsghdr*>(cut.data()), 3));
}

// Real counters: N datagrams sent to ourselves over 127.0.0.1 move the UDP and loopback counters.
TEST(NetStatsLive, LoopbackDatagramsMoveTheCounters)
{
    // A default Source reads the running kernel's own files.
    const NetStats::Source kernel;
    constexpr int kCount = 20;
    constexpr size_t kPayload = 1000;

    NetStats::ProtoTable before;
    ASSERT_EQ(kernel.readProtocols(before), 0);
    const auto loBefore = kernel.readByteCounters(u"lo"_s);
    ASSERT_TRUE(loBefore);
    std::vector<NetStats::InterfaceCounters> devBefore;
    ASSERT_EQ(kernel.readInterfaces(devBefore), 0);

    // Each datagram goes out and comes back in over loopback, so both the sent and the received
    // sides should move by at least kCount datagrams of kPayload bytes.
    ASSERT_TRUE(LiveSockets::exchangeLoopbackDatagrams(kCount, kPayload));

    NetStats::ProtoTable after;
    ASSERT_EQ(kernel.readProtocols(after), 0);
    // Counts are checked as lower bounds because other traffic on the machine can move the same
    // counters during the test.
    EXPECT_GE(*plain(after, "Udp", "OutDatagrams"), *plain(before, "Udp", "OutDatagrams") + kCount);
    EXPECT_GE(*plain(after, "Udp", "InDatagrams"), *plain(before, "Udp", "InDatagrams") + kCount);
    const auto loAfter = kernel.readByteCounters(u"lo"_s);
    ASSERT_TRUE(loAfter);
    // Interface byte counts also include headers, so the payload total is only a minimum.
    EXPECT_GE(loAfter->sent, loBefore->sent + kCount * kPayload);
    EXPECT_GE(loAfter->received, loBefore->received + kCount * kPayload);

    std::vector<NetStats::InterfaceCounters> devAfter;
    ASSERT_EQ(kernel.readInterfaces(devAfter), 0);
    // Picks the lo row by name, or returns an empty row when there is none.
    const auto lo = [](const std::vector<NetStats::InterfaceCounters>& rows) {
        for (const auto& r : rows)
            if (r.name == u"lo")
                return r;
        return NetStats::InterfaceCounters {};
    };
    EXPECT_GE(*lo(devAfter).txBytes, *lo(devBefore).txBytes + kCount * kPayload);
    EXPECT_GE(*lo(devAfter).rxPackets, *lo(devBefore).rxPackets + kCount);

    const auto info = kernel.readInterfaceInfo(u"lo"_s);
    EXPECT_EQ(info.type, NetStats::kArpLoopback);
    EXPECT_GE(info.mtu.value_or(0), 1280);
    EXPECT_TRUE(info.flags && (*info.flags & 0x1));
}

} // namespace
