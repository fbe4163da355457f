/*
 * Wraps one non-blocking TCP socket in blocking-style calls. connectTo resolves the host and tries
 * its addresses; sendAll and readToEnd loop over partial I/O. Every wait goes through waitUntil to
 * NetWait::waitFor with the cancel flag. m_fd is the only connection state, and every non-Ok path
 * closes it, so isConnected() is false afterwards. sendAll and readToEnd return Failed with
 * ENOTCONN when no socket is open.
 */
#include "platform/TcpClient.h"

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/CancelFlag.h"
#include "platform/HostLookup.h"

TcpClient::TcpClient(const CancelFlag* cancel)
    : m_cancel(cancel)
{
}

TcpClient::~TcpClient()
{
    disconnect();
}

void TcpClient::disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

TcpClient::Status TcpClient::fail(Status status, int error)
{
    // Closing first means no caller sees an open socket together with a non-Ok status; the three
    // fixed statuses use their own errno so the text always matches the status.
    disconnect();
    if (status == Status::Cancelled)
        m_errorText = NetWait::errorText(ECANCELED);
    else if (status == Status::TimedOut)
        m_errorText = NetWait::errorText(ETIMEDOUT);
    else if (status == Status::TooLarge)
        m_errorText = NetWait::errorText(EMSGSIZE);
    else
        m_errorText = NetWait::errorText(error);
    return status;
}

TcpClient::Status TcpClient::waitUntil(short events, QDeadlineTimer deadline)
{
    int error = 0;
    switch (NetWait::waitFor(m_fd, events, deadline, m_cancel, &error)) {
    case NetWait::Outcome::Ready:
        return Status::Ok;
    case NetWait::Outcome::Cancelled:
        return fail(Status::Cancelled, ECANCELED);
    case NetWait::Outcome::TimedOut:
        return fail(Status::TimedOut, ETIMEDOUT);
    case NetWait::Outcome::Failed:
        break;
    }
    return fail(Status::Failed, error);
}

TcpClient::Status TcpClient::connectTo(
    const QString& host, quint16 port, int timeoutMs, QDeadlineTimer deadline)
{
    disconnect();
    m_errorText.clear();
    // The earlier of the per-connect time-out and the overall deadline bounds both the lookup and
    // every address tried, e.g. timeoutMs 5000 with 2 s left on the deadline allows 2 s.
    const QDeadlineTimer connectDeadline = std::min(QDeadlineTimer(timeoutMs), deadline);
    const HostLookup::Result found
        = HostLookup::resolve(host, port, HostLookup::Family::Any, connectDeadline, m_cancel);
    switch (found.status) {
    case HostLookup::Result::Status::Ok:
        break;
    case HostLookup::Result::Status::Cancelled:
        return fail(Status::Cancelled, ECANCELED);
    case HostLookup::Result::Status::TimedOut:
        return fail(Status::TimedOut, ETIMEDOUT);
    case HostLookup::Result::Status::NotFound:
        disconnect();
        m_errorText = found.errorText;
        return Status::NotFound;
    }
    // The first address that accepts; the last failure is the one reported.
    Status last = Status::Failed;
    for (const QByteArray& address : found.addresses) {
        last = connectOne(address, connectDeadline);
        // Cancelled and TimedOut end the loop because the shared deadline is spent or the caller
        // gave up; Refused or Failed moves on to the next address.
        if (last == Status::Ok || last == Status::Cancelled || last == Status::TimedOut)
            return last;
    }
    return last;
}

TcpClient::Status TcpClient::connectOne(const QByteArray& address, QDeadlineTimer deadline)
{
    // Each address is a raw sockaddr whose length is the byte array's size, and its family chooses
    // an IPv4 or IPv6 socket.
    const auto* sa = reinterpret_cast<const sockaddr*>(address.constData());
    m_fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0)
        return fail(Status::Failed, errno);
    if (::connect(m_fd, sa, socklen_t(address.size())) == 0)
        return Status::Ok;
    // A non-blocking connect usually returns EINPROGRESS; the socket then becomes writable when
    // the attempt ends, and SO_ERROR tells whether it succeeded.
    if (errno != EINPROGRESS)
        return fail(errno == ECONNREFUSED ? Status::Refused : Status::Failed, errno);
    if (const Status waited = waitUntil(POLLOUT, deadline); waited != Status::Ok)
        return waited;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return fail(Status::Failed, errno);
    if (error != 0)
        return fail(error == ECONNREFUSED ? Status::Refused : Status::Failed, error);
    return Status::Ok;
}

TcpClient::Status TcpClient::sendAll(QByteArrayView data, QDeadlineTimer deadline)
{
    if (m_fd < 0)
        return fail(Status::Failed, ENOTCONN);
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE; a partial send advances
        // the offset and the loop sends the rest.
        const ssize_t n = ::send(m_fd, data.data() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A send that returns 0, EAGAIN or EWOULDBLOCK falls through to wait until the socket is
        // writable again.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(Status::Failed, errno);
        if (const Status waited = waitUntil(POLLOUT, deadline); waited != Status::Ok)
            return waited;
    }
    return Status::Ok;
}

TcpClient::Status TcpClient::readToEnd(
    QByteArray& out, int idleMs, qsizetype maxBytes, QDeadlineTimer deadline)
{
    out.clear();
    if (m_fd < 0)
        return fail(Status::Failed, ENOTCONN);
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return Status::Ok; // the peer closed: the whole answer is in
        if (n > 0) {
            // The buffer is filled to exactly maxBytes before failing, e.g. with a cap of 100, 90
            // bytes held and 16 arriving, 10 are appended.
            if (out.size() + n > maxBytes) {
                out.append(buffer, maxBytes - out.size());
                return fail(Status::TooLarge, EMSGSIZE);
            }
            out.append(buffer, n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(errno == ECONNREFUSED ? Status::Refused : Status::Failed, errno);
        // The idle timer starts afresh at each wait, so a slow but steady peer is cut off only by
        // the overall deadline.
        if (const Status waited = waitUntil(POLLIN, std::min(QDeadlineTimer(idleMs), deadline));
            waited != Status::Ok)
            return waited;
    }
}
