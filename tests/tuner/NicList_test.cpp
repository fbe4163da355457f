// The adapter list and the MTU routines against a fake interface table and a fixture conf tree;
// the netlink link parser against a recorded dump.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/TestPaths.h"
#include "tests/tuner/FakeLinkTable.h"
#include "tests/tuner/SysctlFixture.h"
#include "tuner/NicList.h"

namespace {

// Each test gets its own temporary tree and fake table. The members are built in order, so sysctl
// and links exist before nics takes them, and the lambda adds each line TNicList traces to
// `trace`.
struct NicFixture {
    SysctlFixture sysctl;
    FakeLinkTable links;
    QStringList trace;
    TNicList nics { links, SysctlTree(sysctl.root()), [this](const QString& l) { trace << l; } };
};

} // namespace

TEST(NicList, ListsIpv4AdaptersWithLoopbackLast)
{
    NicFixture f;
    // The indices differ from the listing order: lo has index 1 yet is listed last.
    f.links.add(1, QStringLiteral("lo"), 65536, true);
    f.links.add(2, QStringLiteral("eth0"), 1500);
    f.links.add(3, QStringLiteral("can0"), 16); // no IPv4
    f.links.add(4, QStringLiteral("br.10"), 1500); // a dot in the name
    f.sysctl.addConf(QStringLiteral("lo"));
    f.sysctl.addConf(QStringLiteral("eth0"));
    f.sysctl.addConf(QStringLiteral("br.10"));
    // Only cards with a conf directory are named. can0 stays in cards() but not in the result, and
    // the order is eth0, br.10, then lo.
    const QStringList listed = f.nics.FindNICS_Linux();
    EXPECT_EQ(
        listed, (QStringList { QStringLiteral("eth0"), QStringLiteral("br.10"), QStringLiteral("lo") }));
    ASSERT_EQ(f.nics.cards().size(), 4u);
    // cards() keeps all four, again with loopback moved to the end.
    EXPECT_EQ(f.nics.cards().back().Name, QStringLiteral("lo"));
    const TNetworkCard* can = f.nics.find(QStringLiteral("can0"));
    ASSERT_NE(can, nullptr);
    EXPECT_FALSE(can->Listed);
    const QString trace = f.trace.join(u'\n');
    EXPECT_TRUE(trace.startsWith(QStringLiteral("FindNICS_Linux;")));
    // The trace gives the ifindex as the MTU key and marks cards left out of the list.
    EXPECT_TRUE(trace.contains(QStringLiteral("DeviceDesc : can0\nMTU key    : ifindex 3\nNOT LISTED!")));
    EXPECT_TRUE(trace.contains(QStringLiteral("*** NIC 0***\nDeviceDesc : eth0")));
}

TEST(NicList, EmptyOrFailedListGivesNoAdapters)
{
    NicFixture f;
    // A failing list gives the same empty result as an empty table; only the trace records the
    // failure.
    f.links.listError = EACCES;
    EXPECT_TRUE(f.nics.FindNICS_Linux().isEmpty());
    EXPECT_TRUE(f.trace.join(u'\n').contains(QStringLiteral("interface list:")));
}

TEST(NicList, GetMtu)
{
    NicFixture f;
    f.links.add(2, QStringLiteral("eth0"), 1492);
    f.links.add(3, QStringLiteral("tun0"), std::nullopt);
    f.sysctl.addConf(QStringLiteral("eth0"));
    f.sysctl.addConf(QStringLiteral("tun0"));
    f.nics.FindNICS_Linux();
    EXPECT_EQ(f.nics.GetMTU(QStringLiteral("eth0")), std::optional<QString>(QStringLiteral("1492")));
    // A link that reports no MTU reads as 1500.
    EXPECT_EQ(f.nics.GetMTU(QStringLiteral("tun0")), std::optional<QString>(QStringLiteral("1500")));
    // A card missing by name does nothing: the caller's MTU stays.
    EXPECT_EQ(f.nics.GetMTU(QStringLiteral("ETH0")), std::nullopt);
    EXPECT_TRUE(f.trace.join(u'\n').contains(QStringLiteral("GetMTU('eth0');")));
}

