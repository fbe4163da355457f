// The DNS query component: the query it builds, its decoding of crafted and hostile replies, and
// the exchange with in-test responders on 127.0.0.1 over UDP and TCP.
#include <gtest/gtest.h>

#include <QTimer>
#include <QtEndian>

#include "names/DnsQuery.h"
#include "tests/names/SocketPeers.h"

namespace {

// BEGIN: crafting messages

QByteArray u16(quint16 v)
{
    // Big-endian, as DNS wire format requires: u16(0x1234) gives the bytes 12 34.
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// The 12-byte DNS header: ID and flags, then the question, answer, authority and additional
// counts, each two bytes.
QByteArray header(quint16 id, quint16 flags, quint16 qd, quint16 an, quint16 ns = 0, quint16 ar = 0)
{
    return u16(id) + u16(flags) + u16(qd) + u16(an) + u16(ns) + u16(ar);
}

// Labels, then the root (or a pointer when tail is given).
QByteArray name(const QList<QByteArray>& labels, const QByteArray& tail = QByteArray(1, '\0'))
{
    // Each label is prefixed by its length byte, so { "www" } gives 03 'w' 'w' 'w' followed by the
    // tail. Lengths are not checked here, which lets tests build names that break the rules.
    QByteArray out;
    for (const QByteArray& l : labels)
        out += char(l.size()) + l;
    return out + tail;
}

QByteArray ptr(int offset)
{
    // A compression pointer has its top two bits set and the offset in the low 14 bits, so ptr(12)
    // gives C0 0C.
    return u16(quint16(0xC000 | offset));
}

QByteArray rr(const QByteArray& owner, quint16 type, const QByteArray& rdata, quint32 ttl = 300)
{
    // Owner name, type, class 1, TTL, and the data length cut to 16 bits, followed by the data.
    return owner + u16(type) + u16(1) + u32(ttl) + u16(quint16(rdata.size())) + rdata;
}

QByteArray charString(const QByteArray& s)
{
    // A character-string: one length byte, then the bytes, as TXT and HINFO data use.
    return char(s.size()) + s;
}

// A reply to a question for example.test (the question's name is at offset 12).
QByteArray reply(quint16 an, const QByteArray& records, quint16 ar = 0, quint16 type = 1)
{
    // ID 7, one question and ar additional records. The flags decode with qr, rd and ra set, as
    // HeaderQuestionAndCompressedNames checks. The question's name follows the 12-byte header,
    // which is why ptr(12) refers to example.test.
    return header(7, 0x8180, 1, an, 0, ar) + name({ "example", "test" }) + u16(type) + u16(1) + records;
}

DnsReply decode(const QByteArray& bytes)
{
    // Views the bytes as a span of unsigned bytes for the decoder, without copying them.
    return DecodeDnsReply(
        std::span(reinterpret_cast<const quint8*>(bytes.constData()), size_t(bytes.size())));
}

DnsRecord record(const QByteArray& bytes, int position)
{
    // Decodes the whole reply first, then the record at position. Found reports whether
    // DecodeDnsRecord succeeded.
    const DnsReply r = decode(bytes);
    DnsRecord rec;
    rec.Found
        = DecodeDnsRecord(std::span(reinterpret_cast<const quint8*>(bytes.constData()), size_t(bytes.size())),
            r, position, rec);
    return rec;
}

// END: crafting messages

TEST(DnsQueryBuild, NamesAreCheckedAndNonAsciiGoesToAce)
{
    // ü is not ASCII, so the label goes out in its ACE form. The 24 bytes searched are the two
    // labels, the root zero and the literal's own terminating zero, which must match the high byte
    // of type 15.
    const auto q = BuildDnsQuery(5, u"b\u00fccher.example"_s, 15);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->contains(QByteArray("\x0dxn--bcher-kva\x07"
                                       "example\x00",
        24)))
        << q->toHex().constData();
    // A 64-byte label exceeds the 63-byte limit, and an empty label between two dots is refused;
    // either way BuildDnsQuery returns nothing.
    EXPECT_FALSE(BuildDnsQuery(5, QString(64, u'a'), 1));
    EXPECT_FALSE(BuildDnsQuery(5, u"a..b"_s, 1));
    EXPECT_EQ(ReverseLabels(u"10.1.2.3"_s), u"3.2.1.10"_s);
}

TEST(DnsQueryBuild, IdsStartAtOneAndWrapAfter65535)
{
    TDnsQuery q;
    QList<quint16> errors;
    QObject::connect(&q, &TDnsQuery::OnRequestDone, [&](TDnsQuery*, quint16 e) { errors.append(e); });
    // An invalid name sends nothing and fails at once, but takes its ID like any query.
    EXPECT_EQ(q.LookupA(u"bad..name"_s), 1);
    EXPECT_EQ(errors, QList<quint16> { kDnsInvalidName });
    EXPECT_FALSE(q.Busy());
    // After ID 1 the loop makes 65535 more lookups, with IDs 2 to 65535 and then 0 at i = 65536.
    // The next lookup wraps back to 1.
    int id = 1;
    for (int i = 2; i <= 65536; ++i)
        id = q.LookupA(u"bad..name"_s);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(q.LookupA(u"bad..name"_s), 1);
}

TEST(DnsQueryDecode, HeaderQuestionAndCompressedNames)
{
    // The answer's owner and its CNAME target point back into the question.
    const QByteArray bytes
        = reply(2, rr(ptr(12), 5, name({ "www" }, ptr(12))) + rr(ptr(12), 1, "\x0a\x01\x02\x03"));
    const DnsReply r = decode(bytes);
    ASSERT_EQ(r.Error, 0);
    EXPECT_TRUE(r.Header.qr);
    EXPECT_TRUE(r.Header.rd);
    EXPECT_TRUE(r.Header.ra);
    EXPECT_EQ(r.Header.anCount, 2);
    EXPECT_EQ(r.QuestionName, u"example.test"_s);
    EXPECT_EQ(r.QuestionType, 1);
    ASSERT_EQ(r.Records.size(), 2);
    const DnsRecord cname = record(bytes, 0);
    EXPECT_TRUE(cname.Found);
    EXPECT_EQ(cname.Name, u"example.test"_s);
    EXPECT_EQ(cname.DomainName, u"www.example.test"_s);
    EXPECT_EQ(cname.TTL, 300u);
    const DnsRecord a = record(bytes, 1);
    EXPECT_EQ(a.IPText, u"10.1.2.3"_s);
    EXPECT_EQ(a.IPAddress, (std::array<quint8, 4> { 10, 1, 2, 3 }));
}

TEST(DnsQueryDecode, MalformedRepliesAreRefusedWhole)
{
    // Six 60-byte labels, each name pointing to the one before it. Each name is short alone, but
    // following the last one gives 6 × 61 bytes plus the root, over the 255-byte limit.
    QByteArray chained; // names that pass 255 bytes through a chain of pointers
    QByteArray msg = header(7, 0x8180, 0, 1);
    int prev = -1;
    for (int i = 0; i < 6; ++i) {
        const int at = int(msg.size());
        msg += name({ QByteArray(60, 'a') }, prev < 0 ? QByteArray(1, '\0') : ptr(prev));
        prev = at;
    }
    chained = msg;
    msg += rr(ptr(prev), 1, "\x01\x02\x03\x04");
    chained = msg;
    // Each case breaks one bound. With no question, records start at offset 12: ptr(12) then
    // points at its own bytes, and the name a points back to its own start. The counts case claims
    // 3 answers where 1 follows, and the A record has 3 bytes where 4 are needed.
    const struct {
        const char* what;
        QByteArray bytes;
        quint16 error;
    } cases[] = {
        { "11 bytes", header(7, 0x8180, 0, 0).left(11), kDnsShortReply },
        { "not a response", header(7, 0x0100, 0, 0), kDnsNotResponse },
        { "a pointer to itself", header(7, 0x8180, 0, 1) + rr(ptr(12), 1, "\x01\x02\x03\x04"),
            kDnsMalformedReply },
        { "a pointer loop",
            header(7, 0x8180, 0, 1) + name({ "a" }, ptr(12)) + u16(1) + u16(1) + u32(1) + u16(4) + "abcd",
            kDnsMalformedReply },
        { "a pointer past the end", reply(1, rr(ptr(500), 1, "\x01\x02\x03\x04")), kDnsMalformedReply },
        { "a label past the end",
            header(7, 0x8180, 1, 0)
                + "\x20"
                  "abc",
            kDnsMalformedReply },
        { "a reserved label type", reply(1, rr(QByteArray("\x41", 1) + "x", 1, "\x01\x02\x03\x04")),
            kDnsMalformedReply },
        { "a name over 255 bytes", chained, kDnsMalformedReply },
        { "counts past the end", reply(3, rr(ptr(12), 1, "\x01\x02\x03\x04")), kDnsMalformedReply },
        { "data length past the end", reply(1, rr(ptr(12), 1, "\x01\x02\x03\x04")).chopped(2),
            kDnsMalformedReply },
        { "bytes after the last record", reply(1, rr(ptr(12), 1, "\x01\x02\x03\x04")) + "zz",
            kDnsMalformedReply },
        { "an A record of 3 bytes", reply(1, rr(ptr(12), 1, "\x01\x02\x03")), kDnsMalformedReply },
        { "an MX name running out of its data",
            reply(1,
                rr(ptr(12), 15,
                    u16(10)
                        + "\x03"
                          "mx"),
                0, 15),
            kDnsMalformedReply },
        { "a TXT string past its data",
            reply(1,
                rr(ptr(12), 16,
                    "\x09"
                    "short"),
                0, 16),
            kDnsMalformedReply },
    };
    // Whatever the fault, the reply is refused whole, and no record survives from the part read
    // before the fault.
    for (const auto& c : cases) {
        const DnsReply r = decode(c.bytes);
        EXPECT_EQ(r.Error, c.error) << c.what;
        EXPECT_TRUE(r.Records.isEmpty()) << c.what;
    }
}

TEST(DnsQueryDecode, AHeaderOnlyReplyHasNoQuestion)
{
    const DnsReply r = decode(header(9, 0x8185, 0, 0)); // REFUSED
    ASSERT_EQ(r.Error, 0);
    EXPECT_EQ(r.Header.rcode, 5);
    // With a question count of 0 there is nothing to read, so the question fields stay empty and
    // zero.
    EXPECT_TRUE(r.QuestionName.isEmpty());
    EXPECT_EQ(r.QuestionType, 0);
    EXPECT_EQ(r.QuestionClass, 0);
}

TEST(DnsQueryDecode, RecordDataByType)
{
    // The MNAME is written in full, while the RNAME's tail points to offset 12, so they decode to
    // ns.example.test and hostmaster.example.test.
    const QByteArray soaData = name({ "ns", "example", "test" }) + name({ "hostmaster" }, ptr(12))
        + u32(2024010101) + u32(1200) + u32(120) + u32(604800) + u32(300);
    const QByteArray loc = QByteArray("\x00\x12\x16\x13", 4) + u32(0x80000000u + 3600000)
        + u32(0x80000000u - 3600000) + u32(10000000 + 12345);
    const QByteArray v6 = QByteArray::fromHex("20010db8000000000000000000000001");
    // Seven answers, one each of SOA, MX, TXT, HINFO, AAAA, LOC and MINFO, read back below by
    // positions 0 to 6.
    const QByteArray bytes = reply(7,
        rr(ptr(12), 6, soaData) + rr(ptr(12), 15, u16(10) + name({ "mail" }, ptr(12)))
            + rr(ptr(12), 16, charString("v=spf1 -all") + charString("two\x01"))
            + rr(ptr(12), 13, charString("PDP-11") + charString("UNIX")) + rr(ptr(12), 28, v6)
            + rr(ptr(12), 29, loc) + rr(ptr(12), 14, name({ "rm" }, ptr(12)) + name({ "em" }, ptr(12))));
    ASSERT_EQ(decode(bytes).Error, 0);
    const DnsRecord soa = record(bytes, 0);
    EXPECT_EQ(soa.MName, u"ns.example.test"_s);
    EXPECT_EQ(soa.RName, u"hostmaster.example.test"_s);
    EXPECT_EQ(soa.Serial, 2024010101u);
    EXPECT_EQ(soa.Refresh, 1200u);
    EXPECT_EQ(soa.Retry, 120u);
    EXPECT_EQ(soa.Expire, 604800u);
    EXPECT_EQ(soa.Minimum, 300u);
    const DnsRecord mx = record(bytes, 1);
    EXPECT_EQ(mx.Preference, 10);
    EXPECT_EQ(mx.Exchange, u"mail.example.test"_s);
    // TXT is character-strings, not a name; a control byte is shown escaped.
    EXPECT_EQ(record(bytes, 2).DomainName, u"v=spf1 -all two\\001"_s);
    const DnsRecord hinfo = record(bytes, 3);
    EXPECT_EQ(hinfo.HInfoCPU, u"PDP-11"_s);
    EXPECT_EQ(hinfo.HInfoOS, u"UNIX"_s);
    EXPECT_EQ(record(bytes, 4).AAAAText, u"2001:db8::1"_s);
    const DnsRecord l = record(bytes, 5);
    EXPECT_EQ(l.Loc.LatDegrees, 1);
    EXPECT_EQ(l.Loc.LatMinutes, 0);
    EXPECT_EQ(l.Loc.LatHemisphere, u'N');
    EXPECT_EQ(l.Loc.LongDegrees, 1);
    EXPECT_EQ(l.Loc.LongHemisphere, u'W');
    EXPECT_EQ(l.Loc.AltitudeMetres, 123);
    EXPECT_DOUBLE_EQ(l.Loc.SizeMetres, 1.0); // 1e2 cm
    EXPECT_DOUBLE_EQ(l.Loc.HorizPrecisionMetres, 10000.0); // 1e6 cm
    const DnsRecord minfo = record(bytes, 6);
    EXPECT_EQ(minfo.RMailBx, u"rm.example.test"_s);
    EXPECT_EQ(minfo.EMailBx, u"em.example.test"_s);
}

TEST(DnsQueryDecode, NameBytesOutsidePrintableAsciiAreEscaped)
{
    // One label holds a newline and a dot. Decoded, the newline shows as \010 and the dot as \.,
    // so neither can be read as part of the name's structure.
    const QByteArray bytes = reply(1, rr(ptr(12), 12, name({ QByteArray("a\nb.c", 5) }, ptr(12))), 0, 12);
    EXPECT_EQ(record(bytes, 0).DomainName, u"a\\010b\\.c.example.test"_s);
}

// BEGIN: the component against in-test responders

// Answers a query with the given records after its own question.
QByteArray answerTo(const QByteArray& query, quint16 an, const QByteArray& records, quint16 ar = 0)
{
    // Copies the query's ID and everything from offset 12 on, and sets response flags and one
    // question. This assumes the query holds one question and nothing after it.
    return query.left(2) + u16(0x8180) + u16(1) + u16(an) + u16(0) + u16(ar) + query.mid(12) + records;
}

// A TDnsQuery aimed at a UdpPeer on 127.0.0.1. done collects each OnRequestDone error code, so a
// test can check that exactly one completion came.
struct QueryFixture {
    UdpPeer peer;
    TDnsQuery q;
    QList<quint16> done;

