/*
 * Sends one request over a connected IPv4 UDP socket and waits for a datagram that the caller's
 * accept callback approves. The send is repeated for each try, and each try gets a fresh deadline.
 * Socket owns the descriptor for the whole exchange, so every return path closes it. failed() maps
 * errno to Refused or Failed and keeps any localAddress already filled in.
 */
#include "platform/UdpQuery.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/CancelFlag.h"

namespace UdpQuery {

namespace {

    // Datagrams larger than this are cut (MSG_TRUNC) and passed on cut; a node-status answer of
    // 255 names is under 5 KiB.
    constexpr size_t kMaxDatagram = 65535;

    class Socket final {
    public:
        Socket()
            : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP))
        {
        }
        ~Socket()
        {
            if (fd >= 0)
                ::close(fd);
        }
        Socket(const Socket&) = delete;
        Socket& operator=(const Socket&) = delete;
        // The descriptor is fixed at construction and is -1 when socket() failed, which exchange
        // checks before using it.
        const int fd;
    };

    Result failed(Result result, int error)
    {
        result.status = error == ECONNREFUSED ? Result::Status::Refused : Result::Status::Failed;
        result.error = error;
        return result;
    }

    QString localAddressOf(int fd)
    {
        sockaddr_in local {};
        socklen_t length = sizeof local;
        char text[INET_ADDRSTRLEN] = {};
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0
            || !::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
            return {};
        return QString::fromLatin1(text);
    }

} // namespace

Result exchange(quint32 addressNetworkOrder, quint16 port, QByteArrayView request, int tries,
    int tryTimeoutMs, const std::function<bool(QByteArrayView)>& accept, const CancelFlag* cancel)
{
    Result result;
    Socket socket;
    if (socket.fd < 0)
        return failed(result, errno);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = addressNetworkOrder;
    // No SO_BROADCAST: the kernel refuses a broadcast address (EACCES) instead of sending to it.
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        return failed(result, errno);
    result.localAddress = localAddressOf(socket.fd);
    // One buffer of the largest UDP payload is reused for every receive; the accepted reply is
    // copied out before returning.
    QByteArray buffer(qsizetype(kMaxDatagram), Qt::Uninitialized);
    // qMax makes a tries value of 0 or less still send once.
    for (int attempt = 0; attempt < qMax(tries, 1); ++attempt) {
        if (::send(socket.fd, request.data(), size_t(request.size()), MSG_NOSIGNAL) < 0)
            return failed(result, errno);
        // The deadline is fixed per try, so datagrams that are turned down do not stretch a try
        // past tryTimeoutMs; e.g. 3 tries of 1000 ms wait about 3 s at most.
        const QDeadlineTimer deadline(qMax(tryTimeoutMs, 0), Qt::PreciseTimer);
        for (;;) {
            int error = 0;
            const NetWait::Outcome outcome = NetWait::waitFor(socket.fd, POLLIN, deadline, cancel, &error);
            if (outcome == NetWait::Outcome::Cancelled) {
                result.status = Result::Status::Cancelled;
                return result;
            }
            if (outcome == NetWait::Outcome::Failed)
                return failed(result, error);
            if (outcome == NetWait::Outcome::TimedOut)
                break; // the next try
            const ssize_t n = ::recv(socket.fd, buffer.data(), kMaxDatagram, 0);
            if (n < 0) {
                // A wake-up without data goes back to waiting on the same deadline.
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                return failed(result, errno);
            }
            const QByteArrayView datagram(buffer.constData(), n);
            // A datagram the callback declines is dropped, and the loop keeps listening until this
            // try's deadline.
            if (accept(datagram)) {
                result.status = Result::Status::Reply;
                result.reply = datagram.toByteArray();
                return result;
            }
        }
    }
    result.status = Result::Status::NoReply;
    return result;
}

} // namespace UdpQuery
