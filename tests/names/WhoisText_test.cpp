// Reading whois answers: the line split that keeps every character, the referral markers (the
// registrar's in any case), the checks on a referred host and port, server labels, the memo's
// first line and the focus-query items.
#include "names/WhoisText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WhoisText, SplitKeepsEveryCharacter)
{
    struct Case {
        QString answer;
        QStringList lines;
    };
    const Case cases[] = {
        { QString(), { QString() } },
        { u"\n"_s, { QString() } },
        // A blank first line and no final LF: the first character once, the last line whole.
        { u"\r\nDomain Name: EXAMPLE.COM\r\nlast"_s,
            { u"\r"_s, u"Domain Name: EXAMPLE.COM\r"_s, u"last"_s } },
        { u"a\nb\n"_s, { u"a"_s, u"b"_s } },
        { u"a\n\n"_s, { u"a"_s, QString() } },
        { u"\n\nx"_s, { QString(), QString(), u"x"_s } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Whois::SplitAnswerLines(c.answer), c.lines) << qPrintable(c.answer);
        // Nothing lost: the lines joined again give the answer (less a final LF).
        QString joined = c.lines.join(u'\n');
        EXPECT_TRUE(c.answer == joined || c.answer == joined + u'\n');
    }
}

TEST(WhoisText, AnswersAreUtf8OrLatin1)
{
    EXPECT_EQ(Whois::decodeAnswer("Stra\xC3\x9F"
                                  "e"),
        u"Stra\u00DFe"_s);
    EXPECT_EQ(Whois::decodeAnswer("Stra\xDF"
                                  "e"),
        u"Stra\u00DFe"_s);
}

TEST(WhoisText, QueryIsOneLine)
{
    EXPECT_EQ(Whois::queryLine(u"example.com"_s), QByteArray("example.com\r\n"));
    EXPECT_EQ(Whois::queryLine(u"NET-10-0-0-0-1\r\nsecond"_s), QByteArray("NET-10-0-0-0-1\r\n"));
    EXPECT_EQ(Whois::queryLine(u"b\u00FCcher.de"_s),
        QByteArray("b\xC3\xBC"
                   "cher.de\r\n"));
}