    QueryFixture()
    {
        q.SetAddr(u"127.0.0.1"_s);
        q.SetPort(peer.portText());
        QObject::connect(&q, &TDnsQuery::OnRequestDone, [this](TDnsQuery*, quint16 e) { done.append(e); });
    }
    bool finished()
    {
        // Waits at most 8000 ms for the first completion.
        return waitFor([this] { return !done.isEmpty(); }, 8000);
    }
};

TEST(DnsQuery, AnswersAndAdditionalRecordsAreCountedAndDecoded)
{
    QueryFixture f;
    f.peer.answer = [](const QByteArray& query) {
        const QByteArray mx1 = rr(ptr(12), 15, u16(10) + name({ "mx1" }, ptr(12)));
        const QByteArray mx2 = rr(ptr(12), 15, u16(20) + name({ "mx2" }, ptr(12)));
        const QByteArray a = rr(name({ "mx1" }, ptr(12)), 1, QByteArray("\x0a\x00\x00\x01", 4));
        // mx1 is the one answer, while mx1's A record and mx2 follow as additional records: an = 1
        // and ar = 2, so type 15 appears in both sections.
        return QList { answerTo(query, 1, mx1 + a + mx2, 2) };
    };
    const int id = f.q.LookupMX(u"example.test"_s);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(f.done, QList<quint16> { 0 });
    EXPECT_EQ(f.q.ResponseID(), id);
    EXPECT_EQ(f.q.QuestionName(), u"example.test"_s);
    EXPECT_EQ(f.q.QuestionType(), 15);
    EXPECT_EQ(f.q.AnswerCountOfType(15), 2); // answer and additional alike
    // Type 0 counts every record of any type: the two MX records and the A record give 3.
    EXPECT_EQ(f.q.AnswerCountOfType(0), 3);
    EXPECT_EQ(f.q.AnswerCountOfType(1), 1);
    DnsRecord rec;
    f.q.GetAnswerRecord(15, 1, rec);
    ASSERT_TRUE(rec.Found);
    EXPECT_EQ(rec.Exchange, u"mx2.example.test"_s);
    EXPECT_EQ(rec.Preference, 20);
    // The index passed in is echoed back in RequestedIndex.
    EXPECT_EQ(rec.RequestedIndex, 1);
    DnsRecord again;
    f.q.GetAnswerRecord(15, 1, again);
    EXPECT_EQ(again.Exchange, rec.Exchange);
    // Only two MX records exist, so index 2 is not found.
    f.q.GetAnswerRecord(15, 2, rec);
    EXPECT_FALSE(rec.Found);
    // Among all records, index 1 is the A record, which sits between the two MX records.
    f.q.GetAnswerRecord(0, 1, rec);
    EXPECT_EQ(rec.IPText, u"10.0.0.1"_s);
}

TEST(DnsQuery, PtrQueriesAskForTheReversedName)
{
    QueryFixture f;
    f.peer.answer = [](const QByteArray& query) {
        return QList { answerTo(query, 1, rr(ptr(12), 12, name({ "host", "example", "test" }))) };
    };
    f.q.LookupPTR(u"10.1.2.3"_s);
    ASSERT_TRUE(f.finished());
    ASSERT_EQ(f.peer.received.size(), 1);
    // The PTR question carries the reversed address under in-addr.arpa, with type 12 and class 1.
    EXPECT_EQ(
        f.peer.received.first().mid(12), name({ "3", "2", "1", "10", "in-addr", "arpa" }) + u16(12) + u16(1));
    EXPECT_EQ(f.peer.received.first().mid(2, 2), u16(0x0100));
    EXPECT_EQ(f.q.QuestionName(), u"3.2.1.10.in-addr.arpa"_s);
    DnsRecord rec;
    f.q.GetAnswerRecord(12, 0, rec);
    EXPECT_EQ(rec.DomainName, u"host.example.test"_s);
}

TEST(DnsQuery, AReplyToAnotherIdIsIgnored)
{
    QueryFixture f;
    f.peer.answer = [](const QByteArray& query) {
        // The forged reply has the low byte of its ID XORed with 0x55, so its ID no longer
        // matches. It is sent first, and it must be dropped without ending the query.
        QByteArray forged = answerTo(query, 1, rr(ptr(12), 1, "\x06\x06\x06\x06"));
        forged[1] = char(forged[1] ^ 0x55);
        return QList { forged, answerTo(query, 1, rr(ptr(12), 1, "\x0a\x01\x02\x03")) };
    };
    f.q.LookupA(u"example.test"_s);
    ASSERT_TRUE(f.finished());
    // A short extra wait gives any second completion a chance to arrive before done is checked.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f.done, QList<quint16> { 0 });
    DnsRecord rec;
    f.q.GetAnswerRecord(1, 0, rec);
    EXPECT_EQ(rec.IPText, u"10.1.2.3"_s);
}

TEST(DnsQuery, HostileRepliesEndInAnErrorAndOfferNothing)
{
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray&)> make;
        quint16 error;
    } cases[] = {
        { "pointer loop",
            [](const QByteArray& q) -> QByteArray {
                // With no question, the answer's name a starts at offset 12, and its pointer leads
                // back to that same name.
                return q.left(2) + u16(0x8180) + u16(0) + u16(1) + u16(0) + u16(0) + name({ "a" }, ptr(12))
                    + u16(1) + u16(1) + u32(1) + u16(4) + "abcd";
            },
            kDnsMalformedReply },
        { "counts past the end",
            [](const QByteArray& q) -> QByteArray {
                // Claims nine answers where only one follows.
                return answerTo(q, 9, rr(ptr(12), 1, "\x01\x02\x03\x04"));
            },
            kDnsMalformedReply },
        { "truncated name",
            [](const QByteArray& q) -> QByteArray {
                // A length byte of 7 followed by only 3 bytes.
                return answerTo(q, 1,
                    QByteArray("\x07"
                               "exa",
                        4));
            },
            kDnsMalformedReply },
        { "not a response", [](const QByteArray& q) -> QByteArray { return q; }, kDnsNotResponse },
        { "short", [](const QByteArray& q) -> QByteArray { return q.left(5); }, kDnsShortReply },
    };
    for (const auto& c : cases) {
        QueryFixture f;
        f.peer.answer = [&](const QByteArray& query) { return QList { c.make(query) }; };
        f.q.LookupA(u"example.test"_s);
        ASSERT_TRUE(f.finished()) << c.what;
        EXPECT_EQ(f.done, QList<quint16> { c.error }) << c.what;
        // After any failure nothing is offered: both the total count and ANCount stay at 0.
        EXPECT_EQ(f.q.AnswerCountOfType(0), 0) << c.what;
        EXPECT_EQ(f.q.ANCount(), 0) << c.what;
    }
}

