// Balloons queued on the tray, each on screen for its time, and the flashing icon, paced by the
// program's clock: the tests move the clock and run what is due, nothing waits.
#include "ui/logic/TrayPacer.h"

#include <gtest/gtest.h>

#include "framework/Clock.h"

using namespace Qt::StringLiterals;

namespace {

class TrayPacerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setClockForTesting({ {}, [this] { return tick; } });
        QObject::connect(&queue, &BalloonQueue::show,
            [this](const BalloonQueue::Balloon& b) { log << u"show "_s + b.text; });
        QObject::connect(&queue, &BalloonQueue::hide, [this] { log << u"hide"_s; });
    }
    void TearDown() override { Clock::resetClock(); }
    void advance(qint64 ms)
    {
        tick += ms;
        queue.pump();
    }
    static BalloonQueue::Balloon balloon(const QString& text, int ms = 2500)
    {
        return { u"Quorvel"_s, text, 1, ms };
    }

    qint64 tick = 50000;
    BalloonQueue queue;
    QStringList log;
};

} // namespace

TEST_F(TrayPacerTest, BalloonsShowOneAfterAnotherEachForItsTime)
{
    queue.enqueue(balloon(u"one"_s));
    queue.enqueue(balloon(u"two"_s));
    queue.enqueue(balloon(u"three"_s, 1500));
    EXPECT_EQ(log, QStringList { u"show one"_s });
    EXPECT_EQ(queue.waiting(), 2u);
    EXPECT_TRUE(queue.timerActive()); // the queue wakes itself; nothing waits
    advance(2499);
    EXPECT_EQ(log.size(), 1); // not yet
    advance(1);
    EXPECT_EQ(log, (QStringList { u"show one"_s, u"hide"_s, u"show two"_s }));
    advance(2500);
    EXPECT_EQ(log.last(), u"show three"_s);
    EXPECT_EQ(queue.due(), tick + 1500);
    advance(1500);
    EXPECT_EQ(log.last(), u"hide"_s); // the program takes the last one down itself
    EXPECT_FALSE(queue.current().has_value());
    EXPECT_FALSE(queue.timerActive());
}

TEST_F(TrayPacerTest, ALateTimerShowsTheNextAtOnceAndAnEarlyOneWaits)
{
    queue.enqueue(balloon(u"one"_s));
    queue.enqueue(balloon(u"two"_s));
    advance(100); // woken early: nothing changes
    EXPECT_EQ(log.size(), 1);
    EXPECT_TRUE(queue.timerActive());
    advance(10000); // very late: one step, the next balloon gets its whole time from now
    EXPECT_EQ(log.last(), u"show two"_s);
    EXPECT_EQ(queue.due(), tick + 2500);
}

TEST_F(TrayPacerTest, UntimedBalloonStaysUntilHiddenOrReplaced)
{
    queue.enqueue(balloon(u"sticky"_s, -1));
    advance(1000000);
    EXPECT_EQ(log, QStringList { u"show sticky"_s });
    EXPECT_FALSE(queue.timerActive());
    queue.enqueue(balloon(u"next"_s));
    EXPECT_EQ(log, (QStringList { u"show sticky"_s, u"hide"_s, u"show next"_s }));
    queue.hideUntimed(); // a timed balloon keeps its time
    EXPECT_EQ(log.size(), 3);

    queue.clear();
    queue.enqueue(balloon(u"again"_s, -1));
    queue.hideUntimed();
    EXPECT_EQ(log.last(), u"hide"_s);
    EXPECT_FALSE(queue.current().has_value());
}

TEST_F(TrayPacerTest, ClearTakesTheBalloonDownAndDropsTheWaitingOnes)
{
    queue.enqueue(balloon(u"one"_s));
    queue.enqueue(balloon(u"two"_s));
    queue.clear();
    EXPECT_EQ(log, (QStringList { u"show one"_s, u"hide"_s }));
    advance(10000);
    EXPECT_EQ(log.size(), 2);
    EXPECT_EQ(queue.waiting(), 0u);
}

TEST_F(TrayPacerTest, ABurstKeepsOnlyTheNewestWaiting)
{
    for (int i = 0; i < 100; ++i)
        queue.enqueue(balloon(QString::number(i)));
    EXPECT_EQ(queue.waiting(), BalloonQueue::kMaxWaiting);
    advance(2500);
    EXPECT_EQ(log.last(), u"show 80"_s); // 1..79 gave way to the newest twenty
    for (int i = 0; i < 19; ++i)
        advance(2500);
    EXPECT_EQ(log.last(), u"show 99"_s);
}

TEST_F(TrayPacerTest, FlashNegatesTheTagEachSecondByTheClock)
{
    TrayFlash flash;
    QList<int> icons;
    QObject::connect(&flash, &TrayFlash::iconIndex, [&](int i) { icons << i; });
    EXPECT_EQ(flash.tag(), 1);
    flash.start();
    EXPECT_TRUE(flash.active());
    tick += 999;
    flash.pump();
    EXPECT_TRUE(icons.isEmpty());
    tick += 1;
    flash.pump();
    EXPECT_EQ(icons, QList<int> { 0 }); // tag -1: icon 0
    EXPECT_EQ(flash.tag(), -1);
    tick += 1000;
    flash.pump();
    EXPECT_EQ(icons, (QList<int> { 0, 1 })); // tag 1: icon 1
    // A timer three seconds late: three negations, shown as one change to where the clock is.
    tick += 3000;
    flash.pump();
    EXPECT_EQ(flash.tag(), -1);
    EXPECT_EQ(icons.last(), 0);
    tick += 2000;
    flash.pump();
    EXPECT_EQ(flash.tag(), -1); // two ticks: back to the same icon
    flash.stop();
    tick += 1000;
    flash.pump();
    EXPECT_EQ(flash.tag(), -1); // stopped: the tag stays as it was
    EXPECT_FALSE(flash.active());
}
