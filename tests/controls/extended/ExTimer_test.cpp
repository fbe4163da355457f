// The thread-capable timer with the toolkit: which thread a tick runs on, what stops and restarts
// the ticks, a new handler that keeps the timing, the switch to the message timer and back, a slow
// handler, destruction (while running, from inside a tick, inside a modal loop) and exceptions.
// Real time with wide margins (CI may have two cores); waits are bounded conditions.
#include "controls/extended/ExTimer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

#include "framework/Exceptions.h"

using namespace Qt::StringLiterals;

namespace {

// Records what reaches the application's exception handler.
class RecordingTimer final : public TExTimer {
public:
    using TExTimer::TExTimer;
    QStringList reports;

protected:
    void ReportTimerException(std::exception_ptr error) override
    {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
            reports << u"abort"_s;
        } catch (const std::exception& e) {
            reports << QString::fromUtf8(e.what());
        } catch (...) {
            reports << u"unknown"_s;
        }
        TExTimer::ReportTimerException(error);
    }
};

// Lets the event loop run for a while (for checks that nothing happens).
void idle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(5);
}

} // namespace

TEST(ExTimer, DefaultsAndSynchronisedTicksRunOnTheGuiThread)
{
    TExTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.SyncEvent());
    EXPECT_TRUE(timer.Threaded());
    EXPECT_EQ(timer.ThreadPriority(), int(tpNormal));
    // No handler yet: nothing runs.
    EXPECT_FALSE(timer.WorkerRunning());

    timer.SetInterval(20);
    QList<QThread*> threads;
    QObject::connect(&timer, &TExTimer::OnTimer, [&](TExTimer* sender) {
        EXPECT_EQ(sender, &timer);
        threads << QThread::currentThread();
    });
    EXPECT_TRUE(timer.WorkerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return threads.size() >= 3; }));
    for (QThread* t : threads)
        EXPECT_EQ(t, QThread::currentThread());
    ASSERT_NE(timer.WorkerThread(), nullptr);
    EXPECT_NE(timer.WorkerThread(), QThread::currentThread());
}

TEST(ExTimer, UnsynchronisedTicksRunOnTheWorkerThread)
{
    TExTimer timer;
    timer.SetSyncEvent(false);
    timer.SetInterval(20);
    std::atomic<int> onWorker { 0 };
    std::atomic<int> onGui { 0 };
    QThread* gui = QThread::currentThread();
    QObject::connect(
        &timer, &TExTimer::OnTimer, &timer, [&] { ++(QThread::currentThread() == gui ? onGui : onWorker); },
        Qt::DirectConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onWorker >= 3; }));
    EXPECT_EQ(onGui, 0);
}

TEST(ExTimer, NoTicksWithoutIntervalEnabledOrHandlerAndTheyComeBack)
{
    TExTimer timer;
    timer.SetInterval(20);
    int ticks = 0;
    const auto handler = [&] { ++ticks; };
    struct Case {
        const char* name;
        std::function<void()> stop;
        std::function<void()> restart;
    };
    QMetaObject::Connection connection = QObject::connect(&timer, &TExTimer::OnTimer, handler);
    const Case cases[] = {
        { "interval 0", [&] { timer.SetInterval(0); }, [&] { timer.SetInterval(20); } },
        { "disabled", [&] { timer.SetEnabled(false); }, [&] { timer.SetEnabled(true); } },
        { "no handler", [&] { QObject::disconnect(connection); },
            [&] { connection = QObject::connect(&timer, &TExTimer::OnTimer, handler); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
        c.stop();
        // A disconnection is seen from the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.WorkerRunning(); }));
        idle(30); // a tick queued before the stop may still arrive; none after it
        const int stopped = ticks;
        idle(150);
        EXPECT_EQ(ticks, stopped);
        ticks = 0;
        c.restart();
        EXPECT_TRUE(timer.WorkerRunning());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
}

TEST(ExTimer, ANewHandlerKeepsTheTiming)
{
    TExTimer timer;
    timer.SetInterval(1000);
    QElapsedTimer clock;
    qint64 firstA = -1;
    qint64 firstB = -1;
    QMetaObject::Connection a = QObject::connect(
        &timer, &TExTimer::OnTimer, [&] { firstA = firstA < 0 ? clock.elapsed() : firstA; });
    clock.start();
    idle(250);
    // Swapped a quarter into the interval: B's first tick ends the interval that was running; a
    // timing started over would put it a whole interval after the swap.
    const qint64 swap = clock.elapsed();
    QObject::connect(&timer, &TExTimer::OnTimer, [&] { firstB = firstB < 0 ? clock.elapsed() : firstB; });
    QObject::disconnect(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstB >= 0; }, 5000));
    ASSERT_LT(swap, 900) << "the machine was too slow for this measurement";
    EXPECT_LT(firstB, swap + 1000 - 100) << "the timing started over";
    EXPECT_LT(firstA, 0);
}

TEST(ExTimer, TheMessageTimerTakesOverAndHandsBack)
{
    TExTimer timer;
    timer.SetInterval(20);
    int ticks = 0;
    QObject::connect(&timer, &TExTimer::OnTimer, [&] { ++ticks; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
    timer.SetThreaded(false);
    EXPECT_FALSE(timer.WorkerRunning());
    EXPECT_TRUE(timer.MessageTimerRunning());
    ticks = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
    timer.SetThreaded(true);
    EXPECT_TRUE(timer.WorkerRunning());
    EXPECT_FALSE(timer.MessageTimerRunning());
    ticks = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
    // Disabled in message mode: neither runs.
    timer.SetThreaded(false);
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.MessageTimerRunning());
    EXPECT_FALSE(timer.WorkerRunning());
}

TEST(ExTimer, ASlowHandlerGetsNoBurstOfTicksAfterwards)
{
    TExTimer timer;
    timer.SetInterval(30);
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&timer, &TExTimer::OnTimer, [&] {
        at << clock.elapsed();
        if (at.size() == 1)
            QThread::msleep(100); // three intervals and more
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return at.size() >= 3; }));
    // The worker waited for the slow tick, then a full interval: no ticks queued meanwhile.
    EXPECT_GE(at[1] - at[0], 100 + 30 - 5);
    EXPECT_GE(at[2] - at[1], 30 - 5);
}