TEST(DnsQuery, ASilentServerTimesOutWhileTheOwningThreadRunsOn)
{
    QueryFixture f;
    f.peer.answer = [](const QByteArray&) { return QList<QByteArray> {}; };
    f.q.SetReplyTimeout(700);
    // A 20 ms timer over about 700 ms would fire about 35 times. Requiring 15 allows for a slow
    // machine and still shows that the thread kept running.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer t;
    t.start();
    f.q.LookupA(u"example.test"_s);
    ASSERT_TRUE(f.finished());
    EXPECT_EQ(f.done, QList<quint16> { kDnsTimedOut });
    EXPECT_GE(t.elapsed(), 650);
    // The lookup never held the thread: the timer kept firing all along.
    EXPECT_GE(ticks, 15);
}

TEST(DnsQuery, AServerThatCannotBeUsedIsAnErrorNeverASuccess)
{
    TDnsQuery q;
    QList<quint16> done;
    QObject::connect(&q, &TDnsQuery::OnRequestDone, [&](TDnsQuery*, quint16 e) { done.append(e); });
    q.SetAddr(QString()); // "Connect: No IP Address Specified" carries no socket code
    q.LookupA(u"example.test"_s);
    // done is checked without waiting, so the failure is reported before LookupA returns, and the
    // component is no longer busy.
    EXPECT_EQ(done, QList<quint16> { 10022 });
    EXPECT_FALSE(q.Busy());
}

