// The clock panel as a widget (offscreen): the analog dial and the digital text drawn, the ticks of
// its timer on the GUI thread, a tick asking to repaint only the cells that changed, the alarm and
// its error for a part out of range.
#include "controls/extended/ExClock.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPaintEvent>
#include <QTest>
#include <QThread>

#include "controls/extended/ExTimer.h"
#include "framework/Clock.h"
#include "framework/Exceptions.h"

using namespace Qt::StringLiterals;

namespace {

// A clock whose time the test sets, and which records the regions it is asked to paint.
class TestClock final : public TExClock {
public:
    TestClock()
    {
        connect(
            this, &TExClock::OnGetTime, this, [this](TExClock*, QTime& t) { t = now; }, Qt::DirectConnection);
    }
    QTime now = QTime(13, 7, 9);
    QList<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted << event->region();
        TExClock::paintEvent(event);
    }
};

class ExClockTest : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        Clock::resetClock();
    }
};

bool sameColour(QRgb a, const QColor& b)
{
    return qRed(a) == b.red() && qGreen(a) == b.green() && qBlue(a) == b.blue();
}

} // namespace

TEST_F(ExClockTest, TheAnalogDialShowsTheHands)
{
    // The panel is made on a whole minute: the time it shows from then on shares its second with
    // 3:00:00, and the hands must still move to the new time.
    Clock::setClockForTesting({ [] { return QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0)); }, {} });
    TestClock clock;
    clock.now = QTime(3, 0, 0);
    clock.SetShowMode(scAnalog);
    clock.SetShowSeconds(false);
    clock.resize(120, 120);
    clock.ClockTick();
    const QImage image = clock.grab().toImage();
    const ExClock::DialGeometry dial = clock.Dial();
    ASSERT_GT(dial.radius, 20);
    const int along = dial.radius * 45 / 100;
    // The hour hand points to 3: ink to the right of the centre, nothing toward 6.
    EXPECT_TRUE(
        sameColour(image.pixel(dial.centre + QPoint(along, 0)), clock.palette().color(QPalette::WindowText)));
    EXPECT_TRUE(
        sameColour(image.pixel(dial.centre + QPoint(0, along)), clock.palette().color(QPalette::Window)));
}

TEST_F(ExClockTest, TheDigitalTextFillsItsCells)
{
    TestClock clock;
    clock.SetTwelveHour(true);
    clock.SetLeadingZero(false);
    clock.SetShowSeconds(true);
    clock.resize(200, 30);
    clock.ClockTick();
    const ExClock::DigitalLayout layout = clock.DigitLayout();
    EXPECT_EQ(layout.digits, 7); // "1:07:09" and " PM"
    EXPECT_EQ(layout.tailWidth, clock.fontMetrics().horizontalAdvance(u" PM"_s));
    const QImage image = clock.grab().toImage();
    const QColor ink = clock.palette().color(QPalette::WindowText);
    // Ink in the first cell and in the tail; none left of the text.
    const auto inkIn = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (sameColour(image.pixel(x, y), ink))
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(layout.cellRect(1)));
    EXPECT_TRUE(inkIn(layout.tailRect()));
    EXPECT_FALSE(inkIn(QRect(QPoint(3, 3), QPoint(layout.origin.x() - 2, 26))));
}

TEST_F(ExClockTest, ATickRepaintsOnlyTheChangedCells)
{
    TestClock clock;
    clock.resize(200, 30);
    clock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&clock));
    clock.ClockTick();
    QTest::qWait(20);
    clock.painted.clear();

    clock.now = QTime(13, 7, 10);
    clock.ClockTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clock.painted.isEmpty(); }));
    const ExClock::DigitalLayout layout = clock.DigitLayout();
    EXPECT_EQ(clock.painted.last(), QRegion(layout.cellRect(7)) + layout.cellRect(8));

    clock.painted.clear();
    clock.now = QTime(13, 8, 0);
    clock.ClockTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clock.painted.isEmpty(); }));
    EXPECT_EQ(clock.painted.last(),
        QRegion(layout.cellRect(4)) + layout.cellRect(5) + layout.cellRect(7) + layout.cellRect(8));

    // The hour on the 12-hour basis changes: everything.
    clock.painted.clear();
    clock.now = QTime(14, 0, 0);
    clock.ClockTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clock.painted.isEmpty(); }));
    EXPECT_EQ(clock.painted.last(), QRegion(clock.rect()));
    EXPECT_EQ(clock.DisplayedTime(), QTime(14, 0, 0));
}

