#pragma once

#include <atomic>

#include <QDeadlineTimer>

// A flag that one thread raises to end another thread's network waits at once. It is an eventfd
// that every wait polls beside its own socket, so raising it also wakes a wait in progress.
class CancelFlag final {
public:
    CancelFlag();
    ~CancelFlag();
    CancelFlag(const CancelFlag&) = delete;
    CancelFlag& operator=(const CancelFlag&) = delete;

    // Raises the flag, from any thread; it stays raised.
    void cancel();
    bool cancelled() const { return m_raised.load(std::memory_order_acquire); }
    // The eventfd, readable once raised; -1 when none could be made (waits then poll in short slices).
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_raised { false };
};

namespace NetWait {

enum class Outcome {
    Ready,
    TimedOut,
    Cancelled,
    Failed,
};

// Waits until `fd` reports one of `events` (POLLIN, POLLOUT; an error or hang-up counts as ready),
// the deadline passes or the flag (may be null) is raised. Failed sets *error to the errno.
Outcome waitFor(
    int fd, short events, QDeadlineTimer deadline, const CancelFlag* cancel, int* error = nullptr);

// The text of an errno for the user ("Connection refused"); thread-safe.
QString errorText(int error);

} // namespace NetWait