TEST(WhoisText, DomainReferralInAnyCase)
{
    struct Case {
        QStringList lines;
        std::optional<QString> server;
    };
    const Case cases[] = {
        // Today's registry output.
        { { u"   Domain Name: EXAMPLE.COM\r"_s, u"   Registrar WHOIS Server: whois.markmonitor.com\r"_s },
            u"whois.markmonitor.com"_s },
        // The classic form, with a port.
        { { u"Whois Server: whois.fake.net:4343"_s }, u"whois.fake.net:4343"_s },
        // The first line with the marker counts.
        { { u"whois server: a.example\r"_s, u"Whois Server: b.example\r"_s }, u"a.example"_s },
        // A marker naming no server is no referral.
        { { u"   Registrar WHOIS Server: \r"_s, u"Whois Server: later.example"_s }, std::nullopt },
        { { u"No match for \"EXAMPLE.TEST\".\r"_s }, std::nullopt },
        { { QString() }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Whois::domainReferral(c.lines), c.server) << qPrintable(c.lines.join(u'|'));
}

TEST(WhoisText, AddressReferral)
{
    struct Case {
        QStringList lines;
        std::optional<QString> server;
    };
    const Case cases[] = {
        { { u"NetRange: 193.0.0.0 - 193.0.7.255\r"_s, u"ReferralServer:  whois://whois.ripe.net\r"_s },
            u"whois.ripe.net"_s },
        // "whois://" is also found inside "rwhois://".
        { { u"ReferralServer:  rwhois://rwhois.example.net:4321\r"_s }, u"rwhois.example.net:4321"_s },
        { { u"ReferralServer: whois:////whois.lacnic.net"_s }, u"whois.lacnic.net"_s },
        // Without "whois://" the whole line is the server text (and not a host).
        { { u"ReferralServer: https://rdap.example"_s }, u"ReferralServer: https://rdap.example"_s },
        { { u"OrgName: Example\r"_s }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Whois::addressReferral(c.lines), c.server) << qPrintable(c.lines.join(u'|'));
}

// A referral comes from a remote answer: only a well-formed host and a port 1..65535 are taken.
TEST(WhoisText, ReferredServerIsChecked)
{
    using Whois::Endpoint;
    struct Case {
        QString text;
        std::optional<Endpoint> endpoint;
    };
    const Case cases[] = {
        { u"whois.markmonitor.com"_s, Endpoint { u"whois.markmonitor.com"_s, 43 } },
        { u"whois.fake.net:4343"_s, Endpoint { u"whois.fake.net"_s, 4343 } },
        { u"127.0.0.1:65535"_s, Endpoint { u"127.0.0.1"_s, 65535 } },
        { u"whois.example.net."_s, Endpoint { u"whois.example.net."_s, 43 } },
        { u"localhost:1"_s, Endpoint { u"localhost"_s, 1 } },
        { u"x.example:0"_s, std::nullopt },
        { u"x.example:65536"_s, std::nullopt },
        { u"x.example:43a"_s, std::nullopt },
        { u"x.example:"_s, std::nullopt },
        { u"x.example:+43"_s, std::nullopt },
        { u"x.example: 43"_s, std::nullopt },
        { u"x.example:1:2"_s, std::nullopt },
        { u"ReferralServer: https://rdap.example"_s, std::nullopt },
        { u"host with blanks"_s, std::nullopt },
        { u"-lead.example"_s, std::nullopt },
        { u"a..b"_s, std::nullopt },
        { u"evil.example;rm -rf"_s, std::nullopt },
        { u"10.1"_s, std::nullopt }, // a shorthand address, not a name
        { u"999.1.1.1"_s, std::nullopt },
        { u"b\u00FCcher.example"_s, std::nullopt },
        { QString(63, u'a') + u".example"_s, Endpoint { QString(63, u'a') + u".example"_s, 43 } },
        { QString(64, u'a') + u".example"_s, std::nullopt },
        { QString(), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Whois::parseServer(c.text), c.endpoint) << qPrintable(c.text);
}

TEST(WhoisText, ServerLabels)
{
    EXPECT_EQ(Whois::serverLabel(u"whois.fake.net:4343"_s), u"FAKE"_s);
    EXPECT_EQ(Whois::serverLabel(u"whois.ripe.net"_s), u"RIPE"_s);
    EXPECT_EQ(Whois::serverLabel(u"whois.markmonitor.com"_s), u"MARKMONITOR.COM"_s);
    EXPECT_EQ(Whois::serverLabel(u"rwhois.example.net:4321"_s), u"EXAMPLE"_s);
    EXPECT_EQ(Whois::serverLabel(u"127.0.0.1:4321"_s), u"127.0.0.1:4321"_s);
}

TEST(WhoisText, MemoFocus)
{
    using Whois::MemoFocus;
    const QStringList answer { u"% header\r"_s, u"\r"_s, u"Domain: example.com\r"_s, u"more\r"_s };
    EXPECT_EQ(Whois::memoFocus(answer, u"example.com"_s), (MemoFocus { 2, 1 }));
    EXPECT_EQ(Whois::memoFocus(answer, u"EXAMPLE.COM"_s), (MemoFocus { 2, 1 }));
    // Only after the first character, and only the first occurrence counts.
    EXPECT_EQ(Whois::memoFocus({ u"example.com x example.com"_s, u" Registrant: me"_s }, u"example.com"_s),
        (MemoFocus { 1, 0 }));
    EXPECT_EQ(Whois::memoFocus({ u"x"_s, u" Registrant"_s }, u"a.b"_s), (MemoFocus { 1, 0 }));
    // No line qualifies: scrolled to the end.
    EXPECT_EQ(Whois::memoFocus({ u"a"_s, u"b"_s, u"c"_s }, u"example.com"_s), (MemoFocus { -1, 2 }));
    EXPECT_EQ(Whois::memoFocus({}, u"example.com"_s), (MemoFocus { -1, 0 }));
}

TEST(WhoisText, FocusQueryItems)
{
    using Whois::FocusQueryItem;
    const QStringList lines {
        u"Example Cable LLC EXCA-1 (NET-73-0-0-0-1) 73.0.0.0 - 73.255.255.255\r"_s,
        u"NetRange: 73.0.0.0 - 73.255.255.255\r"_s,
        u"Example Cable LLC EXCA-2 (NET-73-1-0-0-1) 73.1.0.0 - 73.1.255.255\r"_s,
        u"Example (Region) Net (NET-73-2-0-0-1)\r"_s,
        u"(NET-1-0-0-0-1 unclosed\r"_s,
    };
    const QList<FocusQueryItem> expected {
        { u"mnuFQ0"_s, u"Example Cable LLC EXCA-1"_s, u"NET-73-0-0-0-1"_s },
        { u"mnuFQ1"_s, u"Example Cable LLC EXCA-2"_s, u"NET-73-1-0-0-1"_s },
        // The handle is between the line's first "(" and the next ")".
        { u"mnuFQ2"_s, u"Example (Region) Net"_s, u"Region"_s },
        { u"mnuFQ3"_s, QString(), u"NET-1-0-0-0-1 unclosed"_s },
    };
    EXPECT_EQ(Whois::focusQueryItems(lines), expected);
    EXPECT_TRUE(Whois::focusQueryItems({ u"no networks"_s }).isEmpty());
}

} // namespace