TEST(NicList, SetMtuChecksLimitsBeforeTheKernel)
{
    NicFixture f;
    f.links.add(7, QStringLiteral("eth0"), 1500);
    f.sysctl.addConf(QStringLiteral("eth0"));
    f.nics.FindNICS_Linux();
    // mtuWrites is cleared before each case, so its size after SetMTU shows whether the fake was
    // reached at all.
    struct Case {
        qint64 mtu;
        bool ok;
    };
    const Case cases[]
        = { { 67, false }, { 68, true }, { 9000, true }, { 9001, false }, { 0, false }, { 1400, true } };
    for (const Case& c : cases) {
        f.links.mtuWrites.clear();
        const QString problem = f.nics.SetMTU(QStringLiteral("eth0"), c.mtu);
        EXPECT_EQ(problem.isEmpty(), c.ok) << c.mtu << " " << problem.toStdString();
        EXPECT_EQ(f.links.mtuWrites.size(), c.ok ? 1u : 0u) << c.mtu;
        if (c.ok)
            EXPECT_EQ(f.links.mtuWrites[0], std::make_pair(7, int(c.mtu)));
        else
            EXPECT_TRUE(problem.contains(QStringLiteral("68..9000"))) << problem.toStdString();
    }
    // An unknown card name is refused with a message.
    EXPECT_FALSE(f.nics.SetMTU(QStringLiteral("eth9"), 1400).isEmpty());
    // With setError the fake refuses after the limit checks pass, and SetMTU passes on strerror's
    // text for EPERM.
    f.links.setError = EPERM;
    const QString refused = f.nics.SetMTU(QStringLiteral("eth0"), 1300);
    EXPECT_TRUE(refused.contains(QStringLiteral("Operation not permitted"))) << refused.toStdString();
}

TEST(NetLinksParse, RecordedDump)
{
    QFile f(TestFixturesDir() + QStringLiteral("/netlink/links_veth.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray dump = f.readAll();
    int error = -1;
    // 7 is the sequence number the dump was recorded under. error starts at -1, so a parse that
    // never sets it fails the check.
    const auto links = NetLinks::parseDump(dump.constData(), size_t(dump.size()), 7, &error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].name, QStringLiteral("lo"));
    EXPECT_TRUE(links[0].loopback);
    EXPECT_EQ(links[0].mtu, 65536);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(links[i].name.startsWith(QStringLiteral("kst")));
        EXPECT_FALSE(links[i].loopback);
        EXPECT_EQ(links[i].mtu, 1500);
        EXPECT_EQ(links[i].minMtu, 68);
        // These limits come from the dump itself, unlike the fake table's fixed 9000.
        EXPECT_EQ(links[i].maxMtu, 65535);
    }
    // Cut anywhere, the dump is refused or parsed partly, never read past its end.
    for (qsizetype cut = 0; cut < dump.size(); cut += 7) {
        const QByteArray part = dump.left(cut);
        NetLinks::parseDump(part.constData(), size_t(part.size()), 7);
    }
    // Another sequence number is not ours.
    EXPECT_TRUE(NetLinks::parseDump(dump.constData(), size_t(dump.size()), 8).empty());
}

TEST(NetLinksParse, ShortOrNamelessPayloads)
{
    // Sixty-four zero bytes are longer than an ifinfomsg but hold no attribute.
    const char zero[64] = {};
    EXPECT_EQ(NetLinks::parseLink(zero, 8), std::nullopt); // shorter than ifinfomsg
    EXPECT_EQ(NetLinks::parseLink(zero, sizeof zero), std::nullopt); // no name attribute
}