TEST(DnsQuery, AClosedServerPortIsReported)
{
    TDnsQuery q;
    QList<quint16> done;
    QObject::connect(&q, &TDnsQuery::OnRequestDone, [&](TDnsQuery*, quint16 e) { done.append(e); });
    q.SetAddr(u"127.0.0.1"_s);
    q.SetPort(QString::number(closedPort(true)));
    q.LookupA(u"example.test"_s);
    ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }));
    EXPECT_EQ(done, QList<quint16> { 10061 });
}

TEST(DnsQuery, ASecondQueryAbandonsTheFirst)
{
    QueryFixture f;
    f.peer.answer = [](const QByteArray&) { return QList<QByteArray> {}; };
    const int first = f.q.LookupA(u"example.test"_s);
    // Waiting for the first query to arrive makes sure the second lookup replaces a query that is
    // already in flight.
    ASSERT_TRUE(waitFor([&] { return f.peer.received.size() == 1; }));
    const int second = f.q.LookupA(u"example.test"_s);
    ASSERT_TRUE(waitFor([&] { return f.peer.received.size() == 2; }));
    // The second lookup takes the next ID in turn.
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(f.done.isEmpty()); // the first is abandoned without an event
    // The first query's late reply reaches the new socket too, and is not taken for the answer.
    f.peer.sendTo(answerTo(f.peer.received.at(0), 1, rr(ptr(12), 1, QByteArray("\x0a\x00\x00\x01", 4))),
        f.peer.senderPorts.at(1));
    f.peer.sendTo(answerTo(f.peer.received.at(1), 1, rr(ptr(12), 1, QByteArray("\x0a\x00\x00\x02", 4))),
        f.peer.senderPorts.at(1));
    ASSERT_TRUE(f.finished());
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f.done, QList<quint16> { 0 });
    EXPECT_EQ(f.q.ResponseID(), second);
    DnsRecord rec;
    f.q.GetAnswerRecord(1, 0, rec);
    EXPECT_EQ(rec.IPText, u"10.0.0.2"_s);
}

