// The pages' texts built from fixture trees, the count form and the choice of adapter.
#include <gtest/gtest.h>

#include <QLocale>

#include "stats/StatsPages.h"
#include "tests/stats/StatsFixture.h"

using namespace Qt::StringLiterals;
using StatsPages::Page;

namespace {

// Each test runs under a US English default locale, so the expected texts can use commas to group
// digits (for example "6,000,000,000") whatever locale the machine has.
class StatsPagesTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Restores the C locale so that a locale a test switches to, as CountForm does with German,
    // does not carry into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Builds one page's texts from the named fixture tree, reading into a fresh snapshot each
    // time. It also checks that values() succeeds and gives exactly rowCount() entries, so
    // values[row] lines up with label(page, row).
    static QStringList pageOf(const QString& treeName, Page page, const QString& adapter = u"eth0"_s)
    {
        // The Source roots proc and sys in the fixture tree. It answers 5 for the IPv4 address
        // count and 2 for eth0's queue length, and has no queue length for any other adapter.
        const StatsFixture::Source source(StatsFixture::tree(treeName));
        StatsPages::Snapshot snapshot;
        // needsOf(page) picks what is read; a snapshot read without a page's needs is what makes
        // values() fail, as WhatCannotBeReadLeavesThePageAlone shows.
        StatsPages::read(source, StatsPages::needsOf(page), adapter, snapshot);
        QStringList values;
        // EXPECT, not ASSERT, since the helper returns a list. On a failure the list may be short,
        // and the caller's values.value(row) then yields an empty string instead of reading past
        // the end.
        EXPECT_TRUE(StatsPages::values(page, snapshot, adapter, values));
        EXPECT_EQ(values.size(), StatsPages::rowCount(page));
        return values;
    }
};

// One expected cell: a fixture tree ("new" or "old"), an adapter, a page, a row index, and that
// row's label and text, both as UTF-16 literals.
struct Row {
    const char* tree;
    const char* adapter;
    Page page;
    int row;
    const char16_t* label;
    const char16_t* value;
};

