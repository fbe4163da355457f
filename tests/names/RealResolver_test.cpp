// The system resolver for real: /etc/hosts, and a DNS server (dnsmasq) answering PTR queries on
// 127.0.0.1 inside a private network, mount and process namespace of the test, whose
// /etc/resolv.conf points at it. No traffic leaves the namespace's loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "names/LookupCache.h"
#include "tests/names/FakeResolver.h"
#include "tests/support/PrivateNetwork.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char kChildVar[] = "QRV_DNS_NAMESPACE_CHILD";

// Runs inside the namespace: $1 test program.
const QString kResolverScript = uR"(
dnsmasq --keep-in-foreground --port=53 --listen-address=127.0.0.1 --bind-interfaces --no-resolv \
     --no-hosts --pid-file= --user=root --group= \
     --ptr-record=5.0.66.10.in-addr.arpa,alpha.test.example \
     --ptr-record=7.0.66.10.in-addr.arpa,beta.test.example &
i=0
until getent hosts 10.66.0.5 >/dev/null; do
    i=$((i + 1)); [ $i -gt 50 ] && exit 77; sleep 0.1
done
exec "$1" --gtest_filter='RealResolverInNamespace.*'
)"_s;

TEST(RealResolver, LoopbackNameComesFromTheHostsFile)
{
    EXPECT_TRUE(systemReverseLookup(u"127.0.0.1"_s).startsWith(u"localhost"_s));
}

TEST(RealResolver, ReverseLookupsThroughADnsServerInAPrivateNamespace)
{
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "already inside the namespace";
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--mount"_s, u"--map-root-user"_s, u"--pid"_s, u"--fork"_s };
    child.tools = { u"dnsmasq"_s };
    child.files = {
        { u"/etc/resolv.conf"_s, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n" },
        // Names as the resolver may hand them over: UTF-8, Latin-1 bytes, and a right-to-left override.
        { u"/etc/hosts"_s,
            "127.0.0.1 localhost\n"
            "10.66.1.1 b\xC3\xBC"
            "cher.test.example\n"
            "10.66.1.2 gr\xFC\xDF"
            "e.test.example\n"
            "10.66.1.3 moc.\xE2\x80\xAE"
            "evil.test.example\n" },
    };
    child.environment = { { QString::fromLatin1(kChildVar), u"1"_s } };
    child.script = kResolverScript;
    child.arguments = { QCoreApplication::applicationFilePath() };
    PrivateNetwork::expectChildTestsPass(child, 3);
}

TEST(RealResolverInNamespace, PtrRecordsAndFailures)
{
    if (!qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "runs inside the namespace set up by "
                        "RealResolver.ReverseLookupsThroughADnsServerInAPrivateNamespace";
    EXPECT_EQ(systemReverseLookup(u"10.66.0.5"_s), u"alpha.test.example"_s);
    // No PTR record, or a name that does not resolve: no name at all (never the dotted address,
    // nor the resolver's all-ones "no address").
    EXPECT_EQ(systemReverseLookup(u"10.66.0.6"_s), QString());
    EXPECT_EQ(systemReverseLookup(u"not-a-host"_s), QString());
}

// The resolver's bytes are UTF-8 (Latin-1 only when they are not); the cache removes what would
// reorder the text.
TEST(RealResolverInNamespace, NamesAreDecodedAsUtf8)
{
    if (!qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "runs inside the namespace set up by "
                        "RealResolver.ReverseLookupsThroughADnsServerInAPrivateNamespace";
    EXPECT_EQ(systemReverseLookup(u"10.66.1.1"_s), u"b\u00fccher.test.example"_s);
    EXPECT_EQ(systemReverseLookup(u"10.66.1.2"_s), u"gr\u00fc\u00dfe.test.example"_s);
    NameCache cache;
    cache.ResolveHostName(u"10.66.1.3"_s);
    ASSERT_TRUE(pumpUntil([&] { return cache.pendingLookups() == 0; }, 30000));
    EXPECT_EQ(cache.ResolveHostName(u"10.66.1.3"_s), u"moc.evil.test.example"_s);
}

TEST(RealResolverInNamespace, CacheResolvesThroughTheServer)
{
    if (!qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "runs inside the namespace set up by "
                        "RealResolver.ReverseLookupsThroughADnsServerInAPrivateNamespace";
    NameCache cache;
    EXPECT_EQ(cache.ResolveHostName(u"10.66.0.7"_s), u"10.66.0.7"_s);
    EXPECT_EQ(cache.ResolveHostName(u"10.66.0.8"_s), u"10.66.0.8"_s);
    EXPECT_EQ(cache.ResolveHostName(u"not-a-host"_s), u"not-a-host"_s);
    ASSERT_TRUE(pumpUntil([&] { return cache.pendingLookups() == 0; }, 30000));
    EXPECT_EQ(cache.ResolveHostName(u"10.66.0.7"_s), u"beta.test.example"_s);
    // What found no name shows as itself and is no line of the cache.
    EXPECT_EQ(cache.ResolveHostName(u"10.66.0.8"_s), u"10.66.0.8"_s);
    EXPECT_EQ(cache.ResolveHostName(u"not-a-host"_s), u"not-a-host"_s);
    EXPECT_EQ(cache.lines(), QStringList { u"10.66.0.7=beta.test.example"_s });
}

} // namespace
