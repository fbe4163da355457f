#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <QString>

class CancelFlag;
class QObject;
class QThread;

// The thread of one background lookup: a worker object on a named QThread of its own that runs
// one piece of work. The lookup object (on the GUI thread) keeps it as its last member, so it is
// the first to go: its destructor raises the cancel flag, which ends every network wait of the
// work at once, then ends the thread and waits for it.
class LookupThread final {
public:
    explicit LookupThread(const QString& name);
    ~LookupThread();
    LookupThread(const LookupThread&) = delete;
    LookupThread& operator=(const LookupThread&) = delete;

    // Starts the thread and runs work on it; its waits watch the cancel flag. Call once.
    void start(std::function<void(const CancelFlag&)> work);
    // Raises the cancel flag (from any thread).
    void cancel();

private:
    std::shared_ptr<CancelFlag> m_cancel;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    std::function<void(const CancelFlag&)> m_work;
    // Held while the work runs.
    std::mutex m_running;
};
