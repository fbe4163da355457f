#include "names/LookupThreadUnit.h"

#include <system_error>

#include "core/ip_misc.h"
#include "framework/TextChars.h"
#include "platform/Resolver.h"

QString systemReverseLookup(const QString& ip)
{
    const quint32 address = HostToIP(ip);
    // HostToIP's failure value is no address to ask about; the broadcast address has no name.
    if (address == kInvalidAddress)
        return {};
    const std::optional<QByteArray> name = Resolver::reverseName(address);
    return name ? Resolver::decodeHostName(*name) : QString();
}

QString sanitizeHostName(const QString& name)
{
    constexpr int kMaxHostName = 255;
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (isBreakingChar(c) || isBidiControl(c))
            continue;
        out.append(c);
    }
    if (out.size() > kMaxHostName) {
        out.truncate(kMaxHostName);
        // Never leave half of a surrogate pair at the cut.
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

LookupPool::LookupPool(int maxWorkers)
    : m_maxWorkers(maxWorkers > 0 ? maxWorkers : 1)
{
}

LookupPool::~LookupPool()
{
    std::deque<std::unique_ptr<Job>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
    // Destroying the unrun jobs outside the lock ends their pending count.
    dropped.clear();
    for (auto& t : m_threads)
        t.join();
}

int LookupPool::workerCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

bool LookupPool::submit(std::unique_ptr<Job> job)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return false;
    m_queue.push_back(std::move(job));
    const bool needWorker
        = static_cast<int>(m_queue.size()) > m_idle && static_cast<int>(m_threads.size()) < m_maxWorkers;
    if (needWorker) {
        try {
            m_threads.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            // Out of threads: the workers already running will serve the queue. With none
            // at all the job could never run, so it is taken back and dropped.
            if (m_threads.empty()) {
                std::unique_ptr<Job> back = std::move(m_queue.back());
                m_queue.pop_back();
                lock.unlock();
                back.reset();
                return false;
            }
        }
    }
    lock.unlock();
    m_wake.notify_one();
    return true;
}

void LookupPool::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_idle;
        if (m_stopping)
            return;
        std::unique_ptr<Job> job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        try {
            job->run();
        } catch (...) {
            // A job that throws ends quietly, as a lookup thread would.
        }
        job.reset();
        lock.lock();
    }
}