// Each entry rebuilds its page from scratch, so entries do not depend on one another. Rows left
// out of the table are not checked here, and row 0 is covered by GridShapesAndHeadings.
TEST_F(StatsPagesTest, EveryRowOfTheFixtures)
{
    // An empty label with an empty value is a blank row. A value of "n/a" is a field the tree or
    // Source does not give, such as docker0's queue length or the old tree's TCP row 15. Values
    // past 2^32 (6,000,000,000, or 4,294,967,297 segments) show that counters keep all 64 bits.
    const Row rows[] = {
        // Interface page: eth0 of the 6.x fixture, with counters past 2^32.
        { "new", "eth0", StatsPages::kInterfacePage, 1, u"Adapter Name", u"eth0 (uplink)" },
        { "new", "eth0", StatsPages::kInterfacePage, 2, u"", u"" },
        { "new", "eth0", StatsPages::kInterfacePage, 3, u"Bytes Received", u"6,000,000,000" },
        { "new", "eth0", StatsPages::kInterfacePage, 4, u"Unicast Packets Received", u"198,500" },
        { "new", "eth0", StatsPages::kInterfacePage, 5, u"Non-Unicast Packets Received", u"1,500" },
        { "new", "eth0", StatsPages::kInterfacePage, 6, u"Received Discards", u"4" },
        { "new", "eth0", StatsPages::kInterfacePage, 7, u"Received Errors", u"3" },
        { "new", "eth0", StatsPages::kInterfacePage, 8, u"Received Unknown Protocols", u"7" },
        { "new", "eth0", StatsPages::kInterfacePage, 11, u"Bytes Sent", u"4,294,967,296" },
        { "new", "eth0", StatsPages::kInterfacePage, 12, u"Unicast Packets Sent", u"150,000" },
        { "new", "eth0", StatsPages::kInterfacePage, 13, u"Non-Unicast Packets Sent", u"n/a" },
        { "new", "eth0", StatsPages::kInterfacePage, 14, u"Sent Discards", u"6" },
        { "new", "eth0", StatsPages::kInterfacePage, 15, u"Sent Errors", u"5" },
        { "new", "eth0", StatsPages::kInterfacePage, 16, u"Output Queue Length", u"2" },
        { "new", "eth0", StatsPages::kInterfacePage, 18, u"Type", u"Ethernet" },
        { "new", "eth0", StatsPages::kInterfacePage, 19, u"MTU", u"1500" },
        { "new", "eth0", StatsPages::kInterfacePage, 20, u"Speed", u"10000000000" },
        { "new", "eth0", StatsPages::kInterfacePage, 21, u"Admin Status", u"Up" },
        { "new", "eth0", StatsPages::kInterfacePage, 22, u"Oper Status", u"Operational" },
        { "new", "eth0", StatsPages::kInterfacePage, 23, u"", u"ETHERNET" },
        { "new", "eth0", StatsPages::kInterfacePage, 24, u"", u"" },
        // Speed "-1", down with IFF_UP (no carrier), no queue length known.
        { "new", "docker0", StatsPages::kInterfacePage, 1, u"Adapter Name", u"docker0" },
        { "new", "docker0", StatsPages::kInterfacePage, 16, u"Output Queue Length", u"n/a" },
        { "new", "docker0", StatsPages::kInterfacePage, 20, u"Speed", u"0" },
        { "new", "docker0", StatsPages::kInterfacePage, 22, u"Oper Status", u"Disconnected" },
        { "new", "docker0", StatsPages::kInterfacePage, 8, u"Received Unknown Protocols", u"n/a" },
        // An unreadable speed; lower layer down.
        { "new", "veth1a2b", StatsPages::kInterfacePage, 20, u"Speed", u"0" },
        { "new", "veth1a2b", StatsPages::kInterfacePage, 22, u"Oper Status", u"Disconnected" },
        // Loopback: operstate "unknown" while up, flags as sysfs prints them (never IFF_RUNNING).
        { "new", "lo", StatsPages::kInterfacePage, 18, u"Type", u"Loopback" },
        { "new", "lo", StatsPages::kInterfacePage, 22, u"Oper Status", u"Operational" },
        { "new", "lo", StatsPages::kInterfacePage, 23, u"", u"LOOPBACK" },
        { "new", "lo", StatsPages::kInterfacePage, 19, u"MTU", u"65536" },
        // An Ethernet interface that is down altogether.
        { "old", "ifb0", StatsPages::kInterfacePage, 21, u"Admin Status", u"Down" },
        { "old", "ifb0", StatsPages::kInterfacePage, 22, u"Oper Status", u"Non-Operational" },
        { "old", "eth0", StatsPages::kInterfacePage, 3, u"Bytes Received", u"63,149,679" },
        { "old", "eth0", StatsPages::kInterfacePage, 8, u"Received Unknown Protocols", u"n/a" },
        // IP page, fields in another order than this kernel's.
        { "new", "eth0", StatsPages::kIpPage, 1, u"IP forwarding enabled", u"Yes" },
        { "new", "eth0", StatsPages::kIpPage, 2, u"Default TTL", u"64" },
        { "new", "eth0", StatsPages::kIpPage, 3, u"Received datagrams", u"5,000,000,123" },
        { "new", "eth0", StatsPages::kIpPage, 4, u"Datagrams with header errors", u"2" },
        { "new", "eth0", StatsPages::kIpPage, 5, u"Datagrams with address errors", u"3" },
        { "new", "eth0", StatsPages::kIpPage, 6, u"Forwarded datagrams", u"4" },
        { "new", "eth0", StatsPages::kIpPage, 7, u"Unknown protocol datagrams", u"5" },
        { "new", "eth0", StatsPages::kIpPage, 8, u"Discarded datagrams", u"6" },
        { "new", "eth0", StatsPages::kIpPage, 9, u"Delivered datagrams", u"4,999,999,000" },
        { "new", "eth0", StatsPages::kIpPage, 10, u"Outgoing datagram requests", u"7,654,321" },
        { "new", "eth0", StatsPages::kIpPage, 11, u"Routing discards", u"n/a" },
        { "new", "eth0", StatsPages::kIpPage, 12, u"Discarded outgoing datagrams", u"8" },
        { "new", "eth0", StatsPages::kIpPage, 13, u"Discarded due to no route", u"9" },
        { "new", "eth0", StatsPages::kIpPage, 14, u"Reassemby timeout", u"30" },
        { "new", "eth0", StatsPages::kIpPage, 15, u"Reassembly required datagrams", u"11" },
        { "new", "eth0", StatsPages::kIpPage, 16, u"Successfully reassembled datagrams", u"12" },
        { "new", "eth0", StatsPages::kIpPage, 17, u"Failed reassembled datagrams", u"13" },
        { "new", "eth0", StatsPages::kIpPage, 18, u"Succesfully fragmented datagrams", u"14" },
        { "new", "eth0", StatsPages::kIpPage, 19, u"Failed fragmented datagrams", u"15" },
        { "new", "eth0", StatsPages::kIpPage, 20, u"Fragments created", u"16" },
        { "new", "eth0", StatsPages::kIpPage, 21, u"Number of interfaces", u"4" },
        { "new", "eth0", StatsPages::kIpPage, 22, u"Number of IP addresses", u"5" },
        { "new", "eth0", StatsPages::kIpPage, 23, u"Number of routes", u"3" },
        { "old", "eth0", StatsPages::kIpPage, 1, u"IP forwarding enabled", u"No" },
        { "old", "eth0", StatsPages::kIpPage, 23, u"Number of routes", u"0" },
        // ICMP page.
        { "new", "eth0", StatsPages::kIcmpPage, 1, u"--- Incoming Stats ---", u"" },
        { "new", "eth0", StatsPages::kIcmpPage, 3, u"Messages", u"1,234" },
        { "new", "eth0", StatsPages::kIcmpPage, 4, u"Errors", u"1" },
        { "new", "eth0", StatsPages::kIcmpPage, 5, u"Destination unreachable", u"101" },
        { "new", "eth0", StatsPages::kIcmpPage, 10, u"Echo requests", u"106" },
        { "new", "eth0", StatsPages::kIcmpPage, 15, u"Address-mask replies", u"111" },
        { "new", "eth0", StatsPages::kIcmpPage, 16, u"", u"" },
        { "new", "eth0", StatsPages::kIcmpPage, 17, u"--- Outgoing Stats ---", u"" },
        { "new", "eth0", StatsPages::kIcmpPage, 19, u"Messages", u"2,345" },
        { "new", "eth0", StatsPages::kIcmpPage, 21, u"Destination unreachable", u"201" },
        { "new", "eth0", StatsPages::kIcmpPage, 31, u"Address-mask replies", u"211" },
        { "old", "eth0", StatsPages::kIcmpPage, 3, u"Messages", u"1" },
        // TCP page: MaxConn is signed on Linux.
        { "new", "eth0", StatsPages::kTcpPage, 1, u"RTO algorithm", u"Other" },
        { "new", "eth0", StatsPages::kTcpPage, 2, u"Minimum retransmission time-out", u"200" },
        { "new", "eth0", StatsPages::kTcpPage, 3, u"Maximum retransmission time-out", u"120000" },
        { "new", "eth0", StatsPages::kTcpPage, 4, u"Maximum number of connections", u"-1" },
        { "new", "eth0", StatsPages::kTcpPage, 5, u"Active opens", u"359" },
        { "new", "eth0", StatsPages::kTcpPage, 6, u"Passive opens", u"346" },
        { "new", "eth0", StatsPages::kTcpPage, 7, u"Failed connection attempts", u"3" },
        { "new", "eth0", StatsPages::kTcpPage, 8, u"Reset established connections", u"232" },
        { "new", "eth0", StatsPages::kTcpPage, 9, u"Established connections", u"17" },
        { "new", "eth0", StatsPages::kTcpPage, 10, u"Received segments", u"4,294,967,297" },
        { "new", "eth0", StatsPages::kTcpPage, 11, u"Transmitted segments", u"3,968" },
        { "new", "eth0", StatsPages::kTcpPage, 12, u"Retransmitted segments", u"12" },
        { "new", "eth0", StatsPages::kTcpPage, 13, u"Received errors", u"0" },
        { "new", "eth0", StatsPages::kTcpPage, 14, u"Transmitted segments with reset flag", u"126" },
        { "new", "eth0", StatsPages::kTcpPage, 15, u"Cumulative number of connections", u"13" },
        { "old", "eth0", StatsPages::kTcpPage, 15, u"Cumulative number of connections", u"n/a" },
        // UDP page.
        { "new", "eth0", StatsPages::kUdpPage, 1, u"Received datagrams", u"220" },
        { "new", "eth0", StatsPages::kUdpPage, 2, u"Discarded due to invalid port", u"5" },
        { "new", "eth0", StatsPages::kUdpPage, 3, u"Erroneous datagrams", u"1" },
        { "new", "eth0", StatsPages::kUdpPage, 4, u"Transmitted datagrams", u"221" },
        { "new", "eth0", StatsPages::kUdpPage, 5, u"Number of entries in UDP listened table", u"3" },
        { "old", "eth0", StatsPages::kUdpPage, 4, u"Transmitted datagrams", u"8" },
        { "old", "eth0", StatsPages::kUdpPage, 5, u"Number of entries in UDP listened table", u"n/a" },
    };
    for (const Row& r : rows) {
        const QStringList values
            = pageOf(QString::fromLatin1(r.tree), r.page, QString::fromLatin1(r.adapter));
        // The message names tree, adapter, page number and row, so a failing entry can be found in
        // the table.
        EXPECT_EQ(StatsPages::label(r.page, r.row), QString::fromUtf16(r.label))
            << r.tree << " " << r.adapter << " page " << int(r.page) << " row " << r.row;
        // QStringList::value returns an empty string for an index past the end, so a short list
        // shows up as a mismatch rather than a crash.
        EXPECT_EQ(values.value(r.row), QString::fromUtf16(r.value))
            << r.tree << " " << r.adapter << " page " << int(r.page) << " row " << r.row;
    }
}

