#pragma once

#include <functional>
#include <memory>
#include <thread>

#include <QString>

class CancelFlag;

// The thread of one background lookup: a named thread of its own that runs one piece of work. The
// lookup object (on the GUI thread) keeps it as its last member, so it is the first to go: its
// destructor raises the cancel flag, which ends every network wait of the work at once, then joins
// the thread. The work needs no event loop: it hands its results to the GUI thread through
// GuiThread::post. (A plain thread, whose start and join the thread sanitizer sees, rather than a
// QThread, whose start-up and clean-up run inside the uninstrumented Qt library.)
class LookupThread final {
public:
    explicit LookupThread(const QString& name);
    ~LookupThread();
    LookupThread(const LookupThread&) = delete;
    LookupThread& operator=(const LookupThread&) = delete;

    // Starts the thread and runs work on it; its waits watch the cancel flag. Call once. False (and
    // work not run) when no thread could be started.
    bool start(std::function<void(const CancelFlag&)> work);

private:
    const QString m_name;
    std::shared_ptr<CancelFlag> m_cancel;
    std::thread m_thread;
};
