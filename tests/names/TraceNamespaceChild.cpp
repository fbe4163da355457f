// Runs inside the private network namespaces that TraceEngine.RoutersInPrivateNamespaces sets up
// (tests/names/TraceEngine_test.cpp); not a test of its own. This namespace has 10.200.1.2 with its
// default route through router B (10.200.1.1), which forwards to router C (10.200.2.1 - 10.200.2.2),
// which reaches the host D (10.200.3.2). B answers "host unreachable" for 10.201.0.0/24 and
// silently drops 10.202.0.0/24. The resolver is 127.0.0.1, where nothing listens.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "names/TraceEngine.h"
#include "tests/names/TraceRecorder.h"
#include "tests/support/Unprivileged.h"

using namespace Qt::StringLiterals;

namespace {

const QString kFar = u"10.200.3.2"_s;

// The groups allowed unprivileged ICMP sockets in this namespace ("1 0": none).
void allowPingGroups(const QByteArray& range)
{
    QFile f(u"/proc/sys/net/ipv4/ping_group_range"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(f.errorString());
    ASSERT_EQ(f.write(range + '\n'), range.size() + 1);
}

bool realRoot()
{
    return qEnvironmentVariable("QRV_TRACE_REAL_ROOT") == u"1"_s;
}

class Routed : public ::testing::TestWithParam<IcmpSocket::Kind> {
protected:
    void SetUp() override
    {
        // The unprivileged socket for root's group, or none (the raw socket then serves).
        allowPingGroups(GetParam() == IcmpSocket::Kind::Ping ? "0 0" : "1 0");
    }
    const IcmpSocket::Kind kind = GetParam();
};

TEST_P(Routed, ThreeHopsThroughTwoRouters)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(kFar, 25);
    ASSERT_TRUE(r.waitForEnd());
    ASSERT_FALSE(r.failed) << qPrintable(*r.failed);
    EXPECT_EQ(engine.socketKind(), kind);
    EXPECT_EQ(r.finished, 3);
    EXPECT_EQ(r.addresses(), (QStringList { u"10.200.1.1"_s, u"10.200.2.2"_s, kFar }));
    // Each router's error starts at TTL 64 and loses one per router on the way back.
    EXPECT_EQ(r.statuses(), (QStringList { u"TTL=64"_s, u"TTL=63"_s, u"EchoReply"_s }));
    // The errors quote our 28-byte datagram behind their own 8 bytes.
    EXPECT_EQ(r.hops[0].bytes, u"36 bytes"_s);
    EXPECT_EQ(r.hops[1].bytes, u"36 bytes"_s);
    EXPECT_EQ(r.hops[2].bytes, u"8 bytes"_s);
    EXPECT_EQ(r.texts, (QStringList { u"Trace reply...1"_s, u"Trace reply...2"_s, u"Trace reply...3"_s }));
}

// Max Hops m probes at most m + 1 hops.
TEST_P(Routed, MaxHopsOneProbesTwoHops)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(kFar, 1);
    ASSERT_TRUE(r.waitForEnd());
    EXPECT_EQ(r.finished, 2);
    EXPECT_EQ(r.statuses(), (QStringList { u"TTL=64"_s, u"TTL=63"_s }));
}

// Hop 1 passes router B; hop 2 finds no host behind it.
TEST_P(Routed, UnreachableEndsAtOnceWithoutTimes)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(u"10.201.0.1"_s, 25);
    ASSERT_TRUE(r.waitForEnd());
    EXPECT_EQ(r.finished, 2);
    ASSERT_EQ(r.hops.size(), 2);
    EXPECT_EQ(r.hops[0].status, u"TTL=64"_s);
    EXPECT_EQ(r.hops[1].address, u"10.200.1.1"_s);
    EXPECT_EQ(r.hops[1].status, u"Destination network unreachable"_s);
    EXPECT_TRUE(r.hops[1].rtt.isEmpty());
    EXPECT_TRUE(r.hops[1].bytes.isEmpty());
}

TEST_P(Routed, SilenceEndsTheTraceAfterTheTimeOut)
{
    TraceEngine engine;
    engine.setProbeTimeoutMs(300);
    TraceRecorder r(engine);
    engine.start(u"10.202.0.1"_s, 25);
    ASSERT_TRUE(r.waitForEnd());
    EXPECT_EQ(r.finished, 1);
    ASSERT_EQ(r.hops.size(), 1);
    EXPECT_EQ(r.hops[0].status, u"Timed out."_s);
    EXPECT_TRUE(r.hops[0].address.isEmpty());
}

// A probe the kernel refuses to send (to the subnet's broadcast address, without the broadcast
// option) is an error row; the trace goes on to hop Max Hops + 1.
TEST_P(Routed, RefusedSendsAreErrorRows)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(u"10.200.1.255"_s, 2);
    ASSERT_TRUE(r.waitForEnd());
    EXPECT_EQ(r.finished, 3);
    EXPECT_EQ(r.statuses(), (QStringList { u"Unknown error."_s, u"Unknown error."_s, u"Unknown error."_s }));
    EXPECT_EQ(r.addresses(), (QStringList { QString(), QString(), QString() }));
}

