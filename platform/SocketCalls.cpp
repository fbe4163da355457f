/*
 * Wraps the POSIX IPv4 socket, option and resolver calls so that each one returns a Result: the
 * call's value on success, or -1 with errno (or a getaddrinfo error) turned into a Windows socket
 * code by wsaCode or addrInfoCode. The unnamed helpers failed, done and check build every Result.
 * toSockaddr and fromSockaddr move addresses and ports between Endpoint and sockaddr_in without
 * changing their byte order. New and accepted descriptors are opened non-blocking and
 * close-on-exec, and sends never raise SIGPIPE.
 */
#include "platform/SocketCalls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketCalls {

namespace {

    // One row of the errno table. wsaCode scans the rows in order and the first match wins, so
    // several errno values can share a code: EACCES and EPERM both give 10013, and ESHUTDOWN and
    // EPIPE both give 10058.
    struct ErrnoCode {
        int err;
        int code;
    };

    // errno to the Windows socket codes: the same conditions under their Windows numbers.
    constexpr ErrnoCode kErrnoCodes[] = {
        { EINTR, 10004 },
        { EBADF, 10009 },
        { EACCES, 10013 },
        { EPERM, 10013 },
        { EFAULT, 10014 },
        { EINVAL, 10022 },
        { EMFILE, 10024 },
        { EAGAIN, 10035 },
        { EINPROGRESS, 10036 },
        { EALREADY, 10037 },
        { ENOTSOCK, 10038 },
        { EDESTADDRREQ, 10039 },
        { EMSGSIZE, 10040 },
        { EPROTOTYPE, 10041 },
        { ENOPROTOOPT, 10042 },
        { EPROTONOSUPPORT, 10043 },
        { ESOCKTNOSUPPORT, 10044 },
        { EOPNOTSUPP, 10045 },
        { EPFNOSUPPORT, 10046 },
        { EAFNOSUPPORT, 10047 },
        { EADDRINUSE, 10048 },
        { EADDRNOTAVAIL, 10049 },
        { ENETDOWN, 10050 },
        { ENETUNREACH, 10051 },
        { ENETRESET, 10052 },
        { ECONNABORTED, 10053 },
        { ECONNRESET, 10054 },
        { ENOBUFS, 10055 },
        { EISCONN, 10056 },
        { ENOTCONN, 10057 },
        { ESHUTDOWN, 10058 },
        { EPIPE, 10058 },
        { ETOOMANYREFS, 10059 },
        { ETIMEDOUT, 10060 },
        { ECONNREFUSED, 10061 },
        { ELOOP, 10062 },
        { ENAMETOOLONG, 10063 },
        { EHOSTDOWN, 10064 },
        { EHOSTUNREACH, 10065 },
        { ENOTEMPTY, 10066 },
        { EUSERS, 10068 },
        { EDQUOT, 10069 },
        { ESTALE, 10070 },
        { EREMOTE, 10071 },
    };

    // Reads errno when it is called, so it must come straight after the failing call, before any
    // other call can overwrite errno; the value is always -1.
    Result failed()
    {
        return { -1, wsaCode(errno) };
    }
    Result done(int value = 0)
    {
        return { value, 0 };
    }
    // Any negative return is a failure; otherwise the return becomes the value. For example,
    // socket() returning 7 gives {7, 0}.
    Result check(int rc)
    {
        return rc < 0 ? failed() : done(rc);
    }

