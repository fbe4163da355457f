// The socket and the DNS component against a real DNS server: dnsmasq on 127.0.0.1:53 inside a
// private network, mount and process namespace that the test makes, whose /etc/resolv.conf points
// at it. The test runs its own binary again inside the namespace, for the tests of
// DnsInNamespaceChild below and in LookupDnsPage_test.cpp (not registered with CTest: see CHILD_TESTS in
// CMakeLists.txt). No traffic leaves the namespace's loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include "names/DnsQuery.h"
#include "names/WSocket.h"
#include "tests/names/SocketPeers.h"
#include "tests/support/PrivateNetwork.h"

namespace {

// Runs inside the namespace: $1 test program. dnsmasq answers the system resolver on 127.0.0.1 and,
// as the authoritative server of example.test, on 127.0.0.3.
const QString kDnsScript = uR"(
dnsmasq --keep-in-foreground --port=53 --listen-address=127.0.0.1,127.0.0.3 --bind-interfaces --no-resolv \
     --no-hosts --pid-file= --user=root --group= \
     --auth-zone=example.test,10.1.2.0/24,2001:db8::/64 --auth-server=ns.example.test,127.0.0.3 \
     --auth-soa=2024010101,hostmaster.example.test,1200,120,604800 \
     --mx-host=mx.example.test,mail.example.test,10 \
     --ptr-record=3.2.1.10.in-addr.arpa,host.example.test \
     --txt-record=txt.example.test,"v=spf1 -all" \
     --host-record=host.example.test,10.1.2.3,2001:db8::1 \
     --host-record=loop.example.test,127.0.0.1 \
     --dns-rr=hinfo.example.test,13,05494E54454C054C494E5558 \
     --local=/nx.test/ \
     --server=/silent.test/127.0.0.2#5353 &
i=0
until getent hosts host.example.test >/dev/null; do
    i=$((i + 1)); [ $i -gt 50 ] && exit 77; sleep 0.1
done
exec "$1" --gtest_filter='DnsInNamespaceChild.*'
)"_s;