TEST(DnsQuery, FreeingTheComponentInItsHandlerIsSafe)
{
    UdpPeer peer;
    // An answer with no records is enough to end the lookup.
    peer.answer = [](const QByteArray& query) { return QList { answerTo(query, 0, {}) }; };
    auto* q = new TDnsQuery;
    q->SetAddr(u"127.0.0.1"_s);
    q->SetPort(peer.portText());
    bool freed = false;
    // The handler deletes the component from inside its own signal. The 50 ms wait after freed
    // becomes true lets any later use of the deleted object show up.
    QObject::connect(q, &TDnsQuery::OnRequestDone, [&](TDnsQuery* sender, quint16) {
        delete sender;
        freed = true;
    });
    q->LookupA(u"example.test"_s);
    ASSERT_TRUE(waitFor([&] { return freed; }));
    waitFor([] { return false; }, 50);
}

// A TCP responder: reads one framed query and answers with what reply() makes of it, sent as
// the test says.
struct TcpResponder {
    TcpPeer peer;
    std::function<QByteArray(const QByteArray&)> reply;
    bool byteByByte = false;
    bool closeEarly = false;

    TcpResponder()
    {
        // The handler returns until received holds the 2-byte length prefix and the whole query it
        // announces, then answers once.
        peer.onData = [this](QTcpSocket* s, const QByteArray&) {
            if (peer.received.size() < 2)
                return;
            const int len = qFromBigEndian<quint16>(peer.received.constData());
            if (peer.received.size() < 2 + len)
                return;
            const QByteArray answer = reply(peer.received.mid(2, len));
            // closeEarly keeps the full length in the prefix but sends only half the message. A
            // 40-byte answer, for example, is announced as 40 with only 20 bytes following.
            const QByteArray framed = closeEarly
                ? u16(quint16(answer.size())) + answer.left(answer.size() / 2)
                : u16(quint16(answer.size())) + answer;
            if (!byteByByte) {
                s->write(framed);
                if (closeEarly)
                    s->disconnectFromHost();
                return;
            }
            // A timer owned by the socket writes one byte every 2 ms. pos is shared between ticks,
            // so each tick continues where the last one stopped.
            auto* timer = new QTimer(s);
            auto pos = std::make_shared<int>(0);
            QObject::connect(timer, &QTimer::timeout, s, [s, framed, pos, timer] {
                s->write(framed.mid((*pos)++, 1));
                s->flush();
                if (*pos >= framed.size())
                    timer->stop();
            });
            timer->start(2);
        };
    }
};

