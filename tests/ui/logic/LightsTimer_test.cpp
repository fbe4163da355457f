// The lights' timer reads the counters on its own thread and wakes the GUI thread only for what
// there is to show: its first two readings (the count starts, the first rate), a move, the reading
// after a move (the lamps go out), and a reading that fails or works again. It counts its readings,
// so the tests wait on readings, never on time.
#include "ui/logic/LightsTimer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QList>
#include <QThread>

#include "tests/stats/StatsFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the GUI thread's event loop until `readings` more readings were made, and then until what
// they handed over has arrived (bounded).
bool passReadings(const LightsTimer& timer, quint64 readings)
{
    const quint64 until = timer.readings() + readings;
    QDeadlineTimer deadline(10000);
    while (timer.readings() < until && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // What the last reading handed over is queued by now: take it.
    QCoreApplication::processEvents();
    return timer.readings() >= until;
}

class LightsTimerTest : public testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&timer, &LightsTimer::timeout, [this](int since) { ticks << since; });
        timer.setCounters(tree.root() + u"/proc"_s, u"eth0"_s);
        timer.setInterval(5);
    }
    void move(const std::string& received)
    {
        tree.replace("proc/net/dev", current, received);
        current = received;
    }

    StatsFixture::Copy tree { u"new"_s };
    std::string current = "200000 6000000000"; // eth0's packets and bytes received
    LightsTimer timer;
    QList<int> ticks;
};

} // namespace

TEST_F(LightsTimerTest, TheGuiThreadHearsOnlyOfChanges)
{
    EXPECT_FALSE(timer.isActive());
    timer.start();
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(passReadings(timer, 1));
    // The first reading ticks with no time before it (the second, five milliseconds later, may
    // have ticked too by the time the first is taken, on a slow machine).
    ASSERT_FALSE(ticks.isEmpty());
    ASSERT_EQ(ticks.front(), 0);
    ASSERT_TRUE(passReadings(timer, 20));
    ASSERT_EQ(ticks.size(), 2) << "an idle interface woke the GUI thread"; // and the second

    // A move: one tick for it and one for the reading after, whose lamps go out; then quiet again.
    move("200001 6000000100");
    ASSERT_TRUE(passReadings(timer, 20));
    ASSERT_EQ(ticks.size(), 4);
    for (int since : ticks.mid(1))
        EXPECT_GE(since, 5); // at least one interval between two readings

    // A move seen at each of four readings: a tick for each, and one for the reading after the last;
    // between them a reading may find nothing new and put the lamps out (a tick more).
    for (int n = 2; n < 6; ++n) {
        move("200001 600000" + std::to_string(n) + "100");
        ASSERT_TRUE(passReadings(timer, 1));
    }
    ASSERT_TRUE(passReadings(timer, 20));
    EXPECT_GE(ticks.size(), 4 + 5);
    EXPECT_LE(ticks.size(), 4 + 8);
    const qsizetype settled = ticks.size();
    ASSERT_TRUE(passReadings(timer, 20));
    EXPECT_EQ(ticks.size(), settled);

    // The file becomes unreadable and readable again: each turn is a move (a tick for it and one for
    // the reading after).
    const std::string text = tree.read("proc/net/dev");
    tree.write("proc/net/dev", "broken\n");
    ASSERT_TRUE(passReadings(timer, 20));
    EXPECT_EQ(ticks.size(), settled + 2);
    tree.write("proc/net/dev", text);
    ASSERT_TRUE(passReadings(timer, 20));
    EXPECT_EQ(ticks.size(), settled + 4);
}

TEST_F(LightsTimerTest, StoppedItReadsNothingAndAStartOrAnotherInterfaceBeginsAfresh)
{
    timer.start();
    ASSERT_TRUE(passReadings(timer, 3));
    ASSERT_EQ(ticks.size(), 2);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    QCoreApplication::processEvents();
    const quint64 readings = timer.readings();
    move("200001 6000000100");
    // A stopped timer waits without a time-out: nothing is read while the loop turns.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    EXPECT_LE(timer.readings(), readings + 1); // at most the one under way at the stop
    EXPECT_EQ(ticks.size(), 2);

    // Started again: its first two readings tell, whatever they find.
    timer.start();
    ASSERT_TRUE(passReadings(timer, 3));
    ASSERT_EQ(ticks.size(), 4);
    EXPECT_EQ(ticks[2], 0);
    // Another interface: first readings again.
    timer.setCounters(tree.root() + u"/proc"_s, u"lo"_s);
    ASSERT_TRUE(passReadings(timer, 3));
    ASSERT_EQ(ticks.size(), 6);
    EXPECT_EQ(ticks[4], 0);
    // No interface: nothing is read.
    timer.setCounters(tree.root() + u"/proc"_s, QString());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    const quint64 idle = timer.readings();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    EXPECT_EQ(timer.readings(), idle);
}

// Readings handed over while the GUI thread was busy, then a stop or a change before it took them:
// they are of before, and never arrive.
TEST_F(LightsTimerTest, WhatWasOnItsWayAtAStopOrAChangeNeverArrives)
{
    // Waits, without taking anything on the GUI thread, until `readings` readings were handed over.
    const auto handedOver = [&](quint64 readings) {
        QDeadlineTimer deadline(10000);
        while (timer.readings() < readings && !deadline.hasExpired())
            QThread::msleep(1);
        return timer.readings() >= readings;
    };
    timer.start();
    ASSERT_TRUE(handedOver(2)); // the first two tell
    timer.stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ticks.isEmpty()) << ticks.size() << " ticks from before the stop";

    timer.start();
    ASSERT_TRUE(handedOver(timer.readings() + 2));
    timer.setCounters(tree.root() + u"/proc"_s, QString()); // nothing to read from now on
    QCoreApplication::processEvents();
    EXPECT_TRUE(ticks.isEmpty()) << ticks.size() << " ticks from before the change";

    // Taken in time, they arrive.
    timer.setCounters(tree.root() + u"/proc"_s, u"eth0"_s);
    ASSERT_TRUE(passReadings(timer, 3));
    EXPECT_EQ(ticks.size(), 2);
}

// Destroyed while reading fast, with moves on their way: its thread ends with it (the test runs
// under the sanitizers, which see a tick that would reach it afterwards).
TEST_F(LightsTimerTest, DestroyedItsThreadEndsWithIt)
{
    const auto threads
        = [] { return QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    // Counted after a first timer came and went: a sanitizer starts a helper thread of its own with the
    // first thread the process makes, and keeps it.
    qsizetype before = -1;
    int heard = 0;
    for (int round = 0; round < 20; ++round) {
        auto quick = std::make_unique<LightsTimer>();
        QObject::connect(quick.get(), &LightsTimer::timeout, quick.get(), [&] { ++heard; });
        quick->setCounters(tree.root() + u"/proc"_s, u"eth0"_s);
        quick->setInterval(1);
        quick->start();
        move("200001 60000" + std::to_string(round) + "0100");
        QDeadlineTimer deadline(10000);
        while (quick->readings() < 2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        EXPECT_GE(quick->readings(), 2u);
        quick.reset();
        QCoreApplication::processEvents();
        if (round == 0)
            before = threads();
    }
    EXPECT_GT(heard, 0);
    EXPECT_EQ(threads(), before);
}
