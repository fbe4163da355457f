/*
 * Builds echo requests and recognizes replies to one probe from three sources: raw datagrams with
 * an IPv4 header, bare echo messages and errors from the error queue. Fields are read big-endian,
 * as they travel, and every read goes through byteAt after its caller has checked the length. A
 * reply is accepted only when its identifier and sequence, or those of the request an error
 * quotes, match the Probe.
 */
#include "names/IcmpReply.h"

#include <QtEndian>

namespace IcmpReply {

namespace {

    constexpr qsizetype kIpv4MinHeader = 20;
    constexpr qsizetype kIcmpHeader = 8;
    constexpr quint8 kProtocolIcmp = 1;

    quint8 byteAt(QByteArrayView b, qsizetype i)
    {
        return quint8(b[i]);
    }

    quint16 word16(QByteArrayView b, qsizetype i)
    {
        // Big-endian on any host: the bytes 0x12 0x34 give 0x1234.
        return quint16((quint16(byteAt(b, i)) << 8) | byteAt(b, i + 1));
    }

    // Network-order value of the 32-bit field at i, as the socket structures hold addresses.
    quint32 address32(QByteArrayView b, qsizetype i)
    {
        // The value is assembled from the bytes, then qToBigEndian restores the wire layout, so
        // the result compares equal to network-order addresses.
        const quint32 hostOrder = (quint32(byteAt(b, i)) << 24) | (quint32(byteAt(b, i + 1)) << 16)
            | (quint32(byteAt(b, i + 2)) << 8) | quint32(byteAt(b, i + 3));
        return qToBigEndian(hostOrder);
    }

    // The length of the IPv4 header at the start of b, or 0 when b holds no complete IPv4 header.
    qsizetype ipv4HeaderLength(QByteArrayView b)
    {
        // The high nibble of byte 0 is the version. The low nibble counts the header in 32-bit
        // words, so 0x45 gives 20 bytes and 0x46 gives 24.
        if (b.size() < kIpv4MinHeader || (byteAt(b, 0) >> 4) != 4)
            return 0;
        const qsizetype ihl = qsizetype(byteAt(b, 0) & 0x0F) * 4;
        // Rejecting a length below 20 or past the buffer keeps every later read at ihl in range.
        if (ihl < kIpv4MinHeader || ihl > b.size())
            return 0;
        return ihl;
    }

    Kind kindOfError(quint8 type)
    {
        switch (type) {
        case kTimeExceeded:
            return Kind::TimeExceeded;
        case kUnreachable:
            return Kind::Unreachable;
        default:
            return Kind::Other;
        }
    }

    bool isErrorQuotingADatagram(quint8 type)
    {
        // Only these error types are checked for a quoted datagram after their 8-byte header; any
        // other type is dropped.
        return type == kUnreachable || type == kSourceQuench || type == kRedirect || type == kTimeExceeded
            || type == kParameterProblem;
    }

    // Whether the echo request header at the start of b (at least 8 bytes) is our probe.
    bool isOurRequest(QByteArrayView icmp, const Probe& probe)
    {
        // Byte 1 (code) must be 0; bytes 4-5 are the identifier and 6-7 the sequence.
        return icmp.size() >= kIcmpHeader && byteAt(icmp, 0) == kEchoRequest && byteAt(icmp, 1) == 0
            && word16(icmp, 4) == probe.id && word16(icmp, 6) == probe.sequence;
    }

    // Whether the quoted datagram of an ICMP error (its IPv4 header and at least the first 8 bytes of
    // its ICMP message) is our probe.
    bool quotesOurProbe(QByteArrayView quoted, const Probe& probe)
    {
        const qsizetype ihl = ipv4HeaderLength(quoted);
        if (ihl == 0 || quoted.size() - ihl < kIcmpHeader)
            return false;
        // Byte 9 is the quoted protocol and bytes 16-19 its destination, both inside the header
        // length already checked.
        if (byteAt(quoted, 9) != kProtocolIcmp || address32(quoted, 16) != probe.targetNetworkOrder)
            return false;
        // A fragment other than the first holds no ICMP header.
        if ((word16(quoted, 6) & 0x1FFF) != 0)
            return false;
        return isOurRequest(quoted.sliced(ihl), probe);
    }

} // namespace

// Sums big-endian 16-bit words, adds an odd last byte as a high half, folds the carries back into
// 16 bits and complements. For example, 0xFFFF plus 0x0001 is 0x10000, which folds to 0x0001 and
// gives 0xFFFE.
quint16 checksum(QByteArrayView bytes)
{
    quint32 sum = 0;
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += word16(bytes, i);
    if (i < bytes.size())
        sum += quint32(byteAt(bytes, i)) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum & 0xFFFF);
}

