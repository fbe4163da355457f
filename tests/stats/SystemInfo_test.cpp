// The system information text: its labels and padding, the connection counters from a statistics
// reading, and the workgroup and MAC address the local NetBIOS lookup kept.
#include <gtest/gtest.h>

#include <QLocale>

#include "framework/Product.h"
#include "stats/SystemInfo.h"
#include "tests/stats/StatsFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Every fact gets a distinct value so each line of the text can be matched. 65 seconds shows as "1
// min 5 sec", and 3 * 86400 + 7 = 259207 seconds as "3 days 0 hrs 0 min 7 sec", zero units
// included. The workgroup keeps its trailing blanks and suffix as given.
SystemInfoFacts sample()
{
    SystemInfoFacts f;
    f.programUptimeSeconds = 65;
    f.systemUptimeSeconds = 3 * 86400 + 7;
    f.userName = u"alice"_s;
    f.netBIOS = SystemInfoFacts::NetBIOS { u"WORKGROUP      <00>  "_s, u"00-1A-2B-3C-4D-5E"_s };
    f.adapter = u"eth0"_s;
    f.localIP = u"10.0.0.5"_s;
    f.localHostname = u"myhost.example"_s;
    f.computerName = u"myhost"_s;
    f.establishedConnections = u"12"_s;
    f.tcpActiveOpens = u"1,234"_s;
    f.tcpCumulativeConnections = u"7"_s;
    f.udpAddresses = u"5"_s;
    f.machine = { u"Linux 6.1.0 x86_64"_s, u"Debian GNU/Linux 12 (bookworm)"_s, u"Some CPU (8 processors)"_s,
        u"15,872 MB"_s };
    return f;
}

} // namespace

TEST(SystemInfo, LinesPadTheLabelTo31Characters)
{
    // Each label is padded to 31 characters and followed by ": ". "TCP Cumulative # of
    // connections" is exactly 31 characters, so it gets no padding. Empty strings are the blank
    // lines between groups. The build line is computed from Product, so the test does not depend
    // on when it was built.
    const QStringList expected {
        u"Quorvel Professional Version   : 5.2"_s,
        u"Built on                       : "_s + Product::dateText(Product::buildDate()),
        u"QRV Uptime                     : 1 min 5 sec"_s,
        u"System Uptime                  : 3 days 0 hrs 0 min 7 sec"_s,
        QString(),
        u"Username                       : alice"_s,
        u"Workgroup                      : WORKGROUP      <00>  "_s,
        u"Network Adapter                : eth0"_s,
        u"MAC Address                    : 00-1A-2B-3C-4D-5E"_s,
        u"Local IP                       : 10.0.0.5"_s,
        u"Local Hostname                 : myhost.example"_s,
        u"Computer Name                  : myhost"_s,
        u"Established connections        : 12"_s,
        u"TCP Active Opens               : 1,234"_s,
        u"TCP Cumulative # of connections: 7"_s,
        u"UDP Number of Addresses        : 5"_s,
        QString(),
        u"Kernel                         : Linux 6.1.0 x86_64"_s,
        u"Distribution                   : Debian GNU/Linux 12 (bookworm)"_s,
        u"Processor                      : Some CPU (8 processors)"_s,
        u"Memory                         : 15,872 MB"_s,
    };
    EXPECT_EQ(GetSystemInfoText(sample()), expected);
}

TEST(SystemInfo, CountersComeFromTheStatisticsReading)
{
    // A United States English locale groups numbers with commas in both the page values and the
    // counters. It is set back to C at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const StatsFixture::Source source(StatsFixture::tree(u"new"_s));
    StatsPages::Snapshot snapshot;
    StatsPages::read(source, StatsPages::kNeedProtocols | StatsPages::kNeedSockets, {}, snapshot);
    QStringList tcp;
    QStringList udp;
    // The UDP and TCP pages built from the same reading are the reference. SetConnectionCounters
    // must copy TCP rows 5, 9 and 15 and UDP row 5.
    ASSERT_TRUE(StatsPages::values(StatsPages::kTcpPage, snapshot, {}, tcp));
    ASSERT_TRUE(StatsPages::values(StatsPages::kUdpPage, snapshot, {}, udp));
    SystemInfoFacts facts;
    SetConnectionCounters(facts, snapshot);
    EXPECT_EQ(facts.tcpActiveOpens, tcp.at(5));
    EXPECT_EQ(facts.establishedConnections, tcp.at(9));
    EXPECT_EQ(facts.tcpCumulativeConnections, tcp.at(15));
    EXPECT_EQ(facts.udpAddresses, udp.at(5));
    // Keeps the comparisons from passing with both sides empty.
    EXPECT_FALSE(facts.tcpActiveOpens.isEmpty());

    SystemInfoFacts unread;
    // An empty snapshot leaves the counters empty instead of filling in zeros.
    SetConnectionCounters(unread, StatsPages::Snapshot());
    EXPECT_TRUE(unread.establishedConnections.isEmpty());
    QLocale::setDefault(QLocale::c());
}

// The workgroup and MAC address are those the local lookup kept: when nothing answered on UDP
// port 137 (the usual case on Linux), the MAC address is the adapter's own, never read again from
// the text that holds none.
TEST(SystemInfo, WorkgroupAndMacAreThoseTheLocalLookupKept)
{
    SystemInfoFacts facts;
    // Returns the text after column 33 (a 31-character label plus ": ") of the first line that
    // starts with the label, or an empty string if no line does.
    const auto valueOf = [&](const QString& label) {
        for (const QString& l : GetSystemInfoText(facts))
            if (l.startsWith(label))
                return l.mid(33);
        return QString();
    };
    // Before the lookup of the local address has answered.
    EXPECT_EQ(valueOf(u"Workgroup"_s), u"UNKNOWN"_s);
    EXPECT_EQ(valueOf(u"MAC Address"_s), u"UNKNOWN"_s);
    facts.netBIOS = SystemInfoFacts::NetBIOS { u"WORKGROUP      <00>  "_s, u"00-1A-2B-3C-4D-5E"_s };
    EXPECT_EQ(valueOf(u"Workgroup"_s), u"WORKGROUP      <00>  "_s);
    EXPECT_EQ(valueOf(u"MAC Address"_s), u"00-1A-2B-3C-4D-5E"_s);
    facts.netBIOS = SystemInfoFacts::NetBIOS { u"???"_s, u"52-54-00-12-34-56"_s };
    EXPECT_EQ(valueOf(u"Workgroup"_s), u"???"_s);
    EXPECT_EQ(valueOf(u"MAC Address"_s), u"52-54-00-12-34-56"_s);
}
