// The hand-over of work from a worker thread to the GUI thread.
#include "framework/GuiThread.h"

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(GuiThread, WorkFromAWorkerRunsOnTheGuiThreadInItsEventLoop)
{
    QThread* ranOn = nullptr;
    int runs = 0;
    std::thread worker([&] {
        EXPECT_FALSE(GuiThread::isCurrent());
        GuiThread::run([&] {
            ranOn = QThread::currentThread();
            ++runs;
        });
    });
    worker.join();
    EXPECT_EQ(runs, 0); // queued, not run on the worker
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(GuiThread, OnTheGuiThreadRunIsImmediateAndPostIsQueued)
{
    ASSERT_TRUE(GuiThread::isCurrent());
    int runs = 0;
    GuiThread::run([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    QObject context;
    GuiThread::post(&context, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}

TEST(GuiThread, WorkForAContextThatIsGoneIsDropped)
{
    int runs = 0;
    auto* context = new QObject;
    std::thread worker([&] { GuiThread::post(context, [&] { ++runs; }); });
    worker.join();
    delete context;
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

// Workers hand work over while the GUI thread posts events of its own, as a lookup's end does with
// its deleteLater: every piece runs once, each worker's in the order it handed them over. Under
// ThreadSanitizer (this suite runs there too) it also checks that the hand-over shares nothing
// with the GUI thread that no lock it can see orders.
TEST(GuiThread, WorkersHandOverWhileTheGuiThreadPostsItsOwnEvents)
{
    constexpr int kWorkers = 4;
    constexpr int kEach = 400;
    QObject context;
    std::vector<int> ran(kWorkers, 0); // GUI thread only
    bool inOrder = true;
    std::atomic<bool> go { false };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                GuiThread::post(&context, [&, w, i] {
                    inOrder = inOrder && ran[w] == i;
                    ++ran[w];
                });
            }
        });
    }
    go = true;
    const auto total = [&] { return std::accumulate(ran.begin(), ran.end(), 0); };
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (total() < kWorkers * kEach && !deadline.hasExpired()) {
        (new QObject)->deleteLater();
        QCoreApplication::postEvent(&context, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    for (std::thread& worker : workers)
        worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<int>(kWorkers, kEach));
    EXPECT_TRUE(inOrder);
}

} // namespace
