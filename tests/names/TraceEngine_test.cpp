// The trace engine against the loopback interface (the paths through routers run in private
// network namespaces: TraceNamespaceChild.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <QRegularExpression>

#include "names/TraceEngine.h"
#include "tests/names/TraceRecorder.h"
#include "tests/support/PrivateNetwork.h"

using namespace Qt::StringLiterals;

namespace {

// Loopback answers at once: one hop, an echo reply of the 8 bytes we sent.
TEST(TraceEngine, LoopbackIsOneHop)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(u"127.0.0.1"_s, 25);
    EXPECT_TRUE(engine.running());
    ASSERT_TRUE(r.waitForEnd());
    if (r.failed) {
        // Only where the program has neither right; the text says which is missing.
        EXPECT_TRUE(r.failed->contains(u"ping_group_range"_s) && r.failed->contains(u"CAP_NET_RAW"_s))
            << qPrintable(*r.failed);
        GTEST_SKIP() << "no ICMP socket here: " << qPrintable(*r.failed);
    }
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.started, QList<int> { 1 });
    ASSERT_EQ(r.hops.size(), 1);
    EXPECT_EQ(r.hops[0].hop, 1);
    EXPECT_EQ(r.hops[0].address, u"127.0.0.1"_s);
    EXPECT_EQ(r.hops[0].status, u"EchoReply"_s);
    EXPECT_TRUE(QRegularExpression(u"^\\d+ ms$"_s).match(r.hops[0].rtt).hasMatch())
        << qPrintable(r.hops[0].rtt);
    EXPECT_EQ(r.hops[0].bytes, u"8 bytes"_s);
    EXPECT_EQ(r.texts, QStringList { u"Trace reply...1"_s });

    // The engine runs again after an end, and a name is resolved first (off the GUI thread).
    TraceRecorder again(engine);
    engine.start(u"localhost"_s, 0);
    ASSERT_TRUE(again.waitForEnd());
    EXPECT_EQ(again.finished, 1);
    EXPECT_EQ(again.statuses(), QStringList { u"EchoReply"_s });
}

// Stop while the name is resolved or the first probe is out: the trace ends after that probe.
TEST(TraceEngine, StopEndsAfterTheCurrentProbe)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(u"127.0.0.1"_s, 25);
    engine.stop();
    ASSERT_TRUE(r.waitForEnd());
    if (r.failed)
        GTEST_SKIP() << "no ICMP socket here: " << qPrintable(*r.failed);
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.statuses(), QStringList { u"EchoReply"_s });
}

// Abort while the name is still being resolved ends at once with no hop; what the resolver hands
// back later is dropped, and a new trace then runs in full.
TEST(TraceEngine, AbortBeforeTheFirstProbe)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(u"localhost"_s, 25);
    engine.abort();
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(r.finished, 0);
    EXPECT_TRUE(r.hops.isEmpty());

    TraceRecorder again(engine);
    engine.start(u"127.0.0.1"_s, 25);
    ASSERT_TRUE(again.waitForEnd());
    if (again.failed)
        GTEST_SKIP() << "no ICMP socket here: " << qPrintable(*again.failed);
    // The first trace's late address started no probe of its own.
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(again.finished, 1);
    EXPECT_EQ(again.started, QList<int> { 1 });
    EXPECT_EQ(again.statuses(), QStringList { u"EchoReply"_s });
    EXPECT_FALSE(engine.running());
}

// An engine destroyed while its resolver thread still works leaves that thread nothing to touch.
TEST(TraceEngine, DestroyedWhileResolving)
{
    {
        TraceEngine engine;
        engine.start(u"localhost"_s, 25);
    }
    TraceEngine other;
    TraceRecorder r(other);
    other.start(u"127.0.0.1"_s, 0);
    ASSERT_TRUE(r.waitForEnd());
}

} // namespace

namespace {

// The test's own network, run in the private network namespace A that `unshare` made: routers B
// and C and the host D are namespaces of their own, each held by a sleeping process, joined by
// veth pairs: A 10.200.1.2 - 10.200.1.1 B 10.200.2.1 - 10.200.2.2 C 10.200.3.1 - 10.200.3.2 D.
// B and C forward and send their ICMP errors at any rate. B drops 10.202.0.0/24 without a word,
// and sends 10.201.0.0/24 on its link to C, where no host answers its ARP request: after 100 ms it
// answers "host unreachable" (the kernel's unreachable routes would answer through a rate limit
// that drops the first error of each sender). $1 the child program.
const QString kChainScript = uR"sh(
set -u
ns() { pid=$1; shift; nsenter --target "$pid" --net -- "$@"; }
up() { ns "$1" ip link set lo up && ns "$1" ip link set "$2" up; }
unshare --net sleep 300 & B=$!
unshare --net sleep 300 & C=$!
unshare --net sleep 300 & D=$!
trap 'kill $B $C $D 2>/dev/null' EXIT
# Each sleeper must be in its namespace before its end of a pair moves there.
for p in $B $C $D; do
  for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    [ "$(readlink /proc/$p/ns/net)" != "$(readlink /proc/$$/ns/net)" ] && break
    sleep 0.05
  done
done
ip link add vA type veth peer name vB1 netns $B || exit 77
ns $B ip link add vB2 type veth peer name vC1 netns $C || exit 77
ns $C ip link add vC2 type veth peer name vD netns $D || exit 77
ip addr add 10.200.1.2/24 dev vA && ip link set vA up && ip route add default via 10.200.1.1 || exit 77
ns $B ip addr add 10.200.1.1/24 dev vB1 && ns $B ip addr add 10.200.2.1/24 dev vB2 || exit 77
up $B vB1 && up $B vB2 || exit 77
ns $B ip route add default via 10.200.2.2 || exit 77
ns $B ip route add 10.201.0.0/24 dev vB2 && ns $B ip route add blackhole 10.202.0.0/24 || exit 77
ns $B sh -c 'cd /proc/sys/net/ipv4/neigh/vB2 && echo 1 > mcast_solicit && echo 0 > app_solicit && echo 100 > retrans_time_ms' || exit 77
ns $C ip addr add 10.200.2.2/24 dev vC1 && ns $C ip addr add 10.200.3.1/24 dev vC2 || exit 77
up $C vC1 && up $C vC2 && ns $C ip route add default via 10.200.2.1 || exit 77
ns $D ip addr add 10.200.3.2/24 dev vD && up $D vD && ns $D ip route add default via 10.200.3.1 || exit 77
for p in $B $C; do
  ns $p sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward && echo 0 > /proc/sys/net/ipv4/icmp_ratelimit' || exit 77
done
"$1"
)sh"_s;

TEST(TraceEngine, RoutersInPrivateNamespaces)
{
    const bool realRoot = ::geteuid() == 0;
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--mount"_s };
    if (!realRoot)
        child.unshareOptions << u"--map-root-user"_s;
    child.tools = { u"nsenter"_s };
    child.files = { { u"/etc/resolv.conf"_s, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n" } };
    child.environment = { { u"QRV_TRACE_REAL_ROOT"_s, realRoot ? u"1"_s : u"0"_s } };
    child.script = kChainScript;
    child.arguments = { QStringLiteral(QRV_TRACE_CHILD) };
    PrivateNetwork::expectChildTestsPass(child, 17);
}

} // namespace
