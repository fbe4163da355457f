/*
 * Wraps a QTimer with Enabled, Interval and OnTimer rules, and keeps a process-wide count of
 * active timers. Only start and stop touch the QTimer and g_running, so the count changes exactly
 * when the QTimer starts or stops. m_enabled records the requested state separately from whether
 * the timer is counting.
 */
#include "toolkit/simpletimer/SimpleTimer.h"

#include <atomic>

namespace {
// Timers live on the GUI thread, but the count is read by tests from anywhere.
std::atomic<int> g_running { 0 };
} // namespace

TSimpleTimer::TSimpleTimer(QObject* parent)
    : TSimpleTimer(1000, nullptr, parent)
{
}

TSimpleTimer::TSimpleTimer(int interval, TimerEvent onTimer, QObject* parent)
    : QObject(parent)
    , m_onTimer(std::move(onTimer))
    , m_interval(interval < 0 ? 0 : interval)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TSimpleTimer::tick);
}

TSimpleTimer::~TSimpleTimer()
{
    stop(true);
}

int TSimpleTimer::runningCount()
{
    return g_running.load();
}

void TSimpleTimer::start()
{
    if (m_interval == 0)
        return;
    // Stopping first means a restart of a running timer does not count it twice.
    stop(false);
    m_timer.start(m_interval);
    m_enabled = true;
    g_running.fetch_add(1);
}

void TSimpleTimer::stop(bool clearEnabled)
{
    if (m_timer.isActive()) {
        m_timer.stop();
        // Keeps the count from going below zero.
        if (g_running.fetch_sub(1) <= 0)
            g_running.store(0);
    }
    if (clearEnabled)
        m_enabled = false;
}

void TSimpleTimer::setEnabled(bool on)
{
    if (on)
        start();
    else
        stop(true);
}

void TSimpleTimer::setInterval(int ms)
{
    if (ms < 0)
        ms = 0;
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (!m_enabled)
        return;
    if (ms != 0)
        start();
    else
        stop(false);
}

void TSimpleTimer::setOnTimer(TimerEvent handler)
{
    m_onTimer = std::move(handler);
    if (!m_onTimer)
        stop(false);
}

void TSimpleTimer::tick()
{
    // The timer stops before the handler runs, so the handler may start it again.
    if (m_stopOnTick)
        stop(false);
    if (m_onTimer)
        m_onTimer(this);
}
