/*
 * Every time read goes to a test-supplied function when one is set, else to the real clocks. An
 * atomic flag keeps the normal path off the mutex; an override is copied under the lock and called
 * after it is released, so it may itself read the clock.
 */
#include "framework/Clock.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace Clock {

namespace {

    std::mutex g_mutex;
    Source g_source; // guarded by g_mutex
    std::atomic<bool> g_overridden { false }; // lets the real clock skip the lock

    qint64 realTickCount()
    {
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Truncates to whole milliseconds: 2 s plus 999999999 ns gives 2999.
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }

} // namespace

QDateTime now()
{
    if (g_overridden.load(std::memory_order_acquire)) {
        std::function<QDateTime()> fn;
        {
            std::lock_guard lock(g_mutex);
            fn = g_source.now;
        }
        // With only tickCount overridden, now is empty and the real time is used.
        if (fn)
            return fn();
    }
    return QDateTime::currentDateTime();
}

qint64 secsSinceEpoch()
{
    if (g_overridden.load(std::memory_order_acquire)) {
        std::function<QDateTime()> fn;
        {
            std::lock_guard lock(g_mutex);
            fn = g_source.now;
        }
        if (fn)
            return fn().toSecsSinceEpoch();
    }
    return QDateTime::currentSecsSinceEpoch();
}

qint64 tickCount()
{
    if (g_overridden.load(std::memory_order_acquire)) {
        std::function<qint64()> fn;
        {
            std::lock_guard lock(g_mutex);
            fn = g_source.tickCount;
        }
        if (fn)
            return fn();
    }
    return realTickCount();
}

void setClockForTesting(Source source)
{
    std::lock_guard lock(g_mutex);
    // Both functions empty turns the flag off, so the fast path is taken again.
    const bool any = bool(source.now) || bool(source.tickCount);
    g_source = std::move(source);
    g_overridden.store(any, std::memory_order_release);
}

void resetClock()
{
    setClockForTesting({});
}

} // namespace Clock
