/*
 * Opens an ICMP socket, sends messages through it, and turns what arrives into received signals.
 * open tries the unprivileged kind, then the raw kind, and otherwise returns text naming the
 * missing right. The constructor attaches a QSocketNotifier whose activation runs readAll. readAll
 * drains the socket, and a Ping socket takes from the error queue before ordinary datagrams.
 * Draining stops if a receiver deletes the socket.
 */
#include "platform/IcmpSocket.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>

namespace {

// Big enough for any IPv4 datagram.
constexpr int kBufferSize = 65536;

int openPing()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

int openRaw()
{
    return ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

QString missingRightText(int pingErrno, int rawErrno)
{
    // The rights message is used only when both attempts were refused with EACCES or EPERM;
    // otherwise the raw socket's errno is shown.
    if ((pingErrno == EACCES || pingErrno == EPERM) && (rawErrno == EPERM || rawErrno == EACCES))
        return QStringLiteral("Cannot send ICMP echo requests: your group is not in "
                              "net.ipv4.ping_group_range and the program lacks the CAP_NET_RAW capability.");
    return QStringLiteral("Cannot open an ICMP socket: ") + QString::fromLocal8Bit(std::strerror(rawErrno));
}

// The identifier the kernel gave an unprivileged ICMP socket (its "port").
quint16 pingIdentifier(int fd)
{
    // Binding with port 0 makes the kernel assign the echo identifier, which getsockname then
    // reports as sin_port. Any failure returns 0.
    sockaddr_in any {};
    any.sin_family = AF_INET;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return 0;
    sockaddr_in bound {};
    socklen_t len = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

bool setInt(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// Lets through only the ICMP types a probe can get back, so other traffic costs no wake-up.
void filterRaw(int fd)
{
    icmp_filter filter {};
    // Set bits mark types to drop, hence the complement: only the six listed types reach the
    // socket.
    filter.data = ~((1U << ICMP_ECHOREPLY) | (1U << ICMP_DEST_UNREACH) | (1U << ICMP_SOURCE_QUENCH)
        | (1U << ICMP_REDIRECT) | (1U << ICMP_TIME_EXCEEDED) | (1U << ICMP_PARAMETERPROB));
    ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
}

// The TTL of an IP_TTL control message, or -1.
int ttlOf(msghdr& msg)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        // The control message must carry a whole int before its data is read.
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            return ttl;
        }
    }
    return -1;
}

} // namespace

IcmpSocket::Opened IcmpSocket::open(const Kind* which)
{
    Opened result;
    int pingErrno = 0;
    // With which null, both kinds are tried, Ping first, and the first that opens is returned.
    if (!which || *which == Kind::Ping) {
        const int fd = openPing();
        if (fd >= 0) {
            // The kernel never gives identifier 0: 0 means the socket could not be bound.
            const quint16 id = pingIdentifier(fd);
            if (id != 0 && setInt(fd, IPPROTO_IP, IP_RECVERR, 1) && setInt(fd, IPPROTO_IP, IP_RECVTTL, 1)) {
                result.socket.reset(new IcmpSocket(fd, Kind::Ping, id));
                return result;
            }
            // Taken before close, so errno still holds the failure from bind, getsockname or
            // setsockopt.
            pingErrno = errno;
            ::close(fd);
        } else {
            pingErrno = errno;
        }
    }
    int rawErrno = pingErrno;
    if (!which || *which == Kind::Raw) {
        const int fd = openRaw();
        if (fd >= 0) {
            filterRaw(fd);
            // A raw socket has no kernel-assigned identifier, so one is drawn from 1 to 65535;
            // bounded's upper limit is exclusive.
            const auto id = quint16(QRandomGenerator::system()->bounded(1, 0x10000));
            result.socket.reset(new IcmpSocket(fd, Kind::Raw, id));
            return result;
        }
        rawErrno = errno;
    } else {
        rawErrno = EPERM;
    }
    // A ping attempt that was never made counts as EACCES, so forcing Raw still gives the rights
    // message when the raw socket is refused.
    result.error = missingRightText(pingErrno == 0 ? EACCES : pingErrno, rawErrno);
    return result;
}

