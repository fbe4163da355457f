/*
 * Checks how a process's effective capability set is read: the CapEff line parsed from status
 * text, the set fetched for this process agreeing with its own status file, and an unreadable proc
 * root giving no set.
 */
#include "platform/Capabilities.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

TEST(Capabilities, ParseCapEff)
{
    EXPECT_EQ(Capabilities::parseCapEff("Name:\tqrv5\nCapInh:\t0000000000000000\nCapPrm:\t00000000a80425fb\n"
                                        "CapEff:\t0000000000081004\nCapBnd:\t000001ffffffffff\n"),
        quint64(0x81004));
    EXPECT_EQ(Capabilities::parseCapEff("CapEff:\t000001ffffffffff\n"), quint64(0x1ffffffffffULL));
    // A missing CapEff line, hex that does not parse, an empty value and empty text each give no
    // result.
    EXPECT_EQ(Capabilities::parseCapEff("CapPrm:\t0000000000000001\n"), std::nullopt);
    EXPECT_EQ(Capabilities::parseCapEff("CapEff:\tzz\n"), std::nullopt);
    EXPECT_EQ(Capabilities::parseCapEff("CapEff:\n"), std::nullopt);
    EXPECT_EQ(Capabilities::parseCapEff(QByteArray()), std::nullopt);
}

// capget and the kernel's status file must agree on this process.
TEST(Capabilities, CapgetAgreesWithProcStatus)
{
    QFile status(u"/proc/self/status"_s);
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const auto fromStatus = Capabilities::parseCapEff(status.readAll());
    ASSERT_TRUE(fromStatus);
    EXPECT_EQ(Capabilities::effectiveSet(), fromStatus);
    // Each capability's enum value is its bit index in the effective set, so holds must match that
    // bit of the status value.
    for (const auto cap :
        { Capabilities::Cap::SysPtrace, Capabilities::Cap::DacReadSearch, Capabilities::Cap::NetAdmin })
        EXPECT_EQ(Capabilities::holds(cap), (*fromStatus >> int(cap)) & 1)
            << qPrintable(Capabilities::capName(cap));
}

TEST(Capabilities, FixtureProcRoot)
{
    EXPECT_EQ(Capabilities::effectiveSet(u"/nonexistent-proc"_s), std::nullopt);
    EXPECT_EQ(Capabilities::capName(Capabilities::Cap::NetAdmin), u"CAP_NET_ADMIN"_s);
}

} // namespace
