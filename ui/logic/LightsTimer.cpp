#include "ui/logic/LightsTimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/GuiThread.h"
#include "platform/NetStats.h"
#include "platform/ThreadName.h"

using namespace Qt::StringLiterals;

// What the GUI thread and the reading thread share, under one lock.
struct LightsTimer::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool running = false;
    int interval = 500;
    QString procRoot;
    QString interface;
    quint64 generation = 0; // changes with every start, stop, interval or counters change
    std::atomic<quint64> readings = 0; // counted by the thread
    std::thread thread;
};

namespace {

using Steady = std::chrono::steady_clock;

struct Reading {
    std::optional<NetStats::ByteCounters> counters;
    Steady::time_point at;
};

bool moved(const Reading& before, const Reading& now)
{
    if (before.counters.has_value() != now.counters.has_value())
        return true;
    return now.counters
        && (now.counters->sent != before.counters->sent
            || now.counters->received != before.counters->received);
}

} // namespace

LightsTimer::LightsTimer(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
}

LightsTimer::~LightsTimer()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
    }
    m_shared->wake.notify_all();
    if (m_shared->thread.joinable())
        m_shared->thread.join();
}

void LightsTimer::setCounters(const QString& procRoot, const QString& interface)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->procRoot == procRoot && m_shared->interface == interface)
            return;
        m_shared->procRoot = procRoot;
        m_shared->interface = interface;
    }
    changed();
}

quint64 LightsTimer::readings() const
{
    return m_shared->readings.load();
}

void LightsTimer::setInterval(int ms)
{
    ms = std::max(ms, 1);
    if (ms == m_interval)
        return;
    m_interval = ms;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->interval = ms;
    }
    changed();
}

void LightsTimer::start()
{
    m_active = true;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->running = true;
        m_shared->interval = m_interval;
    }
    ensureThread();
    changed();
}

void LightsTimer::stop()
{
    if (!m_active)
        return;
    m_active = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->running = false;
    }
    changed();
}

void LightsTimer::changed()
{
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
    }
    m_shared->wake.notify_all();
}

void LightsTimer::deliver(quint64 generation, int sinceLastReadingMs)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->generation != generation)
            return;
    }
    emit timeout(sinceLastReadingMs);
}

void LightsTimer::ensureThread()
{
    if (m_shared->thread.joinable())
        return;
    // The thread holds the shared state, never this object: what it hands over is queued on the
    // GUI thread against this object, and dropped once it is gone.
    m_shared->thread = std::thread([shared = m_shared.get(), self = this] {
        nameCurrentThread(u"qrv-lights"_s);
        std::unique_lock lock(shared->mutex);
        quint64 seen = ~quint64(0);
        std::unique_ptr<NetStats::Source> source;
        QString interface;
        int readings = 0; // since the start or the last change
        Reading last {};
        bool lastMoved = false;
        while (!shared->quit) {
            if (!shared->running || shared->interface.isEmpty()) {
                // Nothing to read: no time-out, no spinning, until something changes.
                const quint64 at = shared->generation;
                shared->wake.wait(lock, [&] { return shared->quit || shared->generation != at; });
                continue;
            }
            if (shared->generation != seen) {
                // Started, or what is read changed: the next reading is a first one.
                seen = shared->generation;
                if (!source || source->procRoot() != shared->procRoot)
                    source = std::make_unique<NetStats::Source>(shared->procRoot);
                interface = shared->interface;
                readings = 0;
                lastMoved = false;
            }
            const auto due = Steady::now() + std::chrono::milliseconds(shared->interval);
            if (shared->wake.wait_until(
                    lock, due, [&] { return shared->quit || shared->generation != seen; }))
                continue;
            lock.unlock();
            Reading now { source->readByteCounters(interface), Steady::now() };
            // The first reading starts the count and the second gives the first rate; after them
            // only a move and the reading after it have something to show.
            const bool first = readings == 0;
            const bool move = !first && moved(last, now);
            const bool tell = readings < 2 || move || lastMoved;
            const int since = first
                ? 0
                : int(std::chrono::duration_cast<std::chrono::milliseconds>(now.at - last.at).count());
            last = now;
            ++readings;
            lastMoved = move;
            lock.lock();
            // Handed over under the lock, and raised only if nothing changed meanwhile: once stop() or
            // a change returned, nothing of before comes, not even what was already queued.
            if (tell && shared->generation == seen)
                GuiThread::post(self, [self, since, generation = seen] { self->deliver(generation, since); });
            // Counted once handed over: a reading counted is one whose tick is on its way.
            shared->readings.fetch_add(1);
        }
    });
}
