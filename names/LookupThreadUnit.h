#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>

// The reverse lookup a lookup task runs: the name of an address text, or an empty text (or the
// text it was given) when it has none. It may block for seconds and may throw; it runs with no
// lock held.
using ReverseResolver = std::function<QString(const QString& ip)>;

// The system resolver: HostToIP followed by the reverse lookup (getaddrinfo, then getnameinfo
// with NI_NAMEREQD); /etc/hosts and nsswitch are honoured. Empty when the text does not resolve
// or its address has no name: a failure is never given as a name.
QString systemReverseLookup(const QString& ip);

// A name from the network is outside data: control characters (CR and LF above all, which
// would break the line-based cache file and log lines), line separators and bidirectional
// controls (which would reorder what the user reads) are removed, and
// the result is cut at 255 characters, the capacity of a row's host name.
QString sanitizeHostName(const QString& name);

// A bounded pool of lookup workers over a FIFO queue. Thousands of new addresses at once
// queue up instead of starting thousands of threads; each queued job keeps the life of one
// lookup thread: it counts as pending from submit() until it has run and been destroyed.
class LookupPool final {
public:
    // One unit of work. Its destructor runs exactly once, whether the job ran or was dropped.
    class Job {
    public:
        virtual ~Job() = default;
        virtual void run() = 0;
    };

    explicit LookupPool(int maxWorkers);
    // Drops the jobs still queued and waits for the running ones to finish. The program's
    // own cache is never destroyed, so shutting down never waits on a slow resolver.
    ~LookupPool();
    LookupPool(const LookupPool&) = delete;
    LookupPool& operator=(const LookupPool&) = delete;

    // Queues a job, starting a worker when none is idle and the cap allows. False when no
    // worker exists and none could be started: the job has then been destroyed unrun.
    bool submit(std::unique_ptr<Job> job);

    int maxWorkers() const { return m_maxWorkers; }
    // Threads started so far (never more than maxWorkers()).
    int workerCount() const;

private:
    void workerLoop();

    const int m_maxWorkers;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Job>> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stopping = false;
};