IcmpSocket::IcmpSocket(int fd, Kind kind, quint16 id)
    : m_fd(fd)
    , m_kind(kind)
    , m_id(id)
{
    // Parented to this and created on the constructing thread, so reads run on that thread.
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IcmpSocket::readAll);
}

IcmpSocket::~IcmpSocket()
{
    // The notifier is deleted before the descriptor is closed, so it never watches a closed
    // descriptor.
    delete m_notifier;
    ::close(m_fd);
}

int IcmpSocket::send(quint32 targetNetworkOrder, int ttl, const QByteArray& message)
{
    // The TTL is a socket option, so it stays in effect for later sends until it is set again.
    if (!setInt(m_fd, IPPROTO_IP, IP_TTL, ttl))
        return errno;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = targetNetworkOrder;
    const ssize_t n = ::sendto(m_fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL,
        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0)
        return errno;
    // A send that accepted only part of the message is reported as EMSGSIZE.
    return n == message.size() ? 0 : EMSGSIZE;
}

void IcmpSocket::readAll()
{
    // A handler may delete us (the trace ended): stop reading then.
    QPointer<IcmpSocket> alive(this);
    // For Ping, a true from readErrorQueue loops again without calling readOne. Ordinary datagrams
    // are read only once the queue is empty, and the loop ends when readOne finds nothing.
    while (alive && ((m_kind == Kind::Ping && readErrorQueue()) || readOne())) { }
}

bool IcmpSocket::readErrorQueue()
{
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    alignas(cmsghdr) char control[512];
    sockaddr_in from {};
    iovec iov { buffer.data(), size_t(buffer.size()) };
    msghdr msg {};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_ERRQUEUE takes one queued error, and its payload is our request as the ICMP error quoted
    // it.
    const ssize_t n = ::recvmsg(m_fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (n < 0)
        return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR
            || c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err)))
            continue;
        sock_extended_err ee {};
        std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
        // Only errors an ICMP message reported (not the kernel's own, such as a too large send).
        if (ee.ee_origin != SO_EE_ORIGIN_ICMP)
            continue;
        Datagram d;
        // Only the n bytes received are kept from the 64 KiB buffer.
        d.bytes = buffer.left(qsizetype(n));
        d.queuedError = true;
        d.errorType = ee.ee_type;
        d.errorCode = ee.ee_code;
        // SO_EE_OFFENDER: the address right after the structure, when it fits the message.
        if (c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in))) {
            sockaddr_in offender {};
            std::memcpy(&offender, CMSG_DATA(c) + sizeof(sock_extended_err), sizeof offender);
            if (offender.sin_family == AF_INET)
                d.sourceNetworkOrder = offender.sin_addr.s_addr;
        }
        d.ttl = ttlOf(msg);
        emit received(d);
        return true;
    }
    // Returning true makes readAll check the queue again before ordinary reads.
    return true; // an error of no interest was taken off the queue
}

bool IcmpSocket::readOne()
{
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    alignas(cmsghdr) char control[256];
    sockaddr_in from {};
    iovec iov { buffer.data(), size_t(buffer.size()) };
    msghdr msg {};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(m_fd, &msg, MSG_DONTWAIT);
    // Nothing left (or, with IP_RECVERR, a pending error, which the error queue gives above; the
    // notifier fires again while anything remains).
    if (n < 0)
        return false;
    // A datagram larger than the buffer is dropped, and returning true keeps readAll reading.
    if (msg.msg_flags & MSG_TRUNC)
        return true;
    Datagram d;
    d.bytes = buffer.left(qsizetype(n));
    // For Ping this is the replying host. For Raw it is the IPv4 source, and the caller must still
    // match the datagram itself.
    d.sourceNetworkOrder = from.sin_addr.s_addr;
    d.ttl = ttlOf(msg);
    emit received(d);
    return true;
}