QByteArray echoRequest(quint16 id, quint16 sequence)
{
    // Zero-filled, so the code byte is 0 and the checksum field reads 0 while the sum is taken.
    QByteArray b(kIcmpHeader, '\0');
    b[0] = char(kEchoRequest);
    b[4] = char(id >> 8);
    b[5] = char(id & 0xFF);
    b[6] = char(sequence >> 8);
    b[7] = char(sequence & 0xFF);
    // Once stored big-endian at bytes 2-3, the checksum of the whole message is 0.
    const quint16 sum = checksum(b);
    b[2] = char(sum >> 8);
    b[3] = char(sum & 0xFF);
    return b;
}

std::optional<Reply> parseRawDatagram(QByteArrayView packet, const Probe& probe)
{
    const qsizetype ihl = ipv4HeaderLength(packet);
    if (ihl == 0 || byteAt(packet, 9) != kProtocolIcmp)
        return std::nullopt;
    // The total length (bytes 2-3) bounds the message; a datagram shorter than it was cut short.
    const qsizetype total = word16(packet, 2);
    // A header length plus 8 is the least a message can be; a total past the buffer means the
    // datagram was cut short.
    if (total < ihl + kIcmpHeader || total > packet.size())
        return std::nullopt;
    const QByteArrayView icmp = packet.sliced(ihl, total - ihl);
    // Summed over the whole ICMP message, its own checksum field included.
    if (checksum(icmp) != 0)
        return std::nullopt;

    Reply reply;
    reply.type = byteAt(icmp, 0);
    reply.code = byteAt(icmp, 1);
    // Source address from bytes 12-15 and TTL from byte 8 of the reply's own IPv4 header.
    reply.sourceNetworkOrder = address32(packet, 12);
    reply.ttl = byteAt(packet, 8);
    reply.icmpBytes = int(icmp.size());
    if (reply.type == kEchoReply) {
        // Another program's ping reply differs in identifier or sequence.
        if (word16(icmp, 4) != probe.id || word16(icmp, 6) != probe.sequence)
            return std::nullopt;
        reply.kind = Kind::EchoReply;
        return reply;
    }
    // The quoted datagram starts right after the error's 8-byte header.
    if (!isErrorQuotingADatagram(reply.type) || !quotesOurProbe(icmp.sliced(kIcmpHeader), probe))
        return std::nullopt;
    reply.kind = kindOfError(reply.type);
    return reply;
}

std::optional<Reply> parseEchoMessage(
    QByteArrayView message, const Probe& probe, quint32 sourceNetworkOrder, int ttl)
{
    // No checksum is taken here, unlike parseRawDatagram; only the type, identifier and sequence
    // decide.
    if (message.size() < kIcmpHeader || byteAt(message, 0) != kEchoReply || word16(message, 4) != probe.id
        || word16(message, 6) != probe.sequence)
        return std::nullopt;
    Reply reply;
    reply.kind = Kind::EchoReply;
    reply.type = kEchoReply;
    reply.code = byteAt(message, 1);
    reply.sourceNetworkOrder = sourceNetworkOrder;
    reply.ttl = ttl;
    reply.icmpBytes = int(message.size());
    return reply;
}

std::optional<Reply> parseQueuedError(QByteArrayView quotedRequest, quint8 type, quint8 code,
    quint32 offenderNetworkOrder, int ttl, const Probe& probe)
{
    if (!isErrorQuotingADatagram(type) || !isOurRequest(quotedRequest, probe))
        return std::nullopt;
    Reply reply;
    reply.kind = kindOfError(type);
    reply.type = type;
    reply.code = code;
    reply.sourceNetworkOrder = offenderNetworkOrder;
    reply.ttl = ttl;
    // For example, a quoted part of 8 bytes counts 8 + 20 + 8 = 36.
    reply.icmpBytes = int(kIcmpHeader + kIpv4MinHeader + quotedRequest.size());
    return reply;
}

} // namespace IcmpReply
