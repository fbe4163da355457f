#pragma once

#include <array>
#include <optional>
#include <span>

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/DnsWire.h"

// The DNS component's message work, apart from its transport: a query built by the C library's
// resolver, and a reply checked whole (header, question, every record and its data) before any
// of it is offered. A reply either decodes completely or is refused with an error code.

// Error codes of the DNS component (beside the socket's own codes).
constexpr quint16 kDnsShortReply = 10; // fewer than 12 bytes
constexpr quint16 kDnsNotResponse = 11; // the QR bit is not set
constexpr quint16 kDnsMalformedReply = 12; // a count, name, record or its data does not fit
constexpr quint16 kDnsInvalidName = 13; // the name to query is not a valid domain name
constexpr quint16 kDnsTimedOut = 10060; // no reply in time

// A LOC record's data (RFC 1876), decoded.
struct TLocInfo {
    quint8 Version = 0;
    double SizeMetres = 0; // the sphere's diameter
    double HorizPrecisionMetres = 0;
    double VertPrecisionMetres = 0;
    // Latitude and longitude: degrees, minutes, seconds and thousandths, and the hemisphere
    // letter (N/S, E/W).
    int LatDegrees = 0;
    int LatMinutes = 0;
    int LatSeconds = 0;
    int LatThousandths = 0;
    QChar LatHemisphere;
    int LongDegrees = 0;
    int LongMinutes = 0;
    int LongSeconds = 0;
    int LongThousandths = 0;
    QChar LongHemisphere;
    int AltitudeMetres = 0;
};

// One resource record as GetAnswerRecord gives it.
struct DnsRecord {
    bool Found = false;
    qint32 RequestedType = 0;
    qint32 RequestedIndex = 0;
    QString Name;
    quint16 Type = 0;
    quint16 Class = 0;
    quint32 TTL = 0;
    quint16 DataLength = 0;
    // A
    std::array<quint8, 4> IPAddress {};
    QString IPText;
    // NS, MD, MF, CNAME, MB, MG, MR, PTR: the name; TXT: its character-strings joined with blanks
    QString DomainName;
    // SOA
    QString MName;
    QString RName;
    quint32 Serial = 0;
    quint32 Refresh = 0;
    quint32 Retry = 0;
    quint32 Expire = 0;
    quint32 Minimum = 0;
    // HINFO: the first 4 data bytes as received, and the two character-strings
    std::array<quint8, 4> HInfo {};
    QString HInfoCPU;
    QString HInfoOS;
    // MINFO
    QString RMailBx;
    QString EMailBx;
    // MX
    quint16 Preference = 0;
    QString Exchange;
    // AAAA, with its text form
    std::array<quint8, 16> AAAA {};
    QString AAAAText;
    // LOC
    std::array<quint8, 16> LocData {};
    TLocInfo Loc;
};

// A reply's header, question and the index of every record after the question.
struct DnsReply {
    quint16 Error = 0; // 0, kDnsShortReply, kDnsNotResponse or kDnsMalformedReply
    int ResponseLen = 0;
    DnsWire::Header Header;
    QString QuestionName;
    quint16 QuestionType = 0;
    quint16 QuestionClass = 0;
    struct Entry {
        DnsWire::Section Section;
        int Number; // within its section
        quint16 Type;
    };
    QList<Entry> Records; // answers, authority and additional records, in message order
};

// A query of type and class 1 for name (non-ASCII names in their ACE form). Nothing when the name
// is not a valid domain name.
std::optional<QByteArray> BuildDnsQuery(quint16 id, const QString& name, quint16 type);

// Decodes a whole reply. Anything short of a reply whose every part fits gives an error and no
// records.
DnsReply DecodeDnsReply(std::span<const quint8> reply);

// The position-th record of a reply decoded by DecodeDnsReply (the same bytes), with its data by
// type. False when the record's data does not fit its type.
bool DecodeDnsRecord(std::span<const quint8> reply, const DnsReply& decoded, int position, DnsRecord& rec);

// The dot-separated labels in reverse order ("1.2.3.4" -> "4.3.2.1").
QString ReverseLabels(const QString& text);
