#pragma once

#include <memory>

#include <QObject>
#include <QString>

// The send/receive lights' timer. It reads the byte counters of the lights' interface every
// interval on a thread of its own, and raises timeout() on the GUI thread only when there is
// something to show: the first two readings (the count starts, the first rate), counters that moved
// since the reading before, or moved the time before (the lamps then go out and the rates fall back
// to nought), or a reading that failed or worked again. An idle interface so costs the GUI thread,
// which paints and answers the user, no wake-up at all; the reading itself is one read of a file
// kept open.
//
// Its interface is that of the QTimer it stands for: start, stop, interval, isActive, timeout.
// timeout() carries the time between the reading that raised it and the one before, so that a rate
// taken at the tick spans only the last interval, however long the counters stood still before.
// Once start, stop, setInterval or setCounters returned, no timeout() of a reading made before comes,
// not even one already queued on the GUI thread.
class LightsTimer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LightsTimer)

public:
    explicit LightsTimer(QObject* parent = nullptr);
    // Ends the thread and waits for it (it is either waiting or in one short read); no timeout()
    // follows, not even one already on its way.
    ~LightsTimer() override;

    // What is read: the line of `interface` in <procRoot>/net/dev. A change starts the readings
    // afresh; an empty interface reads nothing (and raises nothing).
    void setCounters(const QString& procRoot, const QString& interface);
    int interval() const { return m_interval; }
    // At least 1 ms; a running timer goes on at the new pace from now.
    void setInterval(int ms);
    bool isActive() const { return m_active; }
    // Starts the readings (afresh when running: the first reading raises timeout() again).
    void start();
    void stop();

    // The readings made since the timer was made, each counted once its timeout() (if any) is on
    // its way to the GUI thread (tests wait on it instead of on time).
    quint64 readings() const;

signals:
    // Something to show. sinceLastReadingMs: the time between this reading and the one before
    // (the interval, unless the machine held the thread up), 0 for a first reading.
    void timeout(int sinceLastReadingMs);

private:
    struct Shared;
    void ensureThread();
    void changed();
    // On the GUI thread: raises timeout() for a reading made under `generation`, if still current.
    void deliver(quint64 generation, int sinceLastReadingMs);

    std::shared_ptr<Shared> m_shared;
    int m_interval = 500;
    bool m_active = false;
};