TEST(DnsQuery, OverTcpAReplyInPiecesIsDecodedOnceWhenComplete)
{
    TcpResponder r;
    r.byteByByte = true;
    r.reply = [](const QByteArray& query) { return answerTo(query, 1, rr(ptr(12), 1, "\x0a\x01\x02\x03")); };
    TDnsQuery q;
    QList<quint16> done;
    QObject::connect(&q, &TDnsQuery::OnRequestDone, [&](TDnsQuery*, quint16 e) { done.append(e); });
    q.SetUseTCP(true);
    q.SetAddr(u"127.0.0.1"_s);
    q.SetPort(r.peer.portText());
    q.LookupA(u"example.test"_s);
    ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }, 8000));
    // The extra wait checks that the pieces do not lead to a second completion.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(done, QList<quint16> { 0 });
    DnsRecord rec;
    q.GetAnswerRecord(1, 0, rec);
    EXPECT_EQ(rec.IPText, u"10.1.2.3"_s);
}

TEST(DnsQuery, OverTcpAnEarlyCloseOrAnEmptyLengthEndsTheQuery)
{
    for (const bool empty : { false, true }) {
        TcpResponder r;
        // Two cases: a reply cut short by a close, and a reply announced with length 0.
        r.closeEarly = !empty;
        r.reply = [&](const QByteArray& query) {
            return empty ? QByteArray() : answerTo(query, 1, rr(ptr(12), 1, "\x0a\x01\x02\x03"));
        };
        TDnsQuery q;
        QList<quint16> done;
        QObject::connect(&q, &TDnsQuery::OnRequestDone, [&](TDnsQuery*, quint16 e) { done.append(e); });
        q.SetUseTCP(true);
        q.SetAddr(u"127.0.0.1"_s);
        q.SetPort(r.peer.portText());
        q.LookupA(u"example.test"_s);
        ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }, 8000));
        // A length-0 reply gives kDnsShortReply, while the early close ends the query with 10053.
        EXPECT_EQ(done, QList<quint16> { quint16(empty ? kDnsShortReply : 10053) });
    }
}

TEST(DnsQuery, ARefusedTcpConnectEndsTheQuery)
{
    TDnsQuery q;
    QList<quint16> done;
    QObject::connect(&q, &TDnsQuery::OnRequestDone, [&](TDnsQuery*, quint16 e) { done.append(e); });
    q.SetUseTCP(true);
    q.SetAddr(u"127.0.0.1"_s);
    q.SetPort(QString::number(closedPort(false)));
    q.LookupA(u"example.test"_s);
    ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }));
    // The short wait shows that the refused connect reports once, not twice.
    waitFor([] { return false; }, 50);
    EXPECT_EQ(done, QList<quint16> { 10061 });
}

// END: the component against in-test responders

} // namespace