// The arrays are indexed by page number in the order Interface, IP, ICMP, TCP, UDP, which ties
// them to kPageCount being 5 and to that order. Row 0 of every page is the "Value" heading, so the
// Interface page's 25 rows are that heading plus rows 1 to 24.
TEST_F(StatsPagesTest, GridShapesAndHeadings)
{
    const int rows[] = { 25, 24, 32, 16, 6 };
    const char16_t* captions[]
        = { u"Interface Stats", u"IP Stats", u"ICMP Stats", u"TCP/IP Stats", u"UDP Stats" };
    for (int p = 0; p < StatsPages::kPageCount; ++p) {
        EXPECT_EQ(StatsPages::rowCount(Page(p)), rows[p]);
        EXPECT_EQ(StatsPages::caption(Page(p)), QString::fromUtf16(captions[p]));
        EXPECT_EQ(StatsPages::label(Page(p), 0), u"Value");
    }
    // These match rows checked in EveryRowOfTheFixtures. For example, IP row 23 is "Number of
    // routes", the last of its 24 rows, and UDP row 5 is the last of its 6 rows.
    EXPECT_EQ(StatsPages::checkRow(StatsPages::kInterfacePage), 15);
    EXPECT_EQ(StatsPages::checkRow(StatsPages::kIpPage), 23);
    EXPECT_EQ(StatsPages::checkRow(StatsPages::kIcmpPage), 15);
    EXPECT_EQ(StatsPages::checkRow(StatsPages::kTcpPage), 15);
    EXPECT_EQ(StatsPages::checkRow(StatsPages::kUdpPage), 5);
}

