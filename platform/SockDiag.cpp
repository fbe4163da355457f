/*
 * Builds sock_diag netlink requests into a caller's fixed byte buffer and parses replies into
 * NetTables rows. Requests are an nlmsghdr plus an inet_diag_req_v2, or the older inet_diag_req
 * for the all-family TCP dump; find and destroy requests name one connection by its tuple and,
 * when set, its cookie. Replies are checked for type and length, kept only when IPv4 or
 * IPv4-mapped, and their TCP state is translated.
 */
#include "platform/SockDiag.h"

#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace SockDiag {

namespace {

    struct RequestBlock {
        nlmsghdr header;
        inet_diag_req_v2 req;
    };
    // Both layouts are written straight into Request::bytes, so each must fit in it.
    static_assert(sizeof(RequestBlock) <= sizeof(Request::bytes));

    struct CompatBlock {
        nlmsghdr header;
        inet_diag_req req;
    };
    static_assert(sizeof(CompatBlock) <= sizeof(Request::bytes));

    RequestBlock& block(Request& r)
    {
        static_assert(alignof(RequestBlock) <= 8);
        return *reinterpret_cast<RequestBlock*>(r.bytes);
    }

    void fill(Request& out, uint16_t type, uint16_t flags, int family, int protocol)
    {
        // Zeroing first leaves every field not set below, such as addresses, ports and interface,
        // at 0.
        std::memset(out.bytes, 0, sizeof out.bytes);
        RequestBlock& b = block(out);
        b.header.nlmsg_len = NLMSG_LENGTH(sizeof(inet_diag_req_v2));
        b.header.nlmsg_type = type;
        b.header.nlmsg_flags = NLM_F_REQUEST | flags;
        b.req.sdiag_family = uint8_t(family);
        b.req.sdiag_protocol = uint8_t(protocol);
        b.req.idiag_states = ~0u; // every state
        // INET_DIAG_NOCOOKIE in both words means the request does not match on a cookie.
        b.req.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        b.req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    }

    void fillTuple(inet_diag_sockid& id, const NetTables::TcpRow& row)
    {
        // The id holds addresses and ports in network order, as the row does.
        id.idiag_src[0] = row.localAddr;
        id.idiag_dst[0] = row.remoteAddr;
        id.idiag_sport = row.localPort;
        id.idiag_dport = row.remotePort;
        // A nonzero cookie is split into low and high words: 0x0000000500000007 gives [0] = 7 and
        // [1] = 5.
        if (row.cookie != 0) {
            id.idiag_cookie[0] = uint32_t(row.cookie);
            id.idiag_cookie[1] = uint32_t(row.cookie >> 32);
        }
    }

    bool isV4Mapped(const uint32_t a[4])
    {
        // ::ffff:a.b.c.d has two zero words, then 0x0000ffff in network order, then the IPv4
        // address in the last word.
        return a[0] == 0 && a[1] == 0 && a[2] == htonl(0xffff);
    }

    bool isZero(const uint32_t a[4])
    {
        return (a[0] | a[1] | a[2] | a[3]) == 0;
    }

