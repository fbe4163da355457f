#include "platform/Netlink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

// Implementation notes.
// The dump loop follows the usual netlink rules: replies are matched by sequence number and by our
// port id (anything else on the socket is skipped), NLMSG_DONE ends the dump and carries an int error
// (negative errno) on kernels that report one, NLMSG_ERROR ends it with that error, and a reply
// flagged NLM_F_DUMP_INTR means the table changed during the dump. Each datagram is first peeked
// with MSG_TRUNC so the buffer can grow before the real read: a truncated datagram would lose rows.

namespace Netlink {

namespace {
    constexpr size_t kMinBuffer = 32 * 1024;

    // Whether a whole message starts at `h` within `left` bytes (NLMSG_OK without its int length).
    bool messageFits(const nlmsghdr* h, size_t left)
    {
        return left >= sizeof(nlmsghdr) && h->nlmsg_len >= sizeof(nlmsghdr) && h->nlmsg_len <= left;
    }

    // The message after `h` (NLMSG_NEXT): the aligned length is taken off `left`.
    const nlmsghdr* nextMessage(const nlmsghdr* h, size_t& left)
    {
        const size_t step = std::min<size_t>(NLMSG_ALIGN(h->nlmsg_len), left);
        left -= step;
        return reinterpret_cast<const nlmsghdr*>(reinterpret_cast<const char*>(h) + step);
    }

    // The negative errno stored after a message header (NLMSG_ERROR, NLMSG_DONE), or 0 when absent.
    int payloadError(const nlmsghdr& h)
    {
        if (h.nlmsg_len < NLMSG_LENGTH(sizeof(int)))
            return 0;
        int err = 0;
        std::memcpy(&err, NLMSG_DATA(&h), sizeof err);
        return err < 0 ? -err : err;
    }
} // namespace

DumpWalker::DumpWalker(uint32_t seq, uint32_t portId, Callback callback)
    : m_seq(seq)
    , m_portId(portId)
    , m_callback(std::move(callback))
{
}

bool DumpWalker::feed(const void* data, size_t length)
{
    auto* h = static_cast<const nlmsghdr*>(data);
    size_t left = length;
    // Messages must be 4-byte aligned; buffers from the socket and std::vector are.
    for (; messageFits(h, left); h = nextMessage(h, left)) {
        if (h->nlmsg_seq != m_seq || (m_portId != 0 && h->nlmsg_pid != m_portId))
            continue;
        if (h->nlmsg_flags & NLM_F_DUMP_INTR)
            m_status.interrupted = true;
        switch (h->nlmsg_type) {
        case NLMSG_DONE:
            m_status.error = payloadError(*h);
            return false;
        case NLMSG_ERROR: {
            const int err = h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)) ? EBADMSG : payloadError(*h);
            // An error of 0 is an acknowledgement, which a dump never asks for: treat it as the end.
            m_status.error = err;
            return false;
        }
        case NLMSG_NOOP:
            continue;
        default:
            if (m_callback)
                m_callback(*h);
        }
    }
    if (left != 0) {
        // Bytes left that do not form a whole message: the datagram was cut or corrupt.
        m_status.error = EBADMSG;
        return false;
    }
    return true;
}

Socket::~Socket()
{
    close();
}

void Socket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int Socket::open(int protocol)
{
    close();
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return errno;
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    socklen_t len = sizeof local;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    m_fd = fd;
    m_portId = local.nl_pid;
    if (m_buffer.size() < kMinBuffer)
        m_buffer.resize(kMinBuffer);
    return 0;
}

int Socket::sendRequest(nlmsghdr& request)
{
    if (m_fd < 0)
        return EBADF;
    request.nlmsg_seq = ++m_seq;
    request.nlmsg_pid = 0;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        const ssize_t n = ::sendto(
            m_fd, &request, request.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
        if (n >= 0)
            return n == ssize_t(request.nlmsg_len) ? 0 : EMSGSIZE;
        if (errno != EINTR)
            return errno;
    }
}

long Socket::receive()
{
    sockaddr_nl from {};
    iovec iov { m_buffer.data(), 0 };
    msghdr msg {};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    for (;;) {
        // Peek at the datagram's real length without taking it.
        iov.iov_len = 0;
        const ssize_t want = ::recvmsg(m_fd, &msg, MSG_PEEK | MSG_TRUNC);
        if (want < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (size_t(want) > m_buffer.size())
            m_buffer.resize(size_t(want));
        iov.iov_base = m_buffer.data();
        iov.iov_len = m_buffer.size();
        const ssize_t n = ::recvmsg(m_fd, &msg, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (msg.msg_flags & MSG_TRUNC)
            return -EMSGSIZE;
        if (from.nl_pid != 0)
            continue; // not from the kernel
        return long(n);
    }
}

DumpStatus Socket::dump(nlmsghdr& request, const DumpWalker::Callback& callback)
{
    if (const int err = sendRequest(request); err != 0)
        return { err, false };
    DumpWalker walker(m_seq, m_portId, callback);
    for (;;) {
        const long n = receive();
        if (n < 0)
            return { int(-n), walker.status().interrupted };
        if (n == 0)
            return { ENODATA, walker.status().interrupted };
        if (!walker.feed(m_buffer.data(), size_t(n)))
            return walker.status();
    }
}

int Socket::request(nlmsghdr& request, const DumpWalker::Callback& reply)
{
    request.nlmsg_flags |= NLM_F_ACK;
    if (const int err = sendRequest(request); err != 0)
        return err;
    bool replied = false;
    for (;;) {
        const long n = receive();
        if (n < 0)
            return int(-n);
        auto* h = reinterpret_cast<const nlmsghdr*>(m_buffer.data());
        size_t left = size_t(n);
        for (; messageFits(h, left); h = nextMessage(h, left)) {
            if (h->nlmsg_seq != m_seq || h->nlmsg_pid != m_portId)
                continue;
            if (h->nlmsg_type == NLMSG_ERROR) {
                if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                    return EBADMSG;
                return payloadError(*h); // 0: the acknowledgement
            }
            if (h->nlmsg_type == NLMSG_DONE)
                return payloadError(*h);
            if (!replied && reply) {
                replied = true;
                reply(*h);
            }
        }
    }
}

} // namespace Netlink
