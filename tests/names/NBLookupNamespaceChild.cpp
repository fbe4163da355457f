// Runs inside the private network namespace that NBLookup.Port137InAPrivateNetworkNamespace sets
// up (tests/names/NBLookup_test.cpp): the local address 10.77.0.2 on v0, hardware address
// 02:11:22:33:44:55, the default route through v0, the resolver on 127.0.0.1 (nothing listens
// there, unless a test puts a silent one; a try waits 5 s). Not a test of its own: it is only
// run there.
#include <gtest/gtest.h>

#include <thread>

#include <QElapsedTimer>
#include <QPointer>

#include "core/stools.h"
#include "names/NBLookupThreadUnit.h"
#include "names/NodeStatus.h"
#include "platform/CancelFlag.h"
#include "platform/HostLookup.h"
#include "platform/LocalIdentity.h"
#include "tests/names/FakeNbnsResponder.h"
#include "tests/names/FakeResolver.h"
#include "tests/names/NodeStatusReplies.h"

using namespace Qt::StringLiterals;

namespace {

const QString kLocal = u"10.77.0.2"_s;
const QString kOwnMac = u"02-11-22-33-44-55"_s;

NetBIOSFacts runLookup(const QString& ip)
{
    std::optional<NetBIOSFacts> facts;
    QPointer<TNBLookup> lookup = new TNBLookup(ip);
    QObject::connect(lookup, &TNBLookup::finished, [&facts](const NetBIOSFacts& f) { facts = f; });
    EXPECT_TRUE(pumpUntil([&] { return facts && lookup.isNull(); }, 15000));
    return facts.value_or(NetBIOSFacts {});
}

// The responder on port 137 of every address, as a Windows machine or Samba's nmbd listens.
QList<QByteArray> answerWithUnit(const QByteArray& query, std::array<quint8, 6> unit)
{
    NodeStatusReplies::Builder b = NodeStatusReplies::workstation();
    b.id = FakeNbnsResponder::idOf(query);
    b.unit = unit;
    return { b.bytes() };
}

// The local address is that of the default route, not the host name's 127.0.1.1.
TEST(InNamespace, LocalAddressIsTheDefaultRoutesSource)
{
    EXPECT_EQ(LocalIdentity::localAddress(), kLocal);
    EXPECT_EQ(GetLocalAddress(), kLocal);
    EXPECT_EQ(LocalIdentity::interfaceHoldingAddress(kLocal), u"v0"_s);
    EXPECT_EQ(LocalIdentity::hardwareAddress(u"v0"_s), kOwnMac);
}

// Nobody answers on port 137 (the usual case on Linux): the MAC address is the interface's.
TEST(InNamespace, StartUpLookupWithNobodyAnswering)
{
    const NetBIOSFacts facts = runLookup(kLocal);
    EXPECT_EQ(facts.NetBIOSText, NodeStatus::formatHostNotFound(kLocal));
    EXPECT_EQ(facts.Workgroup, u"???"_s);
    EXPECT_EQ(facts.MACAddress, kOwnMac);
}

TEST(InNamespace, StartUpLookupAnsweredOnPort137)
{
    {
        FakeNbnsResponder responder(
            [](const QByteArray& q) {
                return answerWithUnit(q, { 0x00, 0x0C, 0x29, 1, 2, 3 });
            },
            htonl(INADDR_ANY), 137);
        ASSERT_TRUE(responder.bound());
        const NetBIOSFacts facts = runLookup(kLocal);
        EXPECT_TRUE(facts.NetBIOSText.startsWith(u"\r\nNode IpAddress: [10.77.0.2] Scope Id: []\r\n"_s));
        EXPECT_EQ(facts.Workgroup, u"WORKGROUP      <00>  "_s);
        EXPECT_EQ(facts.MACAddress, u"00-0C-29-01-02-03"_s);
        ASSERT_EQ(responder.queries().size(), 1);
        const QByteArray query = responder.queries().front();
        EXPECT_EQ(query, NodeStatus::buildRequest(FakeNbnsResponder::idOf(query)));
    }
    // nmbd sends no hardware address (only zeros): the interface's is taken.
    FakeNbnsResponder nmbd([](const QByteArray& q) { return answerWithUnit(q, {}); }, htonl(INADDR_ANY), 137);
    ASSERT_TRUE(nmbd.bound());
    const NetBIOSFacts facts = runLookup(kLocal);
    EXPECT_TRUE(facts.NetBIOSText.contains(u"    MAC Address = 00-00-00-00-00-00\r\n"_s));
    EXPECT_EQ(facts.MACAddress, kOwnMac);
    EXPECT_EQ(RunNbtstat(u"127.0.0.1"_s),
        NodeStatus::formatTable(
            u"127.0.0.1"_s, *NodeStatus::parseReply(answerWithUnit(QByteArray(2, '\0'), {}).front(), 0)));
}

// Names that do not resolve, the broadcast addresses and texts that are no address are never
// asked: nothing reaches the responder that listens on every address, broadcasts included.
TEST(InNamespace, NothingIsSentForWhatIsNotAHost)
{
    FakeNbnsResponder responder(
        [](const QByteArray& q) { return answerWithUnit(q, {}); }, htonl(INADDR_ANY), 137);
    ASSERT_TRUE(responder.bound());
    NbtstatOptions options;
    options.tryTimeoutMs = 300;
    for (const QString& target :
        { u"no-such-host.invalid"_s, u"1.2.3.4 > x"_s, u"x; touch /tmp/qrv-nb"_s, u"255.255.255.255"_s }) {
        const QString text = RunNbtstat(target, options);
        EXPECT_TRUE(text.endsWith(u"    Host not found.\r\n\r\n"_s))
            << qPrintable(target) << qPrintable(text);
    }
    // The subnet's broadcast address: the kernel refuses to send without the broadcast option.
    EXPECT_EQ(RunNbtstat(u"10.77.0.255"_s, options), NodeStatus::formatNotRun());
    EXPECT_TRUE(responder.queries().isEmpty());
}

// A resolver that never answers (a silent server on 127.0.0.1:53, the namespace's resolver) holds
// a name's resolution no longer than its deadline, or its cancel flag.
TEST(InNamespace, NameResolutionEndsAtItsDeadlineOrCancel)
{
    FakeNbnsResponder silentDns(
        [](const QByteArray&) { return QList<QByteArray>(); }, htonl(INADDR_LOOPBACK), 53);
    ASSERT_TRUE(silentDns.bound());
    QElapsedTimer clock;
    clock.start();
    auto result
        = HostLookup::resolve(u"slow.example"_s, 43, HostLookup::Family::Any, QDeadlineTimer(200), nullptr);
    EXPECT_EQ(result.status, HostLookup::Result::Status::TimedOut);
    EXPECT_LT(clock.elapsed(), 3000);

    CancelFlag cancel;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel.cancel();
    });
    clock.restart();
    result
        = HostLookup::resolve(u"slow.example"_s, 43, HostLookup::Family::Any, QDeadlineTimer(10000), &cancel);
    canceller.join();
    EXPECT_EQ(result.status, HostLookup::Result::Status::Cancelled);
    EXPECT_LT(clock.elapsed(), 3000);
    // The answers the resolver had no time for end on their own threads: nothing waits for them.
}

} // namespace
