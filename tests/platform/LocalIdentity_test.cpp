#include "platform/LocalIdentity.h"
#include "tests/support/TestPaths.h"

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString fixture(const char* name)
{
    return TestFixturesDir() + QStringLiteral("/localidentity/") + QString::fromLatin1(name);
}

TEST(LocalIdentity, HostNameIsTheKernels)
{
    char buffer[256] = {};
    ASSERT_EQ(::gethostname(buffer, sizeof buffer - 1), 0);
    EXPECT_EQ(LocalIdentity::hostName(), QString::fromLocal8Bit(buffer));
    EXPECT_FALSE(LocalIdentity::hostName().isEmpty());
}

// The fixtures route by "lo", which every machine has with 127.0.0.1.
TEST(LocalIdentity, AddressOfTheDefaultRouteInterface)
{
    EXPECT_EQ(LocalIdentity::localAddress(fixture("lo")), u"127.0.0.1"_s);
    EXPECT_EQ(LocalIdentity::localAddress(fixture("none")), QString()); // no default route
    EXPECT_EQ(LocalIdentity::localAddress(fixture("ghost")), QString()); // interface not present
    EXPECT_EQ(LocalIdentity::localAddress(fixture("missing")), QString()); // no route file
    EXPECT_EQ(LocalIdentity::localAddress(fixture("metric")), u"127.0.0.1"_s);
}

TEST(LocalIdentity, DefaultRouteChoice)
{
    struct Case {
        const char* text;
        std::optional<QString> iface;
    };
    const char* header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    const Case cases[] = {
        { "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", u"eth0"_s },
        // Lowest metric wins; a route that is not up is ignored; first on a tie.
        { "a\t00000000\t01\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
          "b\t00000000\t01\t0002\t0\t0\t1\t00000000\t0\t0\t0\n"
          "c\t00000000\t01\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
          "d\t00000000\t01\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
            u"c"_s },
        // A host route or a narrower mask is not the default.
        { "e\t00000000\t01\t0003\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
          "f\t0000A8C0\t01\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
            std::nullopt },
        // Broken lines are skipped.
        { "short\t00000000\n"
          "g\tZZ\t01\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
          "h\t00000000\t01\t0003\t0\t0\tx\t00000000\t0\t0\t0\n",
            std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalIdentity::defaultRouteInterface(QByteArray(header) + c.text), c.iface) << c.text;
    EXPECT_EQ(LocalIdentity::defaultRouteInterface(QByteArray()), std::nullopt);
}

TEST(LocalIdentity, InterfaceAddress)
{
    EXPECT_EQ(LocalIdentity::interfaceAddress(u"lo"_s), u"127.0.0.1"_s);
    EXPECT_EQ(LocalIdentity::interfaceAddress(u"qrvnosuch0"_s), QString());
}

} // namespace

TEST(LocalIdentity, InterfaceOfAnAddressAndItsHardwareAddress)
{
    EXPECT_EQ(LocalIdentity::interfaceHoldingAddress(u"127.0.0.1"_s), u"lo"_s);
    EXPECT_EQ(LocalIdentity::interfaceHoldingAddress(u"192.0.2.250"_s), QString());
    EXPECT_EQ(LocalIdentity::interfaceHoldingAddress(u"not an address"_s), QString());
    // The loopback interface has a six-byte hardware address of zeros.
    EXPECT_EQ(LocalIdentity::hardwareAddress(u"lo"_s), u"00-00-00-00-00-00"_s);
    EXPECT_EQ(LocalIdentity::hardwareAddress(u"qrvnosuch0"_s), QString());
    EXPECT_EQ(LocalIdentity::hardwareAddress(QString()), QString());
}
