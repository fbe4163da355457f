#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

#include <QObject>

class QThread;
class TTimerThread;

// The worker thread's priority.
enum TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical,
};

// A timer that raises OnTimer every Interval milliseconds, either from a worker thread of its own
// (Threaded, the default) or from an ordinary timer of the owner's thread. Threaded and with
// SyncEvent (the default) the tick runs on the owner's thread and the worker waits for it, so the
// handler lives in the same single-threaded world as with an ordinary timer while the pace holds
// when that thread is busy in a modal loop. Without SyncEvent OnTimer is raised on the worker thread
// (its handler must connect directly and touch no widget).
//
// The timer ticks only while Interval is not 0, Enabled is set and something is connected to
// OnTimer: connecting the first handler starts it; connecting another does not restart the timing.
// Changing the interval or turning the timer on starts the wait anew.
//
// Exceptions: one that escapes a tick goes to the application's exception handler (the silent
// abort is dropped) and the timer goes on. In message mode, a timer the system refuses raises
// EOutOfResources ("Not enough timers available") from the setter that asked for it.
//
// Destroying the timer (also from inside OnTimer, or while a modal loop runs) ends the worker and
// waits for it; no OnTimer follows, even for a tick that was already queued. A class that overrides
// FireTimer calls Shutdown() first in its own destructor.
class TExTimer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExTimer)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(uint Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool SyncEvent READ SyncEvent WRITE SetSyncEvent)
    Q_PROPERTY(bool Threaded READ Threaded WRITE SetThreaded)
    Q_PROPERTY(int ThreadPriority READ ThreadPriority WRITE SetThreadPriority)

public:
    explicit TExTimer(QObject* parent = nullptr);
    ~TExTimer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    uint Interval() const { return m_interval; }
    void SetInterval(uint ms);
    bool SyncEvent() const { return m_sync; }
    void SetSyncEvent(bool on);
    bool Threaded() const { return m_threaded; }
    void SetThreaded(bool on);
    int ThreadPriority() const { return m_priority; }
    void SetThreadPriority(int priority);

    // The tick: raises OnTimer when Enabled, not being destroyed and something is connected.
    virtual void FireTimer();
    // Ends the worker and waits for it, and stops the message timer; the timer ticks no more.
    void Shutdown();

    // Whether ticks come now: from the worker thread, and from the owner's message timer.
    bool WorkerRunning() const { return m_workerRunning; }
    bool MessageTimerRunning() const { return m_messageTimer != 0; }
    // The worker thread (null until the first threaded start).
    QThread* WorkerThread() const { return m_thread; }

signals:
    void OnTimer(TExTimer* sender);

protected:
    // An exception that escaped a tick, on the owner's thread: the application's exception handler.
    virtual void ReportTimerException(std::exception_ptr error);
    void timerEvent(QTimerEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    // handler: whether a handler is connected, when the caller knows (else it is asked).
    void ApplyTimerState(std::optional<bool> handler = std::nullopt);
    void recheckHandlers();
    bool handlerAssigned() const;
    void killMessageTimer();

    std::shared_ptr<TTimerThread> m_core;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_enabled = true;
    std::atomic<bool> m_destroying = false;
    uint m_interval = 1000;
    bool m_sync = true;
    bool m_threaded = true;
    int m_priority = tpNormal;
    bool m_handler = false; // the handler state ApplyTimerState last saw
    bool m_workerRunning = false;
    int m_messageTimer = 0;
    bool m_shutDown = false;
};
