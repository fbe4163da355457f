#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The replies a traceroute probe (an ICMP echo request) can get, read from the bytes the kernel
// hands over. Every length is checked before it is read: the bytes come from the network.
//
// Implementation notes: a raw ICMP socket sees every ICMP message that reaches the host (other
// programs' pings included), so a reply counts only when it names our probe: an echo reply by its
// identifier and sequence number, an error by the echo request it quotes (the quoted IPv4 header
// must carry ICMP to the probed address, and the quoted ICMP header our identifier and sequence).
namespace IcmpReply {

enum class Kind {
    EchoReply,
    TimeExceeded,
    Unreachable,
    Other, // another error that quotes our probe (parameter problem, redirect, source quench)
};

struct Reply {
    Kind kind = Kind::Other;
    quint8 type = 0;
    quint8 code = 0;
    // The replying host (network byte order).
    quint32 sourceNetworkOrder = 0;
    // The TTL of the reply's IPv4 packet; -1 when unknown.
    int ttl = -1;
    // The size of the ICMP message received (header and data, without the IPv4 header).
    int icmpBytes = 0;
};

// The probe a reply must answer.
struct Probe {
    quint16 id = 0;
    quint16 sequence = 0;
    quint32 targetNetworkOrder = 0;
};

inline constexpr quint8 kEchoReply = 0;
inline constexpr quint8 kUnreachable = 3;
inline constexpr quint8 kSourceQuench = 4;
inline constexpr quint8 kRedirect = 5;
inline constexpr quint8 kEchoRequest = 8;
inline constexpr quint8 kTimeExceeded = 11;
inline constexpr quint8 kParameterProblem = 12;

// The Internet checksum (RFC 1071) of bytes; 0 when a message that carries its checksum is intact.
quint16 checksum(QByteArrayView bytes);

// An echo request with empty data: 8 bytes with the checksum filled in.
QByteArray echoRequest(quint16 id, quint16 sequence);

// A datagram of a raw ICMP socket (the IPv4 header, then the ICMP message): the reply to probe,
// or nullopt when the datagram is malformed, damaged or answers something else.
std::optional<Reply> parseRawDatagram(QByteArrayView packet, const Probe& probe);

// An ICMP message without its IPv4 header, as an unprivileged ICMP socket hands it over (the
// kernel has checked it): the echo reply to probe, or nullopt. source and ttl come from the
// socket's address and control messages.
std::optional<Reply> parseEchoMessage(
    QByteArrayView message, const Probe& probe, quint32 sourceNetworkOrder, int ttl);

// An ICMP error that an unprivileged ICMP socket reports on its error queue: the kernel hands over
// the ICMP type and code, the offender's address and the part of our echo request that the error
// quoted. The reply to probe when that part names it, else nullopt. The size counted is that of the
// error message as it came: its 8-byte header, the quoted 20-byte IPv4 header (our probes carry no
// options) and the quoted part of the request.
std::optional<Reply> parseQueuedError(QByteArrayView quotedRequest, quint8 type, quint8 code,
    quint32 offenderNetworkOrder, int ttl, const Probe& probe);

} // namespace IcmpReply