// Nothing exists under /nonexistent, so every page fails and the ICMP status text is empty. This
// holds even though the Source still gives fixed answers for the address count and eth0's queue
// length.
TEST_F(StatsPagesTest, WhatCannotBeReadLeavesThePageAlone)
{
    const StatsFixture::Source missing(u"/nonexistent"_s);
    StatsPages::Snapshot snapshot;
    // All three needs are asked for at once, so each page's failure comes from the missing files
    // and not from a need left out.
    StatsPages::read(missing,
        StatsPages::kNeedProtocols | StatsPages::kNeedInterfaces | StatsPages::kNeedAdapter, u"eth0"_s,
        snapshot);
    QStringList values;
    for (int p = 0; p < StatsPages::kPageCount; ++p)
        EXPECT_FALSE(StatsPages::values(Page(p), snapshot, u"eth0"_s, values)) << p;
    EXPECT_TRUE(StatsPages::icmpStatusText(snapshot).isEmpty());

    // An adapter that is no longer listed.
    const StatsFixture::Source source(StatsFixture::tree(u"new"_s));
    // The same snapshot is reused. This time the tree is real and has been read, but wg0 is not
    // among its adapters, so the Interface page still reports failure.
    StatsPages::read(source, StatsPages::needsOf(StatsPages::kInterfacePage), u"wg0"_s, snapshot);
    EXPECT_FALSE(StatsPages::values(StatsPages::kInterfacePage, snapshot, u"wg0"_s, values));
}