TEST_F(ExClockTest, ItsTimerTicksOnTheGuiThreadEvenWhileHidden)
{
    TestClock clock;
    ASSERT_NE(clock.Timer(), nullptr);
    EXPECT_EQ(clock.Timer()->Interval(), 450u);
    EXPECT_TRUE(clock.Timer()->Threaded());
    EXPECT_TRUE(clock.Timer()->SyncEvent());
    EXPECT_TRUE(clock.Timer()->WorkerRunning());
    QList<QThread*> threads;
    QObject::connect(clock.Timer(), &TExTimer::OnTimer, [&] { threads << QThread::currentThread(); });
    clock.SetAlarmEnabled(true);
    clock.now = QTime(6, 59, 59);
    clock.SetAlarmHour(7);
    clock.SetAlarmMinute(0);
    clock.SetAlarmSecond(0);
    int alarms = 0;
    QObject::connect(&clock, &TExClock::OnAlarm, [&] { ++alarms; });
    clock.now = QTime(7, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarms == 1; }, 3000));
    EXPECT_EQ(clock.DisplayedTime(), QTime(7, 0, 0));
    ASSERT_FALSE(threads.isEmpty());
    EXPECT_EQ(threads.first(), QThread::currentThread());
    // Once only.
    QTest::qWait(500);
    EXPECT_EQ(alarms, 1);
}

// The timer wakes the clock when what it shows can change, not every 450 ms: just past the next
// second while it shows seconds or waits for an alarm, else just past the next minute.
TEST_F(ExClockTest, ItsTimerWakesItJustAfterWhatItShowsCanChange)
{
    TestClock clock;
    EXPECT_EQ(clock.Timer()->Interval(), 450u); // until the first tick
    clock.SetShowSeconds(true);
    struct Case {
        const char* name;
        QTime now;
        bool seconds;
        bool alarm;
        uint interval;
    };
    const Case cases[] = {
        { "seconds", QTime(10, 0, 0, 200), true, false, 805 },
        { "seconds, at the start of one", QTime(10, 0, 0, 0), true, false, 1005 },
        { "seconds, at its end", QTime(10, 0, 0, 999), true, false, 6 },
        { "minutes", QTime(10, 0, 0, 200), false, false, 59805 },
        { "minutes, in the last second", QTime(10, 0, 59, 990), false, false, 15 },
        { "minutes with an alarm", QTime(10, 0, 30, 200), false, true, 805 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.now = c.now;
        clock.SetShowSeconds(c.seconds);
        clock.SetAlarmEnabled(c.alarm);
        clock.ClockTick();
        EXPECT_EQ(clock.Timer()->Interval(), c.interval);
    }
    // Seconds shown again: the next tick comes within the second, not at the minute.
    clock.now = QTime(10, 0, 1, 500);
    clock.SetAlarmEnabled(false);
    clock.SetShowSeconds(false);
    ASSERT_EQ(clock.Timer()->Interval(), 58505u);
    clock.SetShowSeconds(true);
    EXPECT_EQ(clock.Timer()->Interval(), 505u);
    EXPECT_TRUE(clock.Timer()->WorkerRunning());
}

TEST_F(ExClockTest, AnAlarmPartOutOfRangeRaisesAndChangesNothing)
{
    TestClock clock;
    clock.SetAlarmHour(7);
    clock.SetAlarmMinute(15);
    try {
        clock.SetAlarmMinute(60);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"''7:60:0'' is not a valid time"_s);
    }
    EXPECT_EQ(clock.AlarmHour(), 7);
    EXPECT_EQ(clock.AlarmMinute(), 15);
}

TEST_F(ExClockTest, AutoSizeFitsTheFontToThePanel)
{
    TestClock clock;
    clock.resize(300, 40);
    clock.show(); // a hidden widget hears of its new size only when shown
    clock.SetAutoSize(true);
    const int fitted = clock.font().pixelSize();
    EXPECT_GT(fitted, 1);
    EXPECT_LE(fitted, (40 - 4) * 4 / 5 + 1);
    clock.resize(130, 40);
    EXPECT_LT(clock.font().pixelSize(), fitted);
    // Too flat a panel leaves the font alone.
    const int before = clock.font().pixelSize();
    clock.resize(130, 4);
    EXPECT_EQ(clock.font().pixelSize(), before);
}
