#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/NetTables.h"

struct nlmsghdr;

// sock_diag requests and replies for the inet families: the request builder and the parser that
// turns one reply message into a table row. The transport is platform/Netlink.h.
namespace SockDiag {

// A netlink header and an inet_diag_req_v2 in one block, ready to send.
struct Request {
    alignas(8) unsigned char bytes[128];
    nlmsghdr& header();
};

// A dump of every socket of `family` (AF_INET, AF_INET6) and `protocol` (IPPROTO_TCP, IPPROTO_UDP)
// in any state.
void buildDump(Request& out, int family, int protocol);
// A dump of every TCP socket of both families in one walk of the kernel's tables (the older
// TCPDIAG_GETSOCK request, whose family is "any"). Its replies parse with parseTcp.
void buildTcpDumpAllFamilies(Request& out);
// A look-up of the one TCP socket with these addresses and ports (network order), as IPv4.
// `cookie` 0 means any socket with that tuple.
void buildFind(Request& out, const NetTables::TcpRow& row);
// The destroy request (SOCK_DESTROY) for that socket; `row.cookie` must be the socket's cookie or 0.
void buildDestroy(Request& out, const NetTables::TcpRow& row);

// Maps a Linux TCP state (include/net/tcp_states.h) to the program's codes 1..12; 0 when unknown.
quint32 mapTcpState(unsigned linuxState);

// What the parser made of one reply message.
enum class Parsed {
    Row, // `row` was filled
    Skipped, // a valid message that is not an IPv4 socket (pure IPv6)
    Invalid, // too short or of another type
};

// Parses one SOCK_DIAG_BY_FAMILY (or TCPDIAG_GETSOCK) reply into a TCP row. IPv4-mapped IPv6 sockets become
// IPv4 rows.
Parsed parseTcp(const nlmsghdr& message, NetTables::TcpRow& row);
// The same for a UDP reply.
Parsed parseUdp(const nlmsghdr& message, NetTables::UdpRow& row);

} // namespace SockDiag
