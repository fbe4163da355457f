/*
 * Builds DNS query messages and decodes replies into plain records, with the wire parsing done by
 * DnsWire::Message. DecodeDnsReply fully decodes every answer, authority and additional record
 * into a throwaway DnsRecord. It keeps only each record's section, number and type, and refuses
 * the whole reply if any record fails. DecodeDnsRecord later parses the same bytes again and
 * decodes one chosen entry. Per-type data decoding in decodeData stays inside the record's own
 * data range, not just the message.
 */
#include "names/DnsQueryDecode.h"

#include <cmath>

#include <QStringList>
#include <QUrl>
#include <QtEndian>

#include "platform/SocketCalls.h"

using namespace Qt::StringLiterals;

namespace {

using DnsWire::Message;
using DnsWire::Section;

// A character-string's bytes as text: printable ASCII as it is (a backslash doubled), anything
// else as \DDD, so no control character reaches the window that shows it.
QString escapedText(std::span<const quint8> bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (const quint8 b : bytes) {
        // Example: the bytes 'a', 0x5C, 0x07 become an a, two backslashes, then \007; bytes
        // outside 0x20 to 0x7E are always written as three decimal digits.
        if (b == '\\')
            text += u"\\\\"_s;
        else if (b >= 0x20 && b <= 0x7E)
            text += QLatin1Char(char(b));
        else
            text += u"\\"_s + QString::number(int(b)).rightJustified(3, u'0');
    }
    return text;
}

// The character-strings of [pos, end): false when one runs past end.
bool characterStrings(std::span<const quint8> msg, int pos, int end, QStringList& out)
{
    while (pos < end) {
        const int len = msg[size_t(pos)];
        // Each string is a length byte followed by that many bytes. For example, pos 10, end 14
        // and length 4 would need bytes 11 to 14 plus the step to 15, so 15 > 14 refuses it. A
        // zero length gives an empty string.
        if (pos + 1 + len > end)
            return false;
        out.append(escapedText(msg.subspan(size_t(pos + 1), size_t(len))));
        pos += 1 + len;
    }
    return true;
}

// A name inside a record's data [pos, end): its text, with pos moved past it.
bool nameIn(const Message& m, int& pos, int end, QString& name)
{
    if (pos >= end)
        return false;
    // The second value is the number of bytes the name takes at pos. A name that runs past the
    // record's data is refused even if it still fits in the message.
    const auto expanded = m.expandName(pos);
    if (!expanded || pos + expanded->second > end)
        return false;
    name = expanded->first;
    pos += expanded->second;
    return true;
}

// RFC 1876 "XeY": X times 10 to the Y centimetres.
double locMetres(quint8 b)
{
    // Example: 0x12 is mantissa 1 and exponent 2, so 100 cm, which gives 1.0 m.
    const int mantissa = b >> 4;
    const int exponent = b & 0xF;
    return mantissa * std::pow(10.0, exponent) / 100.0;
}

void locAngle(quint32 v, int& deg, int& min, int& sec, int& thousandths, QChar& hemisphere, char positive,
    char negative)
{
    // The angle is stored as thousandths of an arc second offset from 2^31, and a negative offset
    // selects the negative hemisphere. Example: 2^31 + 3723004 gives 1 degree, 2 minutes, 3
    // seconds, 4 thousandths, positive.
    const qint64 offset = qint64(v) - (qint64(1) << 31);
    hemisphere = QLatin1Char(offset >= 0 ? positive : negative);
    qint64 mag = offset < 0 ? -offset : offset;
    deg = int(mag / 3600000);
    mag %= 3600000;
    min = int(mag / 60000);
    mag %= 60000;
    sec = int(mag / 1000);
    thousandths = int(mag % 1000);
}

bool decodeLoc(std::span<const quint8> d, TLocInfo& loc)
{
    // Reads 16 bytes without checking; the LOC case in decodeData refuses shorter data before
    // calling here.
    loc.Version = d[0];
    loc.SizeMetres = locMetres(d[1]);
    loc.HorizPrecisionMetres = locMetres(d[2]);
    loc.VertPrecisionMetres = locMetres(d[3]);
    locAngle(qFromBigEndian<quint32>(d.data() + 4), loc.LatDegrees, loc.LatMinutes, loc.LatSeconds,
        loc.LatThousandths, loc.LatHemisphere, 'N', 'S');
    locAngle(qFromBigEndian<quint32>(d.data() + 8), loc.LongDegrees, loc.LongMinutes, loc.LongSeconds,
        loc.LongThousandths, loc.LongHemisphere, 'E', 'W');
    // Altitude is centimetres offset by 10000000 and rounded half away from zero: 10012345 gives
    // 123 m, and 9999950 (-0.5 m) gives -1.
    const qint64 alt = qint64(qFromBigEndian<quint32>(d.data() + 12)) - 10000000;
    loc.AltitudeMetres = int(std::llround(double(alt) / 100.0));
    return true;
}

// The record's data by type, bounded by its data length.
bool decodeData(const Message& m, const DnsWire::Record& r, DnsRecord& rec)
{
    const std::span<const quint8> msg = m.bytes();
    const int start = r.rdOffset;
    const int end = r.rdOffset + r.rdLength;
    const std::span<const quint8> data = msg.subspan(size_t(start), r.rdLength);
    int pos = start;
    switch (r.type) {
    case 1: // A
        // An A record must be exactly 4 bytes; they are passed to addressText as they lie in the
        // message.
        if (r.rdLength != 4)
            return false;
        std::copy(data.begin(), data.end(), rec.IPAddress.begin());
        rec.IPText = SocketCalls::addressText(qFromUnaligned<quint32>(data.data()));
        return true;
    case 2: // NS
    case 3: // MD
    case 4: // MF
    case 5: // CNAME
    case 7: // MB
    case 8: // MG
    case 9: // MR
    case 12: // PTR
        // All these types hold a single name, decoded from the start of the data.
        return nameIn(m, pos, end, rec.DomainName);
    case 16: { // TXT: character-strings, never a name
        QStringList parts;
        // TXT strings are joined with one blank, so "v=spf1" and "-all" become "v=spf1 -all".
        if (!characterStrings(msg, start, end, parts))
            return false;
        rec.DomainName = parts.join(u' ');
        return true;
    }
    case 6: // SOA
        // SOA data is two names followed by five 32-bit fields (20 bytes), all within the data
        // length.
        if (!nameIn(m, pos, end, rec.MName) || !nameIn(m, pos, end, rec.RName) || pos + 20 > end)
            return false;
        rec.Serial = qFromBigEndian<quint32>(msg.data() + pos);
        rec.Refresh = qFromBigEndian<quint32>(msg.data() + pos + 4);
        rec.Retry = qFromBigEndian<quint32>(msg.data() + pos + 8);
        rec.Expire = qFromBigEndian<quint32>(msg.data() + pos + 12);
        rec.Minimum = qFromBigEndian<quint32>(msg.data() + pos + 16);
        return true;
    case 13: { // HINFO: CPU and OS character-strings
        QStringList parts;
        // HINFO must be exactly two strings; HInfo keeps up to the first 4 raw data bytes whatever
        // the strings' lengths.
        if (!characterStrings(msg, start, end, parts) || parts.size() != 2)
            return false;
        std::copy_n(data.begin(), std::min<size_t>(4, data.size()), rec.HInfo.begin());
        rec.HInfoCPU = parts.at(0);
        rec.HInfoOS = parts.at(1);
        return true;
    }
    case 14: // MINFO
        // The second name is read where the first ended, because nameIn advances pos.
        return nameIn(m, pos, end, rec.RMailBx) && nameIn(m, pos, end, rec.EMailBx);
    case 15: // MX
        // MX needs 2 preference bytes plus at least one byte for the exchange name.
        if (r.rdLength < 3)
            return false;
        rec.Preference = qFromBigEndian<quint16>(data.data());
        pos += 2;
        return nameIn(m, pos, end, rec.Exchange);
    case 28: // AAAA
        if (r.rdLength != 16)
            return false;
        std::copy(data.begin(), data.end(), rec.AAAA.begin());
        rec.AAAAText = SocketCalls::address6Text(data.data());
        return true;
    case 29: // LOC
        // LocData keeps the first 16 raw bytes; any further bytes are not decoded.
        if (r.rdLength < 16)
            return false;
        std::copy_n(data.begin(), 16, rec.LocData.begin());
        return decodeLoc(data, rec.Loc);
    default:
        // Other types pass with only the common fields set, so they never make a reply malformed.
        return true; // kept undecoded
    }
}

bool decodeAt(const Message& m, const DnsReply::Entry& e, DnsRecord& rec)
{
    // Fails when the message has no record at that section and number.
    const std::optional<DnsWire::Record> r = m.record(e.Section, e.Number);
    if (!r)
        return false;
    rec.Name = r->name;
    rec.Type = r->type;
    rec.Class = r->cls;
    rec.TTL = r->ttl;
    rec.DataLength = r->rdLength;
    return decodeData(m, *r, rec);
}

} // namespace

