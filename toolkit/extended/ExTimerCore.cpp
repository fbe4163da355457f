#include "toolkit/extended/ExTimerCore.h"

#include <chrono>

std::shared_ptr<TTimerThread> TTimerThread::create(Hooks hooks)
{
    return std::shared_ptr<TTimerThread>(new TTimerThread(std::move(hooks)));
}

TTimerThread::TTimerThread(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

TTimerThread::~TTimerThread() = default;

void TTimerThread::Apply(unsigned intervalMs, bool running, bool sync)
{
    {
        std::lock_guard lock(m_mutex);
        const bool restart = intervalMs != m_interval || (running && !m_running) || !running;
        m_interval = intervalMs;
        m_running = running && intervalMs != 0;
        m_sync = sync;
        if (restart)
            ++m_generation;
    }
    m_cv.notify_all();
}

void TTimerThread::Terminate()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        ++m_generation;
    }
    m_cv.notify_all();
}

bool TTimerThread::Terminated() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

std::uint64_t TTimerThread::TickCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tick;
}

void TTimerThread::Execute()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        const std::uint64_t generation = m_generation;
        if (!m_running) {
            // Stopped: no time-out, no spinning; a change of state or Terminate wakes it.
            m_cv.wait(lock, [&] { return m_stop || m_generation != generation; });
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_interval);
        if (m_cv.wait_until(lock, deadline, [&] { return m_stop || m_generation != generation; }))
            continue; // woken: the wait starts anew with the new state, without a tick
        const std::uint64_t tick = ++m_tick;
        if (m_sync) {
            m_tickPending = true;
            lock.unlock();
            m_hooks.post([self = shared_from_this(), tick] { self->runPostedTick(tick); });
            lock.lock();
            // The owner runs the tick; Terminate ends the wait too (the owner may be joining us).
            m_cv.wait(lock, [&] { return m_stop || !m_tickPending; });
            m_tickPending = false;
            continue;
        }
        lock.unlock();
        try {
            m_hooks.fire();
        } catch (...) {
            // Reported on the owner's thread; an exception never ends the worker.
            m_hooks.post([report = m_hooks.report, error = std::current_exception()] { report(error); });
        }
        lock.lock();
    }
}

void TTimerThread::runPostedTick(std::uint64_t tick)
{
    {
        std::lock_guard lock(m_mutex);
        // A tick that comes after Terminate, or after the worker gave up waiting for it, is dropped.
        if (m_stop || !m_tickPending || tick != m_tick)
            return;
    }
    try {
        m_hooks.fire();
    } catch (...) {
        m_hooks.report(std::current_exception());
    }
    // The owner may be gone now (a tick may destroy the timer): only this object, which the
    // posted work keeps alive, is touched.
    {
        std::lock_guard lock(m_mutex);
        if (tick == m_tick)
            m_tickPending = false;
    }
    m_cv.notify_all();
}