    // The fixed part of a reply, or nullptr when the message is not a whole inet_diag_msg.
    const inet_diag_msg* diagMessage(const nlmsghdr& h, bool tcp)
    {
        // The older TCPDIAG_GETSOCK type is accepted only when parsing TCP, matching the older
        // request built below.
        const bool type = h.nlmsg_type == SOCK_DIAG_BY_FAMILY || (tcp && h.nlmsg_type == TCPDIAG_GETSOCK);
        if (!type || h.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return nullptr;
        return static_cast<const inet_diag_msg*>(NLMSG_DATA(&h));
    }

    // Takes the IPv4 addresses of a reply: the first word of each for AF_INET, the last word of an
    // IPv4-mapped address for AF_INET6 (a listener's unspecified remote address stays 0).
    bool ipv4Addresses(const inet_diag_msg& m, uint32_t& local, uint32_t& remote)
    {
        if (m.idiag_family == AF_INET) {
            local = m.id.idiag_src[0];
            remote = m.id.idiag_dst[0];
            return true;
        }
        // Any other IPv6 socket is skipped, including a mapped local address whose remote is a
        // real IPv6 address.
        if (m.idiag_family == AF_INET6 && isV4Mapped(m.id.idiag_src)
            && (isV4Mapped(m.id.idiag_dst) || isZero(m.id.idiag_dst))) {
            local = m.id.idiag_src[3];
            remote = m.id.idiag_dst[3];
            return true;
        }
        return false;
    }

} // namespace

nlmsghdr& Request::header()
{
    return block(*this).header;
}

void buildDump(Request& out, int family, int protocol)
{
    fill(out, SOCK_DIAG_BY_FAMILY, NLM_F_DUMP, family, protocol);
}

void buildTcpDumpAllFamilies(Request& out)
{
    std::memset(out.bytes, 0, sizeof out.bytes);
    auto& b = *reinterpret_cast<CompatBlock*>(out.bytes);
    // Family and protocol stay 0 from the memset; TCPDIAG_GETSOCK names TCP by its type.
    b.header.nlmsg_len = NLMSG_LENGTH(sizeof(inet_diag_req));
    b.header.nlmsg_type = TCPDIAG_GETSOCK;
    b.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    b.req.idiag_states = ~0u;
    b.req.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    b.req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
}

void buildFind(Request& out, const NetTables::TcpRow& row)
{
    // Without NLM_F_DUMP the kernel answers with the one socket that matches the tuple.
    fill(out, SOCK_DIAG_BY_FAMILY, 0, AF_INET, IPPROTO_TCP);
    fillTuple(block(out).req.id, row);
}

void buildDestroy(Request& out, const NetTables::TcpRow& row)
{
    fill(out, SOCK_DESTROY, 0, AF_INET, IPPROTO_TCP);
    fillTuple(block(out).req.id, row);
}

quint32 mapTcpState(unsigned linuxState)
{
    using namespace NetTables;
    // Index: TCP_ESTABLISHED 1 .. TCP_NEW_SYN_RECV 12 (a request socket, shown as SYN received).
    static constexpr quint32 kMap[] = {
        0,
        kTcpEstablished,
        kTcpSynSent,
        kTcpSynReceived,
        kTcpFinWait1,
        kTcpFinWait2,
        kTcpTimeWait,
        kTcpClosed,
        kTcpCloseWait,
        kTcpLastAck,
        kTcpListen,
        kTcpClosing,
        kTcpSynReceived,
    };
    // Index 0 and anything past 12 give 0, which parseTcp treats as invalid; 10 (TCP_LISTEN) gives
    // kTcpListen.
    return linuxState < std::size(kMap) ? kMap[linuxState] : 0;
}

Parsed parseTcp(const nlmsghdr& message, NetTables::TcpRow& row)
{
    const inet_diag_msg* m = diagMessage(message, true);
    if (!m)
        return Parsed::Invalid;
    uint32_t local = 0;
    uint32_t remote = 0;
    if (!ipv4Addresses(*m, local, remote))
        return Parsed::Skipped;
    const quint32 state = mapTcpState(m->idiag_state);
    if (state == 0)
        return Parsed::Invalid;
    row.state = state;
    row.localAddr = local;
    row.remoteAddr = remote;
    row.localPort = m->id.idiag_sport;
    row.remotePort = m->id.idiag_dport;
    row.inode = m->idiag_inode;
    // The cookie is rebuilt from its two words, the inverse of fillTuple, so the row can later be
    // found or destroyed by it.
    row.cookie = quint64(m->id.idiag_cookie[0]) | (quint64(m->id.idiag_cookie[1]) << 32);
    // mapped records that the socket was IPv6 with IPv4-mapped addresses.
    row.mapped = m->idiag_family == AF_INET6;
    // The reply names no process; pid is cleared rather than kept from an earlier use of the row.
    row.pid = 0;
    return Parsed::Row;
}

Parsed parseUdp(const nlmsghdr& message, NetTables::UdpRow& row)
{
    const inet_diag_msg* m = diagMessage(message, false);
    if (!m)
        return Parsed::Invalid;
    uint32_t local = 0;
    uint32_t remote = 0;
    if (!ipv4Addresses(*m, local, remote))
        return Parsed::Skipped;
    // Only local address, port, inode, mapped and pid are written; other UdpRow fields keep what
    // the caller had.
    row.localAddr = local;
    row.localPort = m->id.idiag_sport;
    row.inode = m->idiag_inode;
    row.mapped = m->idiag_family == AF_INET6;
    row.pid = 0;
    return Parsed::Row;
}

} // namespace SockDiag