TEST_F(StatsPagesTest, IcmpStatusPanelText)
{
    const StatsFixture::Source source(StatsFixture::tree(u"new"_s));
    StatsPages::Snapshot snapshot;
    // Only the protocol counters are needed, and the adapter is empty. The in and out counts, 1234
    // and 2345, are the same as ICMP rows 3 and 19, but here they are printed without grouping
    // even under the US locale.
    StatsPages::read(source, StatsPages::kNeedProtocols, {}, snapshot);
    EXPECT_EQ(StatsPages::icmpStatusText(snapshot), u"In: 1234 / Out: 2345");
}

// FormatCount groups digits in threes using the default locale, right up to UINT64_MAX with no
// overflow.
TEST_F(StatsPagesTest, CountForm)
{
    const struct {
        quint64 value;
        const char16_t* text;
    } cases[] = { { 0, u"0" }, { 999, u"999" }, { 1000, u"1,000" }, { 123456, u"123,456" },
        { 1234567, u"1,234,567" }, { 4294967296ULL, u"4,294,967,296" },
        { UINT64_MAX, u"18,446,744,073,709,551,615" } };
    for (const auto& c : cases)
        EXPECT_EQ(StatsPages::FormatCount(c.value), QString::fromUtf16(c.text)) << c.value;
    // A Counter built with true as its second field prints with a leading minus, so {1500, true}
    // gives "-1,500". A value like this is how TCP's maximum connections shows as "-1".
    EXPECT_EQ(StatsPages::FormatCount(NetStats::Counter { 1500, true }), u"-1,500");
    // Switching the default mid-test shows that FormatCount follows the locale in force at each
    // call. German then groups with dots: 1234567 becomes "1.234.567".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(StatsPages::FormatCount(1234567), u"1.234.567");
}

// chooseAdapter returns an index into the list, or -1 for an empty list. A listed interface named
// by the default route wins whatever its type. A route naming an unlisted interface ("gone0")
// counts as no route.
TEST_F(StatsPagesTest, AdapterChoice)
{
    using C = StatsPages::AdapterCandidate;
    // Each candidate has a name, a type number that may be unknown (x0 has nullopt), and an up
    // flag. The cases' comments call type 1 Ethernet; the other numbers are only there to be
    // different from 1.
    const C lo { u"lo"_s, 772, true };
    const C ethUp { u"eth0"_s, 1, true };
    const C ethUp2 { u"eth1"_s, 1, true };
    const C ifbDown { u"ifb0"_s, 1, false };
    const C ifbDown2 { u"ifb1"_s, 1, false };
    const C tun { u"tun0"_s, 65534, true };
    const C unknown { u"x0"_s, std::nullopt, true };
    // Traced without a route. For lo, ifb0 (down), eth0 (up), ifb1 (down), the result is 2: eth0,
    // the only up one of type 1, beats the later ifb1. For lo, eth0, eth1, the result is 2, the
    // later of the two up ones. For lo, ifb0, ifb1, all down, the result is 2, the last of them.
    // For lo, tun0, x0, with none of type 1, the result is 0, the first.
    const struct {
        std::vector<C> list;
        std::optional<QString> route;
        int expected;
    } cases[] = {
        { {}, std::nullopt, -1 },
        { { lo, ethUp, ethUp2 }, u"eth0"_s, 1 }, // the default route's interface wins
        { { lo, ethUp, tun }, u"tun0"_s, 2 }, // whatever its type
        { { lo, ethUp, ethUp2 }, std::nullopt, 2 }, // two Ethernet adapters: the second listed
        { { lo, ifbDown, ethUp, ifbDown2 }, std::nullopt, 2 }, // this machine: not a down ifb device
        { { lo, ifbDown, ethUp, ifbDown2 }, u"gone0"_s, 2 }, // a route to an interface not listed
        { { lo, ifbDown, ifbDown2 }, std::nullopt, 2 }, // only down Ethernet: the last of them
        { { lo, tun, unknown }, std::nullopt, 0 }, // no Ethernet: the first
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(StatsPages::chooseAdapter(c.list, c.route), c.expected) << "case " << i++;
}

} // namespace
