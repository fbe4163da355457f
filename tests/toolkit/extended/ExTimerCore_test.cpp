// The timer's worker on its own, with no toolkit (it runs under ThreadSanitizer too): the owner's
// thread is the test's, which runs what the worker hands over from a queue of its own. Ticks, stop
// and restart, the wait for a synchronised tick, Terminate while a tick is pending, exceptions, and
// a stress of start and terminate. Real time with wide margins (CI may have two cores).
#include "toolkit/extended/ExTimerCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The owner's thread: what the worker posts waits here until the test runs it.
class OwnerQueue {
public:
    void post(std::function<void()> work)
    {
        {
            std::lock_guard lock(m_mutex);
            m_work.push_back(std::move(work));
        }
        m_cv.notify_all();
    }
    // Runs the next posted work; false when none came within the time-out.
    bool runOne(std::chrono::milliseconds timeout = 5000ms)
    {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            if (!m_cv.wait_for(lock, timeout, [&] { return !m_work.empty(); }))
                return false;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
        return true;
    }
    size_t pending() const
    {
        std::lock_guard lock(m_mutex);
        return m_work.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_work;
};

// Waits (bounded) until the condition holds.
template <typename F> bool waitFor(F condition, std::chrono::milliseconds timeout = 5000ms)
{
    const auto end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

struct Worker {
    OwnerQueue owner;
    std::atomic<int> fired { 0 };
    std::atomic<int> reported { 0 };
    std::function<void()> onFire;
    std::shared_ptr<TTimerThread> core;
    std::thread thread;

    Worker()
    {
        TTimerThread::Hooks hooks;
        hooks.fire = [this] {
            ++fired;
            if (onFire)
                onFire();
        };
        hooks.post = [this](std::function<void()> work) { owner.post(std::move(work)); };
        hooks.report = [this](std::exception_ptr) { ++reported; };
        core = TTimerThread::create(std::move(hooks));
        thread = std::thread([c = core] { c->Execute(); });
    }
    ~Worker() { stop(); }
    void stop()
    {
        core->Terminate();
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

TEST(ExTimerCore, UnsynchronisedTicksComeFromTheWorkerAndStopWhenNotRunning)
{
    Worker w;
    std::atomic<bool> onWorker { true };
    const auto mainThread = std::this_thread::get_id();
    w.onFire = [&] {
        if (std::this_thread::get_id() == mainThread)
            onWorker = false;
    };
    w.core->Apply(20, true, false);
    ASSERT_TRUE(waitFor([&] { return w.fired >= 3; }));
    EXPECT_TRUE(onWorker);

    // Not running: no tick for well over five intervals.
    w.core->Apply(20, false, false);
    const int stoppedAt = w.fired;
    std::this_thread::sleep_for(150ms);
    EXPECT_LE(w.fired - stoppedAt, 1); // at most one that had already begun
    const int quiet = w.fired;
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(w.fired, quiet);
    // Running again: ticks again.
    w.core->Apply(20, true, false);
    ASSERT_TRUE(waitFor([&] { return w.fired >= quiet + 2; }));
    // An interval of 0 is not running either.
    w.core->Apply(0, true, false);
    std::this_thread::sleep_for(30ms);
    const int zero = w.fired;
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(w.fired, zero);
    EXPECT_EQ(w.owner.pending(), 0u);
}

TEST(ExTimerCore, ASynchronisedTickWaitsForTheOwnerAndQueuesNoBurst)
{
    Worker w;
    w.core->Apply(20, true, true);
    ASSERT_TRUE(w.owner.runOne());
    EXPECT_EQ(w.fired, 1);
    // The owner is busy for many intervals: the worker waits for the one tick it handed over.
    ASSERT_TRUE(waitFor([&] { return w.owner.pending() == 1; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(w.owner.pending(), 1u);
    EXPECT_EQ(w.core->TickCount(), 2u);
    ASSERT_TRUE(w.owner.runOne());
    EXPECT_EQ(w.fired, 2);
    // Then the pace goes on.
    ASSERT_TRUE(w.owner.runOne());
    EXPECT_EQ(w.fired, 3);
}

TEST(ExTimerCore, TerminateEndsTheWaitForAPendingTickWhichThenDoesNotFire)
{
    Worker w;
    w.core->Apply(10, true, true);
    ASSERT_TRUE(waitFor([&] { return w.owner.pending() == 1; }));
    // The owner terminates and joins while its tick is queued: the join is prompt.
    const auto start = Clock::now();
    w.stop();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(w.core->Terminated());
    ASSERT_TRUE(w.owner.runOne());
    EXPECT_EQ(w.fired, 0);
}

TEST(ExTimerCore, ANewIntervalStartsTheWaitAnewWithoutATick)
{
    Worker w;
    w.core->Apply(5000, true, false);
    std::this_thread::sleep_for(50ms);
    // Shorter now: the long wait is given up at once, and no tick comes for the change itself.
    w.core->Apply(30, true, false);
    ASSERT_TRUE(waitFor([&] { return w.fired >= 1; }, 2000ms));
    w.core->Apply(5000, true, false);
    std::this_thread::sleep_for(30ms);
    const int settled = w.fired;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(w.fired, settled);
}

TEST(ExTimerCore, ExceptionsOfATickAreReportedAndTheTimerGoesOn)
{
    struct Case {
        bool sync;
        bool standard;
    };
    for (const Case c : { Case { true, true }, Case { false, true }, Case { false, false } }) {
        SCOPED_TRACE(c.sync ? "synchronised" : c.standard ? "worker, std::exception" : "worker, anything");
        Worker w;
        w.onFire = [&] {
            if (c.standard)
                throw std::runtime_error("tick failed");
            throw 42;
        };
        w.core->Apply(15, true, c.sync);
        // Synchronised: the tick and its report run on the owner's thread. On the worker: the
        // report is posted to the owner.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(w.owner.runOne());
        EXPECT_EQ(w.reported, 3);
        EXPECT_GE(w.fired, 3);
    }
}

TEST(ExTimerCore, StartingAndTerminatingManyWorkersNeverHangs)
{
    for (int i = 0; i < 300; ++i) {
        Worker w;
        w.core->Apply(1, true, i % 2 == 0);
        if (i % 3 == 0)
            std::this_thread::sleep_for(1ms);
        w.stop();
        while (w.owner.runOne(0ms)) { }
    }
}
