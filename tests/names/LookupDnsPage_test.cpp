// The DNS page's memo text from real replies: run inside the private namespace with dnsmasq that
// DnsNamespace_test.cpp sets up (DnsInNamespaceChild tests run only there).
#include <gtest/gtest.h>

#include "names/DnsQuery.h"
#include "names/LookupTools.h"
#include "tests/names/SocketPeers.h"

using namespace Qt::StringLiterals;

namespace {

// The memo lines of one query to the zone's authoritative server.
QStringList memoOf(const std::function<int(TDnsQuery&)>& lookup, TDnsQuery& q)
{
    q.SetAddr(u"127.0.0.3"_s);
    QList<quint16> done;
    QObject::connect(&q, &TDnsQuery::OnRequestDone, [&done](TDnsQuery*, quint16 e) { done.append(e); });
    lookup(q);
    if (!waitFor([&] { return !done.isEmpty(); }, 15000))
        return { u"no reply"_s };
    return LookupTools::dnsReplyLines(q, done.first());
}

} // namespace

TEST(DnsInNamespaceChild, DnsPageShowsTheHeaderAndEveryRecord)
{
    TDnsQuery q;
    const QStringList mx = memoOf([](TDnsQuery& d) { return d.LookupMX(u"mx.example.test"_s); }, q);
    const QString len = QString::number(q.ResponseBuf().size());
    const QStringList expected = {
        u"ID                 : 1"_s,
        u"ResponseCode       : 0"_s,
        u"OpCode             : 0"_s,
        u"Authoritative      : 0"_s,
        u"Truncation         : 0"_s,
        u"RecursionAvailable : 1"_s,
        u"QDCount            : 1"_s,
        u"ANCount            : 1"_s,
        u"NSCount            : 0"_s,
        u"ARCount            : 0"_s,
        u"ResponseLen        : "_s + len,
        u"QuestionName       : mx.example.test"_s,
        u"QuestionType       : 15"_s,
        u"QuestionClass      : 1"_s,
        QString(),
        u" MailExchange: mail.example.test"_s,
        QString(),
        u"Item for: mx.example.test"_s,
        u" MailExchange: mail.example.test 10"_s,
        QString(),
    };
    EXPECT_EQ(mx.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST(DnsInNamespaceChild, DnsPageRecordKinds)
{
    TDnsQuery a;
    const QStringList hostA = memoOf([](TDnsQuery& d) { return d.LookupA(u"host.example.test"_s); }, a);
    EXPECT_TRUE(hostA.contains(u" DnsQueryA:    10.1.2.3"_s)) << hostA.join(u'\n').toStdString();
    TDnsQuery aaaa;
    const QStringList hostAaaa
        = memoOf([](TDnsQuery& d) { return d.LookupAny(u"host.example.test"_s, 28); }, aaaa);
    EXPECT_TRUE(hostAaaa.contains(u" AAAA (ipv6):  2001:db8::1"_s)) << hostAaaa.join(u'\n').toStdString();
    TDnsQuery ptr;
    const QStringList p = memoOf([](TDnsQuery& d) { return d.LookupPTR(u"10.1.2.3"_s); }, ptr);
    EXPECT_TRUE(p.contains(u"Item for: 3.2.1.10.in-addr.arpa"_s)) << p.join(u'\n').toStdString();
    EXPECT_TRUE(p.contains(u" PTRName:      host.example.test"_s)) << p.join(u'\n').toStdString();
    TDnsQuery txt;
    const QStringList t = memoOf([](TDnsQuery& d) { return d.LookupAny(u"txt.example.test"_s, 16); }, txt);
    EXPECT_TRUE(t.contains(u" TXT:          v=spf1 -all"_s)) << t.join(u'\n').toStdString();
    TDnsQuery bad;
    EXPECT_EQ(
        memoOf([](TDnsQuery& d) { return d.LookupA(u"bad..name"_s); }, bad), QStringList { u"Error #13"_s });
    // HINFO shows its two texts ("INTEL", "LINUX"), not the first bytes of its data as numbers.
    TDnsQuery hinfo;
    const QStringList h
        = memoOf([](TDnsQuery& d) { return d.LookupAny(u"hinfo.example.test"_s, 13); }, hinfo);
    EXPECT_TRUE(h.contains(u"Item for: hinfo.example.test"_s)) << h.join(u'\n').toStdString();
    EXPECT_TRUE(h.contains(u" HInfo:         CPU=INTEL OS=LINUX"_s)) << h.join(u'\n').toStdString();
}

// The "Simple" query of a name: its address, or that it was not found and why, whatever the
// server answered; never the resolver's all-ones "no address".
TEST(DnsInNamespaceChild, SimpleQueryOfANameSaysWhenItIsNotFound)
{
    const struct {
        const char* what;
        QString name;
        QString line;
    } cases[] = {
        { "an address", u"host.example.test"_s, u"IP      : 10.1.2.3"_s },
        { "NXDOMAIN", u"a.nx.test"_s, u"IP      : not found (Name or service not known)"_s },
        { "no address record", u"txt.example.test"_s,
            u"IP      : not found (No address associated with hostname)"_s },
        { "REFUSED", u"elsewhere.other"_s, u"IP      : not found (Temporary failure in name resolution)"_s },
        { "SERVFAIL", u"x.silent.test"_s, u"IP      : not found (Temporary failure in name resolution)"_s },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupTools::simpleAddressLine(c.name, nullptr), c.line) << c.what;
    // An address without a name: said so, never the address given back as its name.
    EXPECT_EQ(LookupTools::simpleHostNameLine(u"10.1.2.3"_s), u"Hostname: host.example.test"_s);
    const QString none = LookupTools::simpleHostNameLine(u"10.1.2.9"_s);
    EXPECT_TRUE(none.startsWith(u"Hostname: not found ("_s) && !none.contains(u"10.1.2.9"_s))
        << none.toStdString();
}
