// The hand-over of work from a worker thread to the GUI thread.
#include "framework/GuiThread.h"

#include <atomic>
#include <thread>

#include <QCoreApplication>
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

} // namespace