TEST(ExTimer, DestroyingARunningTimerEndsItsTicksEvenOneAlreadyQueued)
{
    for (int i = 0; i < 20; ++i) {
        auto timer = std::make_unique<TExTimer>();
        timer->SetInterval(1);
        int ticks = 0;
        QObject::connect(timer.get(), &TExTimer::OnTimer, [&] { ++ticks; });
        // The worker has handed over a tick (or is about to): the timer goes before the loop runs it.
        QThread::msleep(5);
        timer.reset();
        const int before = ticks;
        idle(20);
        EXPECT_EQ(ticks, before);
    }
}

TEST(ExTimer, DestroyedFromInsideItsOwnTick)
{
    for (const bool sync : { true, false }) {
        SCOPED_TRACE(sync ? "synchronised" : "message timer");
        QPointer<TExTimer> timer = new TExTimer;
        timer->SetThreaded(sync);
        timer->SetInterval(10);
        int ticks = 0;
        QObject::connect(timer, &TExTimer::OnTimer, [&](TExTimer* sender) {
            ++ticks;
            delete sender;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return timer.isNull(); }));
        idle(50);
        EXPECT_EQ(ticks, 1);
    }
}

TEST(ExTimer, DestroyedWhileTheGuiThreadIsInAModalLoop)
{
    auto* timer = new TExTimer;
    timer->SetInterval(5);
    int ticks = 0;
    QObject::connect(timer, &TExTimer::OnTimer, [&] { ++ticks; });
    // A modal loop runs the ticks; the timer goes from inside it, between ticks.
    QEventLoop modal;
    int atDelete = -1;
    QTimer::singleShot(5000, &modal, &QEventLoop::quit); // bounded
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (timer && ticks >= 3) {
            delete timer;
            timer = nullptr;
            atDelete = ticks;
            QTimer::singleShot(40, &modal, &QEventLoop::quit);
        }
    });
    check.start(1);
    modal.exec();
    ASSERT_GE(atDelete, 3);
    EXPECT_EQ(ticks, atDelete);
}

// A thousand timers made, started and destroyed in quick succession, half of them ticking on their
// worker threads: those waited on tick, none ticks once it is gone (the handler's receiver outlives
// them all), and each worker thread ends with its timer.
TEST(ExTimer, CreatingStartingAndDestroyingManyTimers)
{
    const auto threads
        = [] { return QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const qsizetype threadsBefore = threads();
    QObject receiver;
    std::atomic<int> ticks { 0 };
    int waited = 0;
    for (int i = 0; i < 1000; ++i) {
        std::atomic<int> own { 0 };
        {
            TExTimer timer;
            timer.SetInterval(1);
            timer.SetSyncEvent(i % 2 == 0);
            QObject::connect(
                &timer, &TExTimer::OnTimer, &receiver,
                [&] {
                    ++own;
                    ++ticks;
                },
                Qt::DirectConnection);
            // Every 25th timer, on the GUI thread and on its worker by turns, is waited on.
            if (i % 25 == 0) {
                QElapsedTimer waiting;
                waiting.start();
                while (own == 0 && waiting.elapsed() < 5000) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
                    QThread::usleep(100);
                }
                EXPECT_GT(own, 0) << "timer " << i << " never ticked";
                ++waited;
            }
        }
        const int atEnd = own;
        if (i % 100 == 0) {
            idle(5);
            EXPECT_EQ(own, atEnd) << "timer " << i << " ticked after it was destroyed";
        }
    }
    EXPECT_EQ(waited, 40);
    EXPECT_GE(ticks, waited);
    const int total = ticks;
    idle(20);
    EXPECT_EQ(ticks, total) << "a tick came after its timer was destroyed";
    EXPECT_EQ(threads(), threadsBefore);
}

TEST(ExTimer, ExceptionsOfATickGoToTheHandlerAndTheTimerGoesOn)
{
    struct Case {
        const char* name;
        bool threaded;
        bool sync;
    };
    for (const Case c : { Case { "synchronised", true, true }, Case { "worker", true, false },
             Case { "message timer", false, true } }) {
        SCOPED_TRACE(c.name);
        RecordingTimer timer;
        timer.SetThreaded(c.threaded);
        timer.SetSyncEvent(c.sync);
        timer.SetInterval(15);
        std::atomic<int> ticks { 0 };
        QObject::connect(
            &timer, &TExTimer::OnTimer, &timer,
            [&] {
                switch (++ticks) {
                case 1:
                    throw std::runtime_error("tick failed");
                case 2:
                    throw EAbort();
                default:
                    break;
                }
            },
            Qt::DirectConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 4; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return timer.reports.size() >= 2; }));
        EXPECT_EQ(timer.reports.mid(0, 2), (QStringList { u"tick failed"_s, u"abort"_s }));
    }
}
