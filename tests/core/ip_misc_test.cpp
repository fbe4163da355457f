/*
 * Tests IPv4 helpers that take the 32-bit network-order value inet_pton stores. IPToStr prints it
 * dotted. HostToIP trims blanks and parses dotted text or resolves a name, giving kInvalidAddress
 * on failure. IPToHost returns a name that resolves back, or the dotted text.
 */
#include "core/ip_misc.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
quint32 networkOrder(const char* dotted)
{
    in_addr address {};
    // On text that does not parse, EXPECT_EQ fails the test but still returns the zeroed address.
    EXPECT_EQ(inet_pton(AF_INET, dotted, &address), 1);
    return address.s_addr;
}
} // namespace

TEST(IpMisc, IPToStrReadsTheBytesInNetworkOrder)
{
    for (const char* dotted : { "0.0.0.0", "127.0.0.1", "10.1.2.3", "192.168.255.254", "255.255.255.255" })
        EXPECT_EQ(IPToStr(networkOrder(dotted)), QString::fromLatin1(dotted));
}

TEST(IpMisc, HostToIPOfDottedTextsAndFailures)
{
    EXPECT_EQ(HostToIP(u""_s), kInvalidAddress);
    EXPECT_EQ(HostToIP(u"   "_s), kInvalidAddress);
    EXPECT_EQ(HostToIP(u"10.1.2.3"_s), networkOrder("10.1.2.3"));
    EXPECT_EQ(HostToIP(u" 192.168.0.1 "_s), networkOrder("192.168.0.1"));
    EXPECT_EQ(HostToIP(u"localhost"_s), networkOrder("127.0.0.1"));
    // A name that cannot exist (the .invalid domain is reserved).
    EXPECT_EQ(HostToIP(u"no-such-host.invalid"_s), kInvalidAddress);
}

TEST(IpMisc, IPToHostGivesANameOrTheDottedText)
{
    const QString name = IPToHost(networkOrder("127.0.0.1"));
    ASSERT_FALSE(name.isEmpty());
    if (name != u"127.0.0.1"_s) {
        EXPECT_EQ(HostToIP(name), networkOrder("127.0.0.1")) << name.toStdString();
    }
}