std::optional<QByteArray> BuildDnsQuery(quint16 id, const QString& name, quint16 type)
{
    QByteArray wire;
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        // Pure ASCII names go out unchanged as Latin-1 bytes; only names with a non-ASCII
        // character go through the ACE conversion.
        wire = name.toLatin1();
    } else {
        // IDNA: the resolver and the servers know names only in their ACE form.
        wire = QUrl::toAce(name);
        // An empty ACE result means the name could not be converted, so no query is built.
        if (wire.isEmpty())
            return std::nullopt;
    }
    // The last argument is the query class (1, IN).
    return DnsWire::buildQuery(id, wire, type, 1);
}

DnsReply DecodeDnsReply(std::span<const quint8> reply)
{
    DnsReply out;
    out.ResponseLen = int(reply.size());
    const std::optional<DnsWire::Header> header = DnsWire::readHeader(reply);
    if (!header) {
        out.Error = kDnsShortReply;
        return out;
    }
    // QR is checked before the full parse, so a query message sent back gives kDnsNotResponse
    // rather than kDnsMalformedReply.
    if (!header->qr) {
        out.Error = kDnsNotResponse;
        return out;
    }
    const std::optional<Message> m = Message::parse(reply);
    if (!m) {
        out.Error = kDnsMalformedReply;
        return out;
    }
    out.Header = *header;
    // A header-only reply (REFUSED, FORMERR) has no question: empty name, type and class 0.
    if (const auto q = m->record(Section::Question, 0)) {
        out.QuestionName = q->name;
        out.QuestionType = q->type;
        out.QuestionClass = q->cls;
    }
    // Records are listed answers first, then authority, then additional, each in message order;
    // position indexes this list.
    for (const Section s : { Section::Answer, Section::Authority, Section::Additional }) {
        for (int i = 0; i < m->count(s); ++i) {
            DnsRecord rec;
            const DnsReply::Entry e { s, i, 0 };
            // Every record is checked now, so none fails when it is asked for.
            if (!decodeAt(*m, e, rec)) {
                // A fresh reply is returned so that the header and question already filled are not
                // kept alongside the error.
                DnsReply bad;
                bad.ResponseLen = out.ResponseLen;
                bad.Error = kDnsMalformedReply;
                return bad;
            }
            out.Records.append({ s, i, rec.Type });
        }
    }
    return out;
}

bool DecodeDnsRecord(std::span<const quint8> reply, const DnsReply& decoded, int position, DnsRecord& rec)
{
    if (decoded.Error != 0 || position < 0 || position >= decoded.Records.size())
        return false;
    // The Message is not kept between calls, so the bytes are parsed again; they must be the ones
    // DecodeDnsReply saw.
    const std::optional<Message> m = Message::parse(reply);
    return m && decodeAt(*m, decoded.Records.at(position), rec);
}

QString ReverseLabels(const QString& text)
{
    // A trailing dot moves to the front: "1.2.3.4." becomes ".4.3.2.1".
    QStringList labels = text.split(u'.');
    std::reverse(labels.begin(), labels.end());
    return labels.join(u'.');
}
