/*
 * Builds DNS queries and reads replies through libresolv. buildQuery lets res_mkquery encode into
 * a fixed buffer and then overwrites its ID and flags. readHeader decodes the 12 fixed bytes by
 * hand. Message::parse validates with ns_initparse and keeps the resulting ns_msg behind Parsed;
 * count, record and expandName then read that handle and the caller's span.
 */
#include "platform/DnsWire.h"

#include <netinet/in.h>

#include <arpa/nameser.h>
#include <resolv.h>

#include <cstring>

#include <QtEndian>

namespace DnsWire {

std::optional<QByteArray> buildQuery(quint16 id, const QByteArray& name, quint16 type, quint16 cls)
{
    // The longest valid query: 12 header bytes, 255 name bytes, type and class.
    unsigned char buf[NS_PACKETSZ];
    // res_mkquery reads a C string, so a NUL would cut the name short; such names are refused
    // instead.
    if (name.contains('\0'))
        return std::nullopt;
    const int len
        = ::res_mkquery(ns_o_query, name.constData(), cls, type, nullptr, 0, nullptr, buf, sizeof buf);
    // 17 bytes (12 header, 1 for the root name, 2 type, 2 class) is the smallest query; a negative
    // failure return also lands here.
    if (len < NS_HFIXEDSZ + 1 + 2 * NS_INT16SZ)
        return std::nullopt;
    // res_mkquery draws a random ID and sets its own flags: the caller's header is written over them.
    qToBigEndian<quint16>(id, buf);
    // Only the recursion-desired bit is set; every other flag bit, the opcode and the rcode are
    // zero.
    qToBigEndian<quint16>(0x0100, buf + 2);
    return QByteArray(reinterpret_cast<const char*>(buf), len);
}

std::optional<Header> readHeader(std::span<const quint8> message)
{
    if (message.size() < NS_HFIXEDSZ)
        return std::nullopt;
    const quint8* p = message.data();
    // For example, flags 0x8180 decode to qr and rd and ra true, opcode 0, aa and tc false, z 0
    // and rcode 0.
    const quint16 flags = qFromBigEndian<quint16>(p + 2);
    Header h;
    h.id = qFromBigEndian<quint16>(p);
    h.qr = flags & 0x8000;
    h.opcode = (flags >> 11) & 0xF;
    h.aa = flags & 0x0400;
    h.tc = flags & 0x0200;
    h.rd = flags & 0x0100;
    h.ra = flags & 0x0080;
    h.z = (flags >> 4) & 0x7;
    h.rcode = flags & 0xF;
    h.qdCount = qFromBigEndian<quint16>(p + 4);
    h.anCount = qFromBigEndian<quint16>(p + 6);
    h.nsCount = qFromBigEndian<quint16>(p + 8);
    h.arCount = qFromBigEndian<quint16>(p + 10);
    return h;
}

// This keeps the libresolv ns_msg type out of the public header; holding it by unique_ptr makes
// Message move-only.
struct Message::Parsed {
    ns_msg msg;
};

namespace {

    // Additional maps to ns_s_ar after the switch, and so does any value outside the enum.
    ns_sect toSect(Section s)
    {
        switch (s) {
        case Section::Question:
            return ns_s_qd;
        case Section::Answer:
            return ns_s_an;
        case Section::Authority:
            return ns_s_ns;
        case Section::Additional:
            break;
        }
        return ns_s_ar;
    }

} // namespace

Message::Message(std::span<const quint8> bytes, std::unique_ptr<Parsed> parsed)
    : m_bytes(bytes)
    , m_parsed(std::move(parsed))
{
}

Message::~Message() = default;
// These are defaulted here because unique_ptr<Parsed> needs the complete type to destroy it.
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(Message&&) noexcept = default;

std::optional<Message> Message::parse(std::span<const quint8> message)
{
    // Sizes above 0xFFFF are refused before the narrowing to int that ns_initparse takes.
    if (message.size() < NS_HFIXEDSZ || message.size() > 0xFFFF)
        return std::nullopt;
    auto parsed = std::make_unique<Parsed>();
    if (::ns_initparse(message.data(), int(message.size()), &parsed->msg) != 0)
        return std::nullopt;
    return Message(message, std::move(parsed));
}

int Message::count(Section section) const
{
    return ns_msg_count(m_parsed->msg, toSect(section));
}

std::optional<Record> Message::record(Section section, int n) const
{
    if (n < 0 || n >= count(section))
        return std::nullopt;
    // ns_parserr moves the handle's cursor: work on a copy so the message stays const.
    ns_msg msg = m_parsed->msg;
    ns_rr rr {};
    if (::ns_parserr(&msg, toSect(section), n, &rr) != 0)
        return std::nullopt;
    Record r;
    r.name = QString::fromLatin1(rr.name, qsizetype(::strnlen(rr.name, sizeof rr.name)));
    r.type = ns_rr_type(rr);
    r.cls = ns_rr_class(rr);
    // Question entries carry no TTL or data, so those fields stay 0.
    if (section != Section::Question) {
        r.ttl = ns_rr_ttl(rr);
        r.rdLength = ns_rr_rdlen(rr);
        // ns_initparse was given m_bytes.data(), so rdata points into the same buffer and the
        // difference is an offset into the message.
        r.rdOffset = int(ns_rr_rdata(rr) - m_bytes.data());
    }
    return r;
}

std::optional<std::pair<QString, int>> Message::expandName(int offset) const
{
    if (offset < 0 || size_t(offset) >= m_bytes.size())
        return std::nullopt;
    char text[NS_MAXDNAME];
    const int used = ::dn_expand(
        m_bytes.data(), m_bytes.data() + m_bytes.size(), m_bytes.data() + offset, text, sizeof text);
    // dn_expand returns the count of compressed bytes it consumed, or -1 on failure.
    if (used <= 0)
        return std::nullopt;
    // The root is the empty name.
    return std::make_pair(QString::fromLatin1(text, qsizetype(::strnlen(text, sizeof text))), used);
}

} // namespace DnsWire
