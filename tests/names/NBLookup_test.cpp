// The node-status query against responders of the test's own: on 127.0.0.1 (a free port), and on
// port 137 inside a private network namespace, where the start-up lookup of the local address is
// run for real (tests/names/NBLookupNamespaceChild.cpp).
#include "names/NBLookupThreadUnit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "names/NodeStatus.h"
#include "tests/names/FakeNbnsResponder.h"
#include "tests/names/FakeResolver.h"
#include "tests/names/NodeStatusReplies.h"
#include "tests/support/PrivateNetwork.h"

using namespace Qt::StringLiterals;

namespace {

NbtstatOptions quick(quint16 port)
{
    NbtstatOptions options;
    options.port = port;
    options.tries = 2;
    options.tryTimeoutMs = 200;
    return options;
}

// Answers with a workstation's table under the query's id.
QList<QByteArray> workstationAnswer(const QByteArray& query)
{
    NodeStatusReplies::Builder b = NodeStatusReplies::workstation();
    b.id = FakeNbnsResponder::idOf(query);
    return { b.bytes() };
}

QString workstationText(const QString& localAddress)
{
    NodeStatusReplies::Builder b = NodeStatusReplies::workstation();
    return NodeStatus::formatTable(localAddress, *NodeStatus::parseReply(b.bytes(), b.id));
}

TEST(NBLookup, AnswerGivesTheNameTable)
{
    FakeNbnsResponder responder(&workstationAnswer);
    ASSERT_TRUE(responder.bound());
    for (const QString& target : { u"127.0.0.1"_s, u" 127.0.0.1 "_s, u"localhost"_s }) {
        SCOPED_TRACE(qPrintable(target));
        EXPECT_EQ(RunNbtstat(target, quick(responder.port())), workstationText(u"127.0.0.1"_s));
    }
    // The request: the node-status question for "*" under a fresh id.
    const QList<QByteArray> queries = responder.queries();
    ASSERT_EQ(queries.size(), 3);
    for (const QByteArray& query : queries)
        EXPECT_EQ(query, NodeStatus::buildRequest(FakeNbnsResponder::idOf(query)));
}

// Datagrams that are not the answer (another id, garbage) are passed over; the answer is taken.
TEST(NBLookup, OnlyTheAnswerToOurQueryCounts)
{
    FakeNbnsResponder responder([](const QByteArray& query) {
        NodeStatusReplies::Builder wrong = NodeStatusReplies::workstation();
        wrong.id = quint16(FakeNbnsResponder::idOf(query) + 1);
        wrong.entries = { { "INTRUDER", 0x00, 0x8400 } };
        return QList<QByteArray> { wrong.bytes(), QByteArray("garbage"), workstationAnswer(query).front() };
    });
    const QString text = RunNbtstat(u"127.0.0.1"_s, quick(responder.port()));
    EXPECT_EQ(text, workstationText(u"127.0.0.1"_s));
    EXPECT_EQ(GetWorkgroup(text), u"WORKGROUP      <00>  "_s);
    EXPECT_EQ(responder.queries().size(), 1);
}

TEST(NBLookup, NobodyAnswers)
{
    const QString notFound = NodeStatus::formatHostNotFound(u"127.0.0.1"_s);
    // A silent responder: every try is made, then "Host not found.".
    FakeNbnsResponder silent([](const QByteArray&) { return QList<QByteArray>(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunNbtstat(u"127.0.0.1"_s, quick(silent.port())), notFound);
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_EQ(silent.queries().size(), 2);
    // Nothing listens: the kernel says so at once.
    const quint16 closed = [] {
        FakeNbnsResponder probe([](const QByteArray&) { return QList<QByteArray>(); });
        return probe.port();
    }();
    NbtstatOptions slow = quick(closed);
    slow.tryTimeoutMs = 5000;
    clock.restart();
    EXPECT_EQ(RunNbtstat(u"127.0.0.1"_s, slow), notFound);
    EXPECT_LT(clock.elapsed(), 4000);
}

// What is not one unicast address is never asked: no text reaches a command, nothing is sent to
// the broadcast address.
TEST(NBLookup, TargetsThatAreNotAHostAreNotAsked)
{
    FakeNbnsResponder responder(&workstationAnswer);
    // (Texts with letters are names and go to the resolver: they are tried inside the private
    // network namespace, where no question can leave.)
    for (const QString& target : { u"255.255.255.255"_s, u"0.0.0.0"_s, u"224.0.0.1"_s, u"1.2.3.4 > 5"_s,
             u"127.0.0.1 | 1"_s, u"10.1"_s, QString() }) {
        const QString text = RunNbtstat(target, quick(responder.port()));
        EXPECT_TRUE(text.endsWith(u"    Host not found.\r\n\r\n"_s))
            << qPrintable(target) << qPrintable(text);
    }
    EXPECT_TRUE(responder.queries().isEmpty());
}

// The start-up lookup runs on its own thread: the GUI thread's timers keep firing while it waits
// on a silent peer, and freeing it ends its wait at once.
TEST(NBLookup, LookupThreadLeavesTheGuiThreadFree)
{
    FakeNbnsResponder silent([](const QByteArray&) { return QList<QByteArray>(); });
    NbtstatOptions options = quick(silent.port());
    options.tries = 3;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    std::optional<NetBIOSFacts> facts;
    QPointer<TNBLookup> lookup = new TNBLookup(u"127.0.0.1"_s, options);
    QObject::connect(lookup, &TNBLookup::finished, [&facts](const NetBIOSFacts& f) { facts = f; });
    ASSERT_TRUE(pumpUntil([&] { return facts && lookup.isNull(); }, 10000));
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(facts->NetBIOSText, NodeStatus::formatHostNotFound(u"127.0.0.1"_s));
    EXPECT_EQ(facts->Workgroup, u"???"_s);
    EXPECT_EQ(facts->MACAddress, u"00-00-00-00-00-00"_s); // the loopback interface's

    options.tryTimeoutMs = 30000;
    auto* waiting = new TNBLookup(u"127.0.0.1"_s, options);
    ASSERT_TRUE(pumpUntil([&] { return silent.queries().size() == 4; }));
    QElapsedTimer clock;
    clock.start();
    delete waiting;
    EXPECT_LT(clock.elapsed(), 5000);
}

// The program's keeper of the facts: one lookup only, facts published as a whole when it ends.
TEST(NBLookup, LocalNetBIOSRunsOnce)
{
    FakeNbnsResponder responder(&workstationAnswer);
    LocalNetBIOS local(quick(responder.port()));
    int started = 0;
    int finished = 0;
    QObject::connect(&local, &LocalNetBIOS::started, [&started] { ++started; });
    QObject::connect(&local, &LocalNetBIOS::finished, [&finished] { ++finished; });
    EXPECT_EQ(local.facts(), NetBIOSFacts {});
    EXPECT_TRUE(local.start(u"127.0.0.1"_s));
    EXPECT_TRUE(local.running());
    EXPECT_FALSE(local.start(u"127.0.0.1"_s));
    EXPECT_EQ(local.facts(), NetBIOSFacts {});
    ASSERT_TRUE(pumpUntil([&] { return finished == 1; }));
    EXPECT_FALSE(local.running());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(local.facts().NetBIOSText, workstationText(u"127.0.0.1"_s));
    EXPECT_EQ(local.facts().Workgroup, u"WORKGROUP      <00>  "_s);
    EXPECT_EQ(local.facts().MACAddress, u"00-1A-2B-3C-4D-5E"_s);
    EXPECT_EQ(responder.queries().size(), 1);
}

// Inside the namespace: a veth pair, the local address 10.77.0.2 on v0 (hardware address
// 02:11:22:33:44:55) with the default route through it, and a resolver that answers nothing.
// $1 the child program.
const QString kNamespaceScript = uR"(
ip link add v0 type veth peer name v1 || exit 77
ip link set v0 address 02:11:22:33:44:55 || exit 77
ip addr add 10.77.0.2/24 dev v0 || exit 77
ip link set v0 up && ip link set v1 up || exit 77
ip route add default via 10.77.0.1 dev v0 || exit 77
exec "$1"
)"_s;

TEST(NBLookup, Port137InAPrivateNetworkNamespace)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--mount"_s, u"--map-root-user"_s };
    child.files = { { u"/etc/resolv.conf"_s, "nameserver 127.0.0.1\noptions timeout:5 attempts:1\n" } };
    child.script = kNamespaceScript;
    child.arguments = { QStringLiteral(QRV_NAMESPACE_CHILD) };
    PrivateNetwork::expectChildTestsPass(child, 5);
}

} // namespace