    // Copies the address and port unchanged, so the Endpoint must already hold network order;
    // value-initialisation zeroes sin_zero.
    sockaddr_in toSockaddr(Endpoint e)
    {
        sockaddr_in sa {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = e.addr;
        sa.sin_port = e.port;
        return sa;
    }

    Endpoint fromSockaddr(const sockaddr_in& sa)
    {
        return { sa.sin_addr.s_addr, sa.sin_port };
    }

    Result setIntOption(int fd, int level, int name, int value)
    {
        return check(::setsockopt(fd, level, name, &value, sizeof value));
    }

    // Clamps a byte count to INT32_MAX so it fits Result's int value. A transfer of 3 GiB would
    // report 2147483647.
    Result sized(ssize_t n)
    {
        return n < 0 ? failed() : done(int(std::min<ssize_t>(n, INT32_MAX)));
    }

} // namespace

// 0 stays 0, so an empty SO_ERROR reads as no error. EWOULDBLOCK is checked before the table and
// gives 10035, the same code as EAGAIN. An errno with no row is returned as it is.
int wsaCode(int errnoValue)
{
    if (errnoValue == 0)
        return 0;
    if (errnoValue == EWOULDBLOCK)
        return 10035;
    for (const ErrnoCode& e : kErrnoCodes) {
        if (e.err == errnoValue)
            return e.code;
    }
    return errnoValue;
}

// For EAI_SYSTEM the cause is in savedErrno; the callers clear errno before the lookup, so a 0
// here means no cause was recorded and falls back to 11003. Any EAI code not listed also gives
// 11003.
int addrInfoCode(int eaiError, int savedErrno)
{
    switch (eaiError) {
    case 0:
        return 0;
    case EAI_NONAME:
        return 11001;
    case EAI_AGAIN:
        return 11002;
    case EAI_FAIL:
        return 11003;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return 11004;
    case EAI_MEMORY:
        return 10055;
    case EAI_SYSTEM:
        return savedErrno ? wsaCode(savedErrno) : 11003;
    default:
        return 11003;
    }
}

// Any kind other than Datagram or Raw opens a stream socket. The type flags make the socket
// non-blocking and close-on-exec as it is created, with no separate fcntl call.
Result openSocket(Kind kind, int protocol)
{
    int type = SOCK_STREAM;
    if (kind == Kind::Datagram)
        type = SOCK_DGRAM;
    else if (kind == Kind::Raw)
        type = SOCK_RAW;
    return check(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
}

// Reads the current status flags and ORs in O_NONBLOCK, so the descriptor's other flags are kept.
Result setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return failed();
    return check(::fcntl(fd, F_SETFL, flags | O_NONBLOCK));
}

Result closeSocket(int fd)
{
    // Linux releases the descriptor even when close reports EINTR: never retry.
    return check(::close(fd));
}

Result bindTo(int fd, Endpoint local)
{
    const sockaddr_in sa = toSockaddr(local);
    return check(::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
}

Result connectTo(int fd, Endpoint peer)
{
    const sockaddr_in sa = toSockaddr(peer);
    return check(::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
}

Result listenOn(int fd, int backlog)
{
    return check(::listen(fd, backlog));
}

// `peer` may be null and is written only on success. accept4 gives the new descriptor the same
// non-blocking and close-on-exec flags as openSocket.
Result acceptFrom(int fd, Endpoint* peer)
{
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    const int nfd = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (nfd < 0)
        return failed();
    if (peer)
        *peer = fromSockaddr(sa);
    return done(nfd);
}

Result shutdownSocket(int fd, int how)
{
    return check(::shutdown(fd, how));
}

Result sendBytes(int fd, const void* data, size_t size, bool urgent)
{
    return sized(::send(fd, data, size, MSG_NOSIGNAL | (urgent ? MSG_OOB : 0)));
}

Result sendBytesTo(int fd, const void* data, size_t size, Endpoint to, bool urgent)
{
    const sockaddr_in sa = toSockaddr(to);
    return sized(::sendto(fd, data, size, MSG_NOSIGNAL | (urgent ? MSG_OOB : 0),
        reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
}

Result receiveBytes(int fd, void* data, size_t size, bool peek)
{
    return sized(::recv(fd, data, size, peek ? MSG_PEEK : 0));
}

// `from` is written only when recvfrom succeeds, so a failed receive leaves the caller's endpoint
// as it was.
Result receiveBytesFrom(int fd, void* data, size_t size, Endpoint* from)
{
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    const ssize_t n = ::recvfrom(fd, data, size, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n >= 0 && from)
        *from = fromSockaddr(sa);
    return sized(n);
}

Result pendingBytes(int fd)
{
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) < 0)
        return failed();
    return done(count);
}

// Two errors can appear here. A failed getsockopt is the Result's error, while the socket's own
// stored error is returned as the value with error 0, so callers must check value.
Result pendingError(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
        return failed();
    return done(wsaCode(err));
}

// Every type other than SOCK_STREAM and SOCK_DGRAM is reported as Raw.
Result socketType(int fd)
{
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) < 0)
        return failed();
    if (type == SOCK_STREAM)
        return done(int(Kind::Stream));
    return done(int(type == SOCK_DGRAM ? Kind::Datagram : Kind::Raw));
}

Result setReuseAddr(int fd, bool on)
{
    return setIntOption(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}
Result setNoDelay(int fd, bool on)
{
    return setIntOption(fd, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}
Result setKeepAlive(int fd, bool on)
{
    return setIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
}
Result setBroadcast(int fd, bool on)
{
    return setIntOption(fd, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

Result setLinger(int fd, bool on, int seconds)
{
    linger l {};
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    return check(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l));
}

Result broadcastEnabled(int fd)
{
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, &len) < 0)
        return failed();
    return done(value ? 1 : 0);
}

// IP_MULTICAST_TTL is set here as a single byte, so the TTL is clamped first: 300 becomes 255 and
// -1 becomes 0.
Result setMulticastTtl(int fd, int ttl)
{
    const unsigned char value = static_cast<unsigned char>(std::clamp(ttl, 0, 255));
    return check(::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value));
}

Result setMulticastInterface(int fd, quint32 interfaceAddr)
{
    in_addr a {};
    a.s_addr = interfaceAddr;
    return check(::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a));
}

