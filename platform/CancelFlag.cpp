/*
 * Implements CancelFlag as an atomic bool plus an eventfd, and NetWait::waitFor, which polls a
 * socket and the eventfd together until one is ready, the deadline passes, or poll fails. cancel()
 * both stores the flag and writes the eventfd, so a wait blocked in poll wakes at once.
 */
#include "platform/CancelFlag.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QString>

CancelFlag::CancelFlag()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CancelFlag::~CancelFlag()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CancelFlag::cancel()
{
    // The flag is stored before the write, so a waiter woken by the eventfd also sees cancelled().
    m_raised.store(true, std::memory_order_release);
    if (m_fd >= 0) {
        const std::uint64_t one = 1;
        // A full counter (never reached: it only ever goes up by one a call) would still be readable.
        [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
    }
}

namespace NetWait {

namespace {

    // Without an eventfd the flag is looked at this often.
    constexpr int kSliceMs = 50;

} // namespace

Outcome waitFor(int fd, short events, QDeadlineTimer deadline, const CancelFlag* cancel, int* error)
{
    for (;;) {
        if (cancel && cancel->cancelled())
            return Outcome::Cancelled;
        pollfd fds[2] = { { fd, events, 0 }, { -1, POLLIN, 0 } };
        nfds_t count = 1;
        if (cancel && cancel->fd() >= 0) {
            fds[1].fd = cancel->fd();
            count = 2;
        }
        const qint64 left = deadline.remainingTime(); // -1: forever
        // The remaining time is capped at 2^30 ms to fit poll's int timeout.
        int timeout = left < 0 ? -1 : int(qMin<qint64>(left, 1 << 30));
        // Without an eventfd poll cannot wake on cancel, so it waits at most 50 ms before
        // cancelled() is tested again; a 120 ms deadline becomes slices of 50, 50 and 20 ms.
        if (cancel && cancel->fd() < 0 && (timeout < 0 || timeout > kSliceMs))
            timeout = kSliceMs;
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            // A signal interrupting poll restarts the round with a fresh remaining time.
            if (errno == EINTR)
                continue;
            if (error)
                *error = errno;
            return Outcome::Failed;
        }
        // A cancel is checked before socket readiness, so when both arrive Cancelled wins.
        if (count == 2 && fds[1].revents != 0)
            return Outcome::Cancelled;
        if (fds[0].revents != 0)
            return Outcome::Ready;
        if (deadline.hasExpired())
            return Outcome::TimedOut;
    }
}

QString errorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace NetWait
