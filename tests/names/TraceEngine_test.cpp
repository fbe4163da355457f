// The trace engine against the loopback interface (the paths through routers run in private
// network namespaces: TraceNamespaceChild.cpp).
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "names/TraceEngine.h"
#include "tests/names/TraceRecorder.h"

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
