// The system resolver for real: /etc/hosts, and a DNS server (dnsmasq) answering PTR queries on
// 127.0.0.1 inside a private network, mount and process namespace of the test, whose
// /etc/resolv.conf points at it. No traffic leaves the namespace's loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "names/LookupCache.h"
#include "tests/names/FakeResolver.h"
#include "tests/support/FindTool.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char kChildVar[] = "QRV_DNS_NAMESPACE_CHILD";
constexpr int kSetupRefused = 77;

// Runs inside the namespace: $1 test program, $2 resolv.conf to mount, $3 dnsmasq, $4 hosts file
// to mount.
const QString kScript = uR"(
ip link set lo up || exit 77
mount --bind "$2" /etc/resolv.conf || exit 77
mount --bind "$4" /etc/hosts || exit 77
"$3" --keep-in-foreground --port=53 --listen-address=127.0.0.1 --bind-interfaces --no-resolv \
     --no-hosts --pid-file= --user=root --group= \
     --ptr-record=5.0.66.10.in-addr.arpa,alpha.test.example \
     --ptr-record=7.0.66.10.in-addr.arpa,beta.test.example &
i=0
until getent hosts 10.66.0.5 >/dev/null; do
    i=$((i + 1)); [ $i -gt 50 ] && exit 77; sleep 0.1
done
exec "$1" --gtest_filter='RealResolverInNamespace.*'
)"_s;

using TestTools::findTool;

TEST(RealResolver, LoopbackNameComesFromTheHostsFile)
{
    EXPECT_TRUE(systemReverseLookup(u"127.0.0.1"_s).startsWith(u"localhost"_s));
}

TEST(RealResolver, ReverseLookupsThroughADnsServerInAPrivateNamespace)
{
    if (qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "already inside the namespace";
    const QString unshare = findTool(u"unshare"_s);
    const QString dnsmasq = findTool(u"dnsmasq"_s);
    if (unshare.isEmpty() || dnsmasq.isEmpty() || findTool(u"ip"_s).isEmpty())
        GTEST_SKIP() << "needs unshare, ip and dnsmasq (Debian util-linux, iproute2, dnsmasq-base)";
    const QStringList nsArgs { u"--net"_s, u"--mount"_s, u"--map-root-user"_s, u"--pid"_s, u"--fork"_s };
    if (QProcess::execute(unshare, nsArgs + QStringList { u"true"_s }) != 0)
        GTEST_SKIP() << "private namespaces are not permitted here (unshare refused)";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resolv = dir.filePath(u"resolv.conf"_s);
    QFile f(resolv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    f.close();
    // Names as the resolver may hand them over: UTF-8, Latin-1 bytes, and a right-to-left override.
    const QString hosts = dir.filePath(u"hosts"_s);
    QFile h(hosts);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write("127.0.0.1 localhost\n"
            "10.66.1.1 b\xC3\xBC"
            "cher.test.example\n"
            "10.66.1.2 gr\xFC\xDF"
            "e.test.example\n"
            "10.66.1.3 moc.\xE2\x80\xAE"
            "evil.test.example\n");
    h.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVar), u"1"_s);
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare,
        nsArgs
            + QStringList { u"sh"_s, u"-c"_s, kScript, u"sh"_s, QCoreApplication::applicationFilePath(),
                resolv, dnsmasq, hosts });
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitCode() == kSetupRefused)
        GTEST_SKIP() << "could not set up the private DNS server: " << qPrintable(output);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 3 tests."_s)) << qPrintable(output);
}

TEST(RealResolverInNamespace, PtrRecordsAndFailures)
{
    if (!qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "runs inside the namespace set up by "
                        "RealResolver.ReverseLookupsThroughADnsServerInAPrivateNamespace";
    EXPECT_EQ(systemReverseLookup(u"10.66.0.5"_s), u"alpha.test.example"_s);
    // No PTR record: the dotted address itself.
    EXPECT_EQ(systemReverseLookup(u"10.66.0.6"_s), u"10.66.0.6"_s);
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
    ASSERT_TRUE(pumpUntil([&] { return cache.pendingLookups() == 0; }, 30000));
    EXPECT_EQ(cache.ResolveHostName(u"10.66.0.7"_s), u"beta.test.example"_s);
    EXPECT_EQ(cache.lines(), (QStringList { u"10.66.0.7=beta.test.example"_s, u"10.66.0.8=10.66.0.8"_s }));
}

} // namespace