TEST(DnsInNamespace, RealServerAnswersTheSocketAndTheDnsComponent)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--mount"_s, u"--map-root-user"_s, u"--pid"_s, u"--fork"_s };
    child.tools = { u"dnsmasq"_s };
    child.files = { { u"/etc/resolv.conf"_s, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n" } };
    child.script = kDnsScript;
    child.arguments = { QCoreApplication::applicationFilePath() };
    PrivateNetwork::expectChildTestsPass(child, 6);
}

// BEGIN: inside the namespace

struct Exchange {
    TDnsQuery q;
    QList<quint16> done;

    explicit Exchange(bool tcp)
    {
        q.SetAddr(u"127.0.0.3"_s);
        q.SetUseTCP(tcp);
        QObject::connect(&q, &TDnsQuery::OnRequestDone, [this](TDnsQuery*, quint16 e) { done.append(e); });
    }
    // Runs one lookup to its end: its error code. With QRV_DNS_SEED_DIR set, each reply is kept
    // there (the fuzz corpus's seeds were made so).
    quint16 run(const std::function<void()>& lookup)
    {
        done.clear();
        lookup();
        if (!waitFor([this] { return !done.isEmpty(); }, 15000))
            return 0xFFFF;
        const QString seeds = qEnvironmentVariable("QRV_DNS_SEED_DIR");
        if (!seeds.isEmpty() && done.first() == 0) {
            QFile out(QDir(seeds).filePath(
                u"reply-%1-%2"_s.arg(q.QuestionType()).arg(q.UseTCP() ? u"tcp"_s : u"udp"_s)));
            if (out.open(QIODevice::WriteOnly))
                out.write(q.ResponseBuf());
        }
        return done.first();
    }
    DnsRecord first(int type)
    {
        DnsRecord rec;
        q.GetAnswerRecord(type, 0, rec);
        return rec;
    }
};

TEST(DnsInNamespaceChild, QueriesOverUdpAndTcp)
{
    for (const bool tcp : { false, true }) {
        SCOPED_TRACE(tcp ? "tcp" : "udp");
        Exchange x(tcp);
        ASSERT_EQ(x.run([&] { x.q.LookupA(u"host.example.test"_s); }), 0);
        EXPECT_EQ(x.q.ResponseCode(), 0);
        EXPECT_EQ(x.first(1).IPText, u"10.1.2.3"_s);
        EXPECT_EQ(x.first(1).Name, u"host.example.test"_s);

        ASSERT_EQ(x.run([&] { x.q.LookupMX(u"mx.example.test"_s); }), 0);
        EXPECT_EQ(x.first(15).Preference, 10);
        EXPECT_EQ(x.first(15).Exchange, u"mail.example.test"_s);

        ASSERT_EQ(x.run([&] { x.q.LookupPTR(u"10.1.2.3"_s); }), 0);
        EXPECT_EQ(x.q.QuestionName(), u"3.2.1.10.in-addr.arpa"_s);
        EXPECT_EQ(x.first(12).DomainName, u"host.example.test"_s);

        ASSERT_EQ(x.run([&] { x.q.LookupAny(u"example.test"_s, 6); }), 0);
        const DnsRecord soa = x.first(6);
        ASSERT_TRUE(soa.Found);
        EXPECT_EQ(soa.MName, u"ns.example.test"_s);
        EXPECT_EQ(soa.RName, u"hostmaster.example.test"_s);
        EXPECT_EQ(soa.Serial, 2024010101u);
        EXPECT_EQ(soa.Refresh, 1200u);
        EXPECT_EQ(soa.Retry, 120u);
        EXPECT_EQ(soa.Expire, 604800u);

        ASSERT_EQ(x.run([&] { x.q.LookupAny(u"txt.example.test"_s, 16); }), 0);
        EXPECT_EQ(x.first(16).DomainName, u"v=spf1 -all"_s);

        ASSERT_EQ(x.run([&] { x.q.LookupAny(u"host.example.test"_s, 28); }), 0);
        EXPECT_EQ(x.first(28).AAAAText, u"2001:db8::1"_s);

        // ANY: the server answers as it sees fit; the exchange itself must succeed.
        ASSERT_EQ(x.run([&] { x.q.LookupAny(u"host.example.test"_s, 255); }), 0);
        EXPECT_EQ(x.q.QuestionType(), 255);

        // A name the zone does not hold: a success for the component, with the server's code.
        ASSERT_EQ(x.run([&] { x.q.LookupA(u"nothing.example.test"_s); }), 0);
        EXPECT_EQ(x.q.ResponseCode(), 3);
        EXPECT_EQ(x.q.AnswerCountOfType(1), 0);
    }
}

TEST(DnsInNamespaceChild, SocketResolvesNamesThroughTheSystemResolver)
{
    TWSocket s;
    QList<quint16> done;
    QObject::connect(
        &s, &TCustomWSocket::OnDnsLookupDone, [&](TCustomWSocket*, quint16 e) { done.append(e); });
    s.DnsLookup(u"host.example.test"_s);
    ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }, 10000));
    EXPECT_EQ(done.first(), 0);
    EXPECT_EQ(s.DnsResult(), u"10.1.2.3"_s);
    s.ReverseDnsLookup(u"10.1.2.3"_s);
    ASSERT_TRUE(waitFor([&] { return done.size() == 2; }, 10000));
    EXPECT_EQ(s.DnsResult(), u"host.example.test"_s);

    // A name to connect to is looked up through the server first.
    TcpPeer peer;
    TWSocket named;
    SocketLog log;
    log.watch(named);
    named.SetAddr(u"loop.example.test"_s);
    named.SetPort(peer.portText());
    named.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.connected.isEmpty(); }, 10000));
    EXPECT_EQ(log.connected.first(), 0);

    // Not a dotted address: a name, which the server does not know.
    TWSocket bad;
    SocketLog badLog;
    badLog.watch(bad);
    bad.SetProto(u"udp"_s);
    bad.SetAddr(u"256.1.1.1"_s);
    bad.SetPort(u"53"_s);
    bad.Connect();
    ASSERT_TRUE(waitFor([&] { return !badLog.connected.isEmpty(); }, 10000));
    EXPECT_EQ(badLog.connected.first(), 11001);
    EXPECT_EQ(WSocketErrorDesc(bad.LastError()), u"Host not found"_s);
    EXPECT_EQ(bad.HSocket(), INVALID_SOCKET);
}

TEST(DnsInNamespaceChild, ASilentServerNeverHoldsTheOwningThread)
{
    // dnsmasq forwards silent.test here, where nothing ever answers.
    QUdpSocket silent;
    ASSERT_TRUE(direct(silent).bind(QHostAddress(u"127.0.0.2"_s), 5353));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    TWSocket s;
    QList<quint16> done;
    QObject::connect(
        &s, &TCustomWSocket::OnDnsLookupDone, [&](TCustomWSocket*, quint16 e) { done.append(e); });
    QElapsedTimer t;
    t.start();
    s.DnsLookup(u"quiet.silent.test"_s);
    ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }, 15000));
    EXPECT_NE(done.first(), 0);
    EXPECT_GE(t.elapsed(), 900); // the resolver waited its time-out
    EXPECT_GE(ticks, int(t.elapsed() / 20 / 2)); // and the thread ran on meanwhile
}

// END: inside the namespace

} // namespace
