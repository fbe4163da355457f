#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include <QByteArray>
#include <QString>

// DNS messages (RFC 1035) built and read by the C library's resolver routines: res_mkquery for a
// query, ns_initparse/ns_parserr/dn_expand (libresolv) for a reply. Those bound every length,
// count and compression pointer by the message's received size and reject loops; what they
// return is mapped into plain values here.
namespace DnsWire {

// A standard query: the given ID, flags 0x0100 (recursion desired), one question of name, type
// and class. The name is in the resolver's text form (labels separated by dots, a final dot
// allowed, "." or "" the root, "\." and "\DDD" escapes). Nothing when it is not a valid domain
// name: an empty label, a label over 63 bytes, or more than 255 bytes on the wire.
std::optional<QByteArray> buildQuery(quint16 id, const QByteArray& name, quint16 type, quint16 cls);

// The fixed header of a message of at least 12 bytes, in host byte order.
struct Header {
    quint16 id = 0;
    bool qr = false;
    int opcode = 0;
    bool aa = false;
    bool tc = false;
    bool rd = false;
    bool ra = false;
    int z = 0;
    int rcode = 0;
    quint16 qdCount = 0;
    quint16 anCount = 0;
    quint16 nsCount = 0;
    quint16 arCount = 0;
};
// Nothing for fewer than 12 bytes.
std::optional<Header> readHeader(std::span<const quint8> message);

enum class Section {
    Question,
    Answer,
    Authority,
    Additional,
};

// One resource record (or, in the question section, one question: no TTL and no data).
struct Record {
    QString name; // presentation form: bytes outside 0x21..0x7E as \DDD, "." and "\" escaped
    quint16 type = 0;
    quint16 cls = 0;
    quint32 ttl = 0;
    quint16 rdLength = 0;
    int rdOffset = 0; // where the record's data starts in the message
};

// A message whose every section was walked and found to fit the received bytes exactly. It reads
// the caller's bytes, which must outlive it.
class Message final {
public:
    ~Message();
    Message(Message&&) noexcept;
    Message& operator=(Message&&) noexcept;

    // Nothing when the message is malformed: a count past the end, a record or name running past
    // the received bytes, a compression loop, a reserved label type, bytes left over.
    static std::optional<Message> parse(std::span<const quint8> message);

    int count(Section section) const;
    // The n-th record (from 0) of a section; nothing when n is out of range.
    std::optional<Record> record(Section section, int n) const;
    // A domain name at offset (dn_expand): its text and the bytes it takes there (2 for a
    // pointer). Nothing when it is malformed or starts outside the message.
    std::optional<std::pair<QString, int>> expandName(int offset) const;
    std::span<const quint8> bytes() const { return m_bytes; }

private:
    struct Parsed;
    Message(std::span<const quint8> bytes, std::unique_ptr<Parsed> parsed);

    std::span<const quint8> m_bytes;
    std::unique_ptr<Parsed> m_parsed;
};

} // namespace DnsWire
