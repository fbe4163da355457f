#pragma once

#include <deque>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

// What the tray does over time, paced by the program's clock (Clock::tickCount) rather than by
// waiting: a timer wakes pump() when something is due, and pump() does everything due by the clock.
// Tests move the clock and call pump() themselves. Nothing here ever waits or spins an event loop.

// Tray balloons one after another, each on screen for its own time. A balloon that comes while
// another shows waits its turn; the program takes each down itself when its time is over.
class BalloonQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalloonQueue)

public:
    struct Balloon {
        QString title;
        QString text;
        int iconKind = 1; // 0 none, 1 information, 2 warning, 3 error
        int ms = 2500; // time on screen; below 0: until the next balloon or hideUntimed()
        bool operator==(const Balloon&) const = default;
    };
    // At most this many balloons wait: past it the oldest waiting one is dropped (every event is
    // also in the recent messages), so a burst never keeps the tray busy for minutes.
    static constexpr size_t kMaxWaiting = 20;

    explicit BalloonQueue(QObject* parent = nullptr);

    // Queues a balloon; it shows at once when nothing timed is on screen.
    void enqueue(const Balloon& balloon);
    // Takes down a balloon shown without a time (a timed one goes at its time).
    void hideUntimed();
    // Drops every waiting balloon and takes down the one on screen.
    void clear();
    // Does what is due now: takes down a balloon whose time is over and shows the next.
    void pump();

    const std::optional<Balloon>& current() const { return m_current; }
    size_t waiting() const { return m_waiting.size(); }
    // When the balloon on screen is due to go (clock ticks); only meaningful for a timed one.
    qint64 due() const { return m_due; }
    bool timerActive() const { return m_timer.isActive(); }

signals:
    void show(const BalloonQueue::Balloon& balloon);
    void hide();

private:
    void showNext();
    void arm();

    QTimer m_timer;
    std::deque<Balloon> m_waiting;
    std::optional<Balloon> m_current;
    qint64 m_due = 0;
};

// The tray icon's flash: every second the tag is negated; tag 1 shows icon 1, tag -1 icon 0.
// The tag is kept between flashes (1 at creation).
class TrayFlash final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayFlash)

public:
    static constexpr int kInterval = 1000;

    explicit TrayFlash(QObject* parent = nullptr);

    int tag() const { return m_tag; }
    bool active() const { return m_active; }
    // Starts flashing; the first change comes one interval from now. A running flash keeps its pace.
    void start();
    void stop();
    // Applies the ticks that are due by the clock (several when the timer came late: only their
    // parity matters, so the icon is always the one the clock says).
    void pump();

signals:
    void iconIndex(int index);

private:
    QTimer m_timer;
    qint64 m_next = 0;
    int m_tag = 1;
    bool m_active = false;
};
