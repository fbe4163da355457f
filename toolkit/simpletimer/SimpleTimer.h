#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

// A light timer with the rules the tray icon and the program rely on:
// - Enabled := true starts it (nothing runs while Interval is 0), false stops it;
// - Interval := 0 on a running timer stops it while Enabled stays true; a non-zero Interval restarts it;
// - OnTimer := nothing while running stops it and keeps Enabled;
// - StopOnTick stops it before OnTimer runs.
// Each timer is a QTimer on the thread that created it; no shared window is needed.
class TSimpleTimer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSimpleTimer)

public:
    using TimerEvent = std::function<void(TSimpleTimer* sender)>;

    explicit TSimpleTimer(QObject* parent = nullptr);
    TSimpleTimer(int interval, TimerEvent onTimer, QObject* parent = nullptr);
    ~TSimpleTimer() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool stopOnTick() const { return m_stopOnTick; }
    void setStopOnTick(bool on) { m_stopOnTick = on; }
    const TimerEvent& onTimer() const { return m_onTimer; }
    void setOnTimer(TimerEvent handler);

    // Whether the underlying timer is really counting (Enabled can be true while it is not).
    bool isRunning() const { return m_timer.isActive(); }
    // Runs one tick as the timer would (tests drive ticks without waiting).
    void tick();

    // How many simple timers of this process are running now.
    static int runningCount();

private:
    void start();
    void stop(bool clearEnabled);

    QTimer m_timer;
    TimerEvent m_onTimer;
    int m_interval = 1000;
    bool m_enabled = false;
    bool m_stopOnTick = false;
};