Result joinMulticastGroup(int fd, quint32 groupAddr, quint32 interfaceAddr)
{
    ip_mreq m {};
    m.imr_multiaddr.s_addr = groupAddr;
    m.imr_interface.s_addr = interfaceAddr;
    return check(::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m));
}

Result localEndpoint(int fd, Endpoint* local)
{
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0)
        return failed();
    *local = fromSockaddr(sa);
    return done();
}

Result peerEndpoint(int fd, Endpoint* peer)
{
    sockaddr_in sa {};
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0)
        return failed();
    *peer = fromSockaddr(sa);
    return done();
}

// An empty protocol is passed as null, which matches the service under any protocol. Both a
// reentrant-call error and "not found" give 11004. s_port already holds the port in network order,
// and the cast keeps its 16 bits.
Result serviceByName(const QByteArray& service, const QByteArray& protocol)
{
    servent entry {};
    servent* found = nullptr;
    std::array<char, 4096> buf {};
    const int rc = ::getservbyname_r(service.constData(), protocol.isEmpty() ? nullptr : protocol.constData(),
        &entry, buf.data(), buf.size(), &found);
    if (rc != 0 || !found)
        return { -1, 11004 };
    return done(quint16(found->s_port));
}

Result protocolByName(const QByteArray& name)
{
    protoent entry {};
    protoent* found = nullptr;
    std::array<char, 4096> buf {};
    const int rc = ::getprotobyname_r(name.constData(), &entry, buf.data(), buf.size(), &found);
    if (rc != 0 || !found)
        return { -1, 11004 };
    return done(found->p_proto);
}

// The hints ask for IPv4 stream entries only. errno is cleared first so that an EAI_SYSTEM failure
// maps the errno of this lookup. A lookup that succeeds but yields no usable IPv4 address still
// reports 11004.
HostLookup resolveHost(const QByteArray& name)
{
    HostLookup out;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    errno = 0;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &list);
    if (rc != 0) {
        out.error = addrInfoCode(rc, errno);
        return out;
    }
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        // Skips entries that are not AF_INET or are too short to read as a sockaddr_in.
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const quint32 a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        // Keeps the first occurrence of each address, in the resolver's order.
        if (!out.addresses.contains(a))
            out.addresses.append(a);
    }
    ::freeaddrinfo(list);
    if (out.addresses.isEmpty())
        out.error = 11004;
    return out;
}

// With NI_NAMEREQD, an address that has no name fails instead of returning its numeric text.
NameLookup resolveAddress(quint32 addr)
{
    NameLookup out;
    const sockaddr_in sa = toSockaddr({ addr, 0 });
    char host[NI_MAXHOST] = {};
    errno = 0;
    const int rc = ::getnameinfo(
        reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    if (rc != 0) {
        out.error = addrInfoCode(rc, errno);
        return out;
    }
    // strnlen keeps the length within the buffer even if the text fills it.
    out.name = QByteArray(host, qsizetype(::strnlen(host, sizeof host)));
    return out;
}

// The buffer starts zeroed, so if inet_ntop writes nothing the result is an empty string.
QString addressText(quint32 addr)
{
    in_addr a {};
    a.s_addr = addr;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

// `bytes` must point at 16 bytes. memcpy copies them into an in6_addr, so the caller's pointer
// needs no particular alignment.
QString address6Text(const quint8* bytes)
{
    in6_addr a {};
    std::memcpy(&a, bytes, sizeof a);
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace SocketCalls
