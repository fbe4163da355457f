#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// The worker of the thread-capable timer (TExTimer, ExTimer.h): plain C++ with no toolkit, so that
// it runs under ThreadSanitizer on its own. Whoever owns it runs Execute() on a thread of its own
// and joins that thread after Terminate().
//
// The worker waits for the interval on a condition variable; a wait that ran its full length makes
// one tick. A change of state wakes the wait, which starts again with the new interval (a woken
// wait does not tick); while not running the worker waits without a time-out. A synchronised tick
// is handed to the owner's thread through `post` and the worker waits until it has run, or until
// Terminate: never a blocking call into the owner's thread, so the owner may terminate and join
// the worker from inside a tick or a modal loop.
class TTimerThread final : public std::enable_shared_from_this<TTimerThread> {
public:
    // Hands work to the owner's thread, queued; the work may be dropped (when the owner is gone).
    using Post = std::function<void(std::function<void()> work)>;
    struct Hooks {
        std::function<void()> fire; // the tick (the owner's FireTimer)
        Post post; // to the owner's thread
        std::function<void(std::exception_ptr)> report; // an exception of a tick, on the owner's thread
    };

    // Made through create(): the synchronised ticks hold the worker alive while they run.
    static std::shared_ptr<TTimerThread> create(Hooks hooks);
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    // The owner's state. running: ticks are wanted (interval not 0, enabled, a handler); sync: the
    // tick runs on the owner's thread. A new interval, or running turned on, starts the wait anew;
    // the rest takes effect at the next tick.
    void Apply(unsigned intervalMs, bool running, bool sync);
    // Ends Execute() at once (a wait for a synchronised tick too); no tick starts afterwards.
    void Terminate();
    bool Terminated() const;
    // The worker's loop; returns after Terminate().
    void Execute();

    // Ticks begun so far (tests).
    std::uint64_t TickCount() const;

private:
    explicit TTimerThread(Hooks hooks);
    void runPostedTick(std::uint64_t tick);

    Hooks m_hooks;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    // Guarded by m_mutex.
    unsigned m_interval = 1000;
    bool m_running = false;
    bool m_sync = true;
    bool m_stop = false;
    std::uint64_t m_generation = 0; // bumped by every change that starts the wait anew
    std::uint64_t m_tick = 0; // number of the last tick begun
    bool m_tickPending = false; // a synchronised tick waits to run on the owner's thread
};