// Stop while the second probe is out: its answer still comes, and the trace ends there.
TEST_P(Routed, StopMidTrace)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    const QMetaObject::Connection stopper
        = QObject::connect(&engine, &TraceEngine::hopStarted, &engine, [&engine](int hop) {
              if (hop == 2)
                  engine.stop();
          });
    engine.start(kFar, 25);
    ASSERT_TRUE(r.waitForEnd());
    EXPECT_EQ(r.finished, 2);
    EXPECT_EQ(r.statuses(), (QStringList { u"TTL=64"_s, u"TTL=63"_s }));

    // The next trace runs in full.
    QObject::disconnect(stopper);
    TraceRecorder again(engine);
    engine.start(kFar, 25);
    ASSERT_TRUE(again.waitForEnd());
    EXPECT_EQ(again.finished, 3);
}

// Abort (the window closing) does not wait for a silent hop's time-out.
TEST_P(Routed, AbortDoesNotWaitForTheTimeOut)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    QObject::connect(&engine, &TraceEngine::hopStarted, &engine,
        [&engine] { QTimer::singleShot(50, &engine, [&engine] { engine.abort(); }); });
    QElapsedTimer clock;
    clock.start();
    engine.start(u"10.202.0.1"_s, 25);
    ASSERT_TRUE(r.waitForEnd());
    EXPECT_LT(clock.elapsed(), TraceEngine::kProbeTimeoutMs / 2);
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.statuses(), QStringList { u"Timed out."_s });
}

INSTANTIATE_TEST_SUITE_P(InNamespace, Routed,
    ::testing::Values(IcmpSocket::Kind::Ping, IcmpSocket::Kind::Raw),
    [](const ::testing::TestParamInfo<IcmpSocket::Kind>& info) {
        return std::string(info.param == IcmpSocket::Kind::Ping ? "PingSocket" : "RawSocket");
    });

// An ordinary user gets the unprivileged socket only where ping_group_range lets its group in;
// without it and without CAP_NET_RAW the trace ends with a text naming both.
TEST(InNamespace, WhatAnOrdinaryUserGets)
{
    if (!realRoot())
        GTEST_SKIP() << "needs real root to become an ordinary user";
    allowPingGroups("1 0");
    {
        AsUnprivilegedUser user;
        TraceEngine engine;
        TraceRecorder r(engine);
        engine.start(kFar, 25);
        ASSERT_TRUE(r.waitForEnd());
        ASSERT_TRUE(r.failed);
        EXPECT_TRUE(r.failed->contains(u"net.ipv4.ping_group_range"_s)) << qPrintable(*r.failed);
        EXPECT_TRUE(r.failed->contains(u"CAP_NET_RAW"_s)) << qPrintable(*r.failed);
        EXPECT_TRUE(r.hops.isEmpty());
        EXPECT_FALSE(r.finished);
    }
    allowPingGroups("65534 65534");
    {
        AsUnprivilegedUser user;
        TraceEngine engine;
        TraceRecorder r(engine);
        engine.start(kFar, 25);
        ASSERT_TRUE(r.waitForEnd());
        ASSERT_FALSE(r.failed) << qPrintable(*r.failed);
        EXPECT_EQ(engine.socketKind(), IcmpSocket::Kind::Ping);
        EXPECT_EQ(r.statuses(), (QStringList { u"TTL=64"_s, u"TTL=63"_s, u"EchoReply"_s }));
    }
}

TEST(InNamespace, UnknownHostEndsTheTraceWithItsName)
{
    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(u"no-such-host.invalid"_s, 25);
    ASSERT_TRUE(r.waitForEnd());
    ASSERT_TRUE(r.failed);
    EXPECT_TRUE(r.failed->startsWith(u"Cannot resolve no-such-host.invalid"_s)) << qPrintable(*r.failed);
    EXPECT_TRUE(r.hops.isEmpty());
}

// A resolver that never answers (a silent server on the namespace's 127.0.0.1:53): the address of
// an aborted trace, handed back late, never ends the trace that came after it.
TEST(InNamespace, LateAddressOfAnAbortedTraceIsDropped)
{
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in dns {};
    dns.sin_family = AF_INET;
    dns.sin_port = htons(53);
    dns.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&dns), sizeof dns), 0);

    TraceEngine engine;
    TraceRecorder r(engine);
    engine.start(u"first.example"_s, 25);
    engine.abort();
    EXPECT_EQ(r.finished, 0);
    r.finished.reset();
    engine.start(u"second.example"_s, 25);
    // The first look-up ends at once (cancelled) while the second still waits.
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(engine.running());
    EXPECT_FALSE(r.failed) << qPrintable(r.failed.value_or(QString()));
    engine.abort();
    EXPECT_EQ(r.finished, 0);
    EXPECT_FALSE(r.failed);
    ::close(silent);
}

} // namespace
