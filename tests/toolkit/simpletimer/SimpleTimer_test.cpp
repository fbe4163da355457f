/*
 * Tests TSimpleTimer, which has an interval in milliseconds, an Enabled flag, a stop-on-tick flag
 * and an OnTimer handler that receives the timer itself. The property table fixes when the timer
 * actually runs: only with Enabled set, a non-zero interval and a handler present. Enabled keeps
 * the value it was given even after one of the others stops the timer. A static runningCount
 * follows how many timers are running across all instances. The tick tests drive the event loop
 * through waitFor until enough ticks arrive.
 */
#include "toolkit/simpletimer/SimpleTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Runs the event loop until the condition holds or the time-out passes.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    // WaitForMoreEvents blocks for up to 10 ms waiting for events, so the loop sleeps rather than
    // spinning. done() is checked once more after the deadline, so a condition met on the last
    // pass still counts.
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

} // namespace

TEST(SimpleTimer, DefaultsAndPlainConstructor)
{
    // A default-constructed timer has a 1000 ms interval, is disabled and is not running.
    TSimpleTimer t;
    EXPECT_EQ(t.interval(), 1000);
    EXPECT_FALSE(t.enabled());
    EXPECT_FALSE(t.stopOnTick());
    EXPECT_FALSE(t.isRunning());
}

// One property case: the calls made on a fresh timer, then the Enabled value and the running state
// expected afterwards.
struct TimerCase {
    const char* name;
    std::function<void(TSimpleTimer&)> act;
    bool enabled;
    bool running;
};

TEST(SimpleTimer, PropertyRules)
{
    const std::vector<TimerCase> cases {
        { "enable starts", [](TSimpleTimer& t) { t.setEnabled(true); }, true, true },
        { "disable stops",
            [](TSimpleTimer& t) {
                t.setEnabled(true);
                t.setEnabled(false);
            },
            false, false },
        { "interval 0 stops, Enabled stays",
            [](TSimpleTimer& t) {
                t.setEnabled(true);
                t.setInterval(0);
            },
            true, false },
        { "non-zero interval restarts",
            [](TSimpleTimer& t) {
                t.setEnabled(true);
                t.setInterval(0);
                t.setInterval(50);
            },
            true, true },
        { "enable with interval 0 does nothing",
            [](TSimpleTimer& t) {
                t.setInterval(0);
                t.setEnabled(true);
            },
            false, false },
        { "interval on a stopped timer does not start it", [](TSimpleTimer& t) { t.setInterval(70); }, false,
            false },
        { "clearing OnTimer stops, Enabled stays",
            [](TSimpleTimer& t) {
                t.setEnabled(true);
                t.setOnTimer(nullptr);
            },
            true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new timer with a 100 ms interval and a handler that does
        // nothing, so no case depends on another.
        TSimpleTimer t(100, [](TSimpleTimer*) {});
        c.act(t);
        EXPECT_EQ(t.enabled(), c.enabled);
        EXPECT_EQ(t.isRunning(), c.running);
    }
}

TEST(SimpleTimer, RunningCountFollowsTimers)
{
    const int before = TSimpleTimer::runningCount();
    {
        TSimpleTimer a(100, [](TSimpleTimer*) {});
        TSimpleTimer b(100, [](TSimpleTimer*) {});
        a.setEnabled(true);
        b.setEnabled(true);
        // Enabling a timer that is already running restarts it, but runningCount counts timers,
        // not starts.
        a.setEnabled(true); // a restart is not a second timer
        EXPECT_EQ(TSimpleTimer::runningCount(), before + 2);
        // Interval 0 stops b while its Enabled flag stays set, so the count drops by one.
        b.setInterval(0);
        EXPECT_EQ(TSimpleTimer::runningCount(), before + 1);
    } // destroying a running timer stops it
    EXPECT_EQ(TSimpleTimer::runningCount(), before);
}

TEST(SimpleTimer, TicksReachTheHandlerWithTheSender)
{
    int ticks = 0;
    TSimpleTimer* seen = nullptr;
    TSimpleTimer t(5, [&](TSimpleTimer* s) {
        ++ticks;
        seen = s;
    });
    t.setEnabled(true);
    // With a 5 ms interval and no stop-on-tick, reaching three ticks shows the timer repeats and
    // stays running.
    ASSERT_TRUE(waitFor([&] { return ticks >= 3; }));
    EXPECT_EQ(seen, &t);
    EXPECT_TRUE(t.isRunning());
}

TEST(SimpleTimer, StopOnTickRunsOnce)
{
    int ticks = 0;
    TSimpleTimer t(5, [&](TSimpleTimer* s) {
        ++ticks;
        // With stop-on-tick set, the timer is already stopped when OnTimer runs.
        EXPECT_FALSE(s->isRunning()); // stopped before the handler runs
    });
    t.setStopOnTick(true);
    t.setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return ticks >= 1; }));
    EXPECT_FALSE(t.isRunning());
    // A later tick from a stale queue would show here; let the loop run once more.
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}
