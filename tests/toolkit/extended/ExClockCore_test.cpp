// The clock panel's rules without a window: the digital text and its cells, what a tick redraws,
// the alarm's state, the time separator, the dial's geometry, the lighter mark colour and the font
// fitted to the panel.
#include "toolkit/extended/ExClockCore.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ExClock;

TEST(ExClockCore, DigitalTextTable)
{
    // digits is the length of the time part before any AM/PM text, and tail is everything after
    // it, including the space. The cell lists are 1-based character positions in the text.
    struct Case {
        QTime time;
        bool twelveHour;
        bool leadingZero;
        bool seconds;
        QString text;
        int digits;
        QList<int> minuteCells;
        QList<int> secondCells;
    };
    // In 12-hour mode midnight shows as 12 AM and noon as 12 PM. The leading-zero flag pads only
    // the hour, as in "01:07 PM".
    const Case cases[] = {
        { QTime(0, 5), true, false, false, u"12:05 AM"_s, 5, { 4, 5 }, {} },
        { QTime(9, 30), true, false, false, u"9:30 AM"_s, 4, { 3, 4 }, {} },
        { QTime(13, 7, 9), false, true, true, u"13:07:09"_s, 8, { 4, 5 }, { 7, 8 } },
        { QTime(13, 7, 9), true, false, true, u"1:07:09 PM"_s, 7, { 3, 4 }, { 6, 7 } },
        { QTime(13, 7, 9), true, true, false, u"01:07 PM"_s, 5, { 4, 5 }, {} },
        { QTime(12, 0), true, false, false, u"12:00 PM"_s, 5, { 4, 5 }, {} },
        { QTime(7, 0, 59), false, false, true, u"7:00:59"_s, 7, { 3, 4 }, { 6, 7 } },
        { QTime(0, 0), false, true, false, u"00:00"_s, 5, { 4, 5 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const DigitalText t
            = FormatDigital(c.time, c.twelveHour, c.leadingZero, c.seconds, u':', u"AM"_s, u"PM"_s);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.digits, c.digits);
        EXPECT_EQ(t.tail, c.text.mid(c.digits));
        // The cell positions depend only on whether the hour took two characters: with one, the
        // minutes sit at 3 and 4 instead of 4 and 5.
        EXPECT_EQ(MinuteCells(t.twoCharHour), c.minuteCells);
        EXPECT_EQ(SecondCells(t.twoCharHour, c.seconds), c.secondCells);
        // The cells hold what they say.
        EXPECT_EQ(c.text.mid(c.minuteCells[0] - 1, 2), u"%1"_s.arg(c.time.minute(), 2, 10, QChar(u'0')));
    }
    // Another separator takes the separator's cells.
    EXPECT_EQ(FormatDigital(QTime(13, 7, 9), false, true, true, u'.', u"AM"_s, u"PM"_s).text, u"13.07.09"_s);
}

TEST(ExClockCore, TheSeparatorIsTheFirstCharacterAfterTheHour)
{
    // The separator is the first character after the hour letters. A quoted literal yields its
    // first character (a space in "' h '"), and an AP marker before the hour is passed over.
    EXPECT_EQ(TimeSeparator(u"HH:mm"_s), u':');
    EXPECT_EQ(TimeSeparator(u"h:mm AP"_s), u':');
    EXPECT_EQ(TimeSeparator(u"HH.mm"_s), u'.');
    EXPECT_EQ(TimeSeparator(u"HH' h 'mm"_s), u' ');
    EXPECT_EQ(TimeSeparator(u"AP h-mm"_s), u'-');
    // A format with nothing between hour and minutes falls back to ':', and so does an empty
    // format.
    EXPECT_EQ(TimeSeparator(u"HHmm"_s), u':');
    EXPECT_EQ(TimeSeparator(QString()), u':');
}

TEST(ExClockCore, ATickRedrawsOnlyTheCellsThatChanged)
{
    struct Case {
        const char* name;
        QTime shown;
        QTime now;
        bool twelveHour;
        bool leadingZero;
        bool seconds;
        bool full;
        QList<int> cells;
    };
    // A change of second redraws only the second cells, unless seconds are hidden. A minute change
    // redraws the minute and second cells. Crossing from 12 to 1 in 12-hour mode asks for a full
    // redraw with no cell list.
    const Case cases[] = {
        { "second", QTime(13, 7, 9), QTime(13, 7, 10), false, true, true, false, { 7, 8 } },
        { "minute", QTime(13, 7, 59), QTime(13, 8, 0), false, true, true, false, { 4, 5, 7, 8 } },
        { "minute, no seconds", QTime(9, 30, 59), QTime(9, 31, 0), true, false, false, false, { 3, 4 } },
        { "second hidden", QTime(9, 30, 1), QTime(9, 30, 2), true, false, false, false, {} },
        { "12-hour hour", QTime(12, 59, 59), QTime(13, 0, 0), true, false, true, true, {} },
        { "nothing", QTime(10, 0, 0), QTime(10, 0, 0), false, true, true, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shown hour goes through ComparisonHour first, so a 12-hour display compares hours on
        // the same scale that ChangedCells uses for now.
        const CellUpdate u = ChangedCells(ComparisonHour(c.shown.hour()), c.shown.minute(), c.shown.second(),
            c.now, c.twelveHour, c.leadingZero, c.seconds);
        EXPECT_EQ(u.full, c.full);
        EXPECT_EQ(u.cells, c.cells);
    }
    // 12 folds to 0 and 13 to 1, while 11 is left as it is.
    EXPECT_EQ(ComparisonHour(12), 0);
    EXPECT_EQ(ComparisonHour(13), 1);
    EXPECT_EQ(ComparisonHour(11), 11);
}

TEST(ExClockCore, TheNextChangeIsJustPastTheNextSecondOrMinute)
{
    struct Case {
        QTime now;
        bool everySecond;
        int ms;
    };
    // The delay runs to the next second or minute boundary plus 5 ms. At 12:30:15.250 that is 1000
    // - 250 + 5 = 755 for seconds, and 45000 - 250 + 5 = 44755 for minutes. An invalid time always
    // gives 1005.
    const Case cases[] = {
        { QTime(0, 0, 0, 0), true, 1005 },
        { QTime(23, 59, 59, 999), true, 6 },
        { QTime(12, 30, 15, 250), true, 755 },
        { QTime(12, 30, 15, 250), false, 44755 },
        { QTime(12, 30, 0, 0), false, 60005 },
        { QTime(12, 30, 59, 999), false, 6 },
        { QTime(), true, 1005 },
        { QTime(), false, 1005 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MsToNextChange(c.now, c.everySecond), c.ms)
            << c.now.toString().toStdString() << c.everySecond;
}

TEST(ExClockCore, TheAlarmFiresOnceAndIsArmedOnlyByATimeBeforeIt)
{
    struct Step {
        QTime now;
        bool fires;
    };
    struct Case {
        const char* name;
        QTime set; // when the alarm is set
        QTime alarm;
        QList<Step> steps;
    };
    // An alarm fires on the first check at or after its time within its minute, and only once. A
    // set or check time before the alarm arms it; a set time after it does not. Midnight has no
    // earlier time, so the check at 0:01:00, outside its minute, is what allows 0:00:02 to fire
    // again.
    const Case cases[] = {
        { "once at its second", QTime(6, 59, 0), QTime(7, 0, 30),
            { { QTime(7, 0, 29), false }, { QTime(7, 0, 30), true }, { QTime(7, 0, 31), false },
                { QTime(7, 0, 59), false }, { QTime(7, 1, 0), false } } },
        { "a late tick in the minute still fires", QTime(6, 0), QTime(7, 0, 30),
            { { QTime(7, 0, 10), false }, { QTime(7, 0, 45), true }, { QTime(7, 0, 46), false } } },
        { "already past: not until a time before it was seen", QTime(8, 0), QTime(7, 0, 0),
            { { QTime(7, 0, 5), false }, { QTime(23, 59, 59), false }, { QTime(0, 0, 1), false },
                { QTime(7, 0, 0), true } } },
        { "midnight re-arms outside its minute", QTime(12, 0), QTime(0, 0, 0),
            { { QTime(0, 0, 0), true }, { QTime(0, 0, 1), false }, { QTime(0, 1, 0), false },
                { QTime(0, 0, 2), true } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Alarm per case, so no armed state carries over between cases.
        Alarm alarm;
        ASSERT_TRUE(alarm.SetParts(c.alarm.hour(), c.alarm.minute(), c.alarm.second(), c.set));
        for (const Step& s : c.steps)
            EXPECT_EQ(alarm.Test(true, s.now), s.fires) << s.now.toString().toStdString();
    }
    // Disabled, it never fires, and a check past the alarm time disarms it as any other.
    Alarm off;
    ASSERT_TRUE(off.SetParts(7, 0, 0, QTime(6, 0)));
    EXPECT_FALSE(off.Test(false, QTime(7, 0, 0)));
    EXPECT_FALSE(off.Test(true, QTime(7, 0, 1)));
    // A time before the alarm arms it again, so the next check still inside 7:00 fires.
    EXPECT_FALSE(off.Test(true, QTime(6, 59, 59)));
    EXPECT_TRUE(off.Test(true, QTime(7, 0, 2)));
}

TEST(ExClockCore, AnAlarmPartOutOfRangeIsRefusedAndTheTimeStays)
{
    Alarm alarm;
    ASSERT_TRUE(alarm.SetParts(7, 15, 0, QTime(6, 0)));
    // Minute 60, hour 24, second 60 and a negative hour are each refused, and none of them changes
    // the stored 7:15:00.
    EXPECT_FALSE(alarm.SetParts(7, 60, 0, QTime(6, 0)));
    EXPECT_FALSE(alarm.SetParts(24, 15, 0, QTime(6, 0)));
    EXPECT_FALSE(alarm.SetParts(7, 15, 60, QTime(6, 0)));
    EXPECT_FALSE(alarm.SetParts(-1, 15, 0, QTime(6, 0)));
    EXPECT_EQ(alarm.time(), QTime(7, 15, 0));
    // The parts are written unpadded, joined by the given separator and wrapped in doubled single
    // quotes.
    EXPECT_EQ(InvalidTimeText(0, 60, 0, u':'), u"''0:60:0'' is not a valid time"_s);
}

TEST(ExClockCore, PointTableAndPixelRatio)
{
    // Index 0 points straight up, 15 right, 30 down and 45 left, on a radius of about 8000 units.
    const PointTable square = MakePointTable(100, 100);
    EXPECT_EQ(square[0], QPoint(0, -7999));
    EXPECT_EQ(square[15], QPoint(8000, 0));
    EXPECT_EQ(square[30], QPoint(0, 8000));
    EXPECT_EQ(square[45], QPoint(-8000, 0));
    // Pixels twice as tall as wide (more of them per millimetre across): y shrinks by half.
    const PointTable tall = MakePointTable(200, 100);
    // x is unchanged and only y is scaled: 8000 * 100 / 200 = 4000.
    EXPECT_EQ(tall[15], QPoint(8000, 0));
    EXPECT_EQ(tall[30], QPoint(0, 4000));

    // 1920 pixels over 480 mm is 4 pixels per mm, which is 400 per 100 mm; the height gives the
    // same value.
    EXPECT_EQ(PixelsPer100mm(QSize(1920, 1080), QSizeF(480, 270)).horz, 400);
    EXPECT_EQ(PixelsPer100mm(QSize(1920, 1080), QSizeF(480, 270)).vert, 400);
    // No physical size (some X servers and VNC): square pixels, no division by zero.
    const PixelRatio none = PixelsPer100mm(QSize(1920, 1080), QSizeF(0, 0));
    // Both axes fall back to 100, so the ratio is square.
    EXPECT_EQ(none.horz, 100);
    EXPECT_EQ(none.vert, 100);
}

TEST(ExClockCore, DialGeometry)
{
    // A default PixelRatio behaves as square, as the expected dial rectangles show.
    const PixelRatio square;
    // Wide and tall panels: a square dial centred.
    EXPECT_EQ(DialRect(QRect(0, 0, 100, 40), square), QRect(30, 0, 40, 40));
    // A tall panel gets a 40 x 40 dial centred vertically at (100 - 40) / 2 = 30.
    EXPECT_EQ(DialRect(QRect(0, 0, 40, 100), square), QRect(0, 30, 40, 40));
    // Non-square pixels: as many millimetres across as down.
    EXPECT_EQ(DialRect(QRect(0, 0, 100, 40), PixelRatio { 200, 100 }), QRect(10, 0, 80, 40));

    // Small dial: thin marks; the hand points come from the table.
    const DialGeometry small = MeasureDial(QRect(0, 0, 40, 40), 1024, square);
    // The 40-pixel dial gets thin 2-pixel marks, while the 400-pixel dial below gets big marks 9
    // pixels wide.
    EXPECT_FALSE(small.bigMarks);
    EXPECT_EQ(small.markWidth, 2);
    const DialGeometry big = MeasureDial(QRect(0, 0, 400, 400), 1024, square);
    EXPECT_TRUE(big.bigMarks);
    EXPECT_EQ(big.markWidth, 9);

    const PointTable table = MakePointTable(100, 100);
    const QPoint centre(50, 50);
    // The last argument scales the length as a percentage: 100 reaches the full 40 pixels (x 90),
    // and 50 reaches y 31 rather than 30 because entry 0 is 7999, not 8000.
    EXPECT_EQ(HandPoint(table, centre, 40, 15, 100), QPoint(90, 50));
    EXPECT_EQ(HandPoint(table, centre, 40, 0, 50), QPoint(50, 31));
    // Both cases match step + minutes / 12 in integer division: 15 + 3 = 18 and 0 + 4 = 4.
    EXPECT_EQ(HourHandStep(15, 36), 18);
    EXPECT_EQ(HourHandStep(0, 59), 4);
    // A minute hand at 3 o'clock: tip right, sides up and down, tail left.
    const Kite k = HandKite(table, centre, 40, 15, kMinuteTip, kMinuteHalfWidth, kMinuteTail);
    // Pointing at index 15, the tip is 32 pixels right of the centre, the sides 2 pixels above and
    // below it, and the tail 8 pixels left.
    EXPECT_EQ(k.tip, QPoint(82, 50));
    EXPECT_EQ(k.sideA, QPoint(50, 52));
    EXPECT_EQ(k.sideB, QPoint(50, 48));
    EXPECT_EQ(k.tail, QPoint(42, 50));
}

TEST(ExClockCore, LightenColourTable)
{
    struct Case {
        TColor in;
        std::optional<TColor> out;
    };
    // Pure red has no lighter colour and gives nullopt, and black stays black. Channels at 128 or
    // 192 rise to 255. 0x808000 is a TColor value whose output is RGB(0, 255, 255).
    const Case cases[] = {
        { RGB(255, 0, 0), std::nullopt }, { RGB(0, 0, 192), RGB(0, 0, 255) },
        { RGB(128, 0, 0), RGB(255, 0, 0) }, { RGB(200, 100, 0), RGB(71, 227, 0) }, // 200 + 127 wraps
        { RGB(0, 0, 0), RGB(0, 0, 0) }, { 0x808000, RGB(0, 255, 255) }, // teal
    };
    for (const Case& c : cases) {
        // Tracing the input colour makes a failing row identifiable.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(LightenColour(c.in), c.out);
    }
}

TEST(ExClockCore, TheFontFitsThePanel)
{
    // Width-bound: the sample measures 5000 at 1000 pixels, 100 - 30 = 70 wide: 14 pixels.
    EXPECT_EQ(FitFontPixelSize(QSize(100, 60), 5000), 14);
    // Height-bound: (24 - 4) x 4 / 5 = 16.
    EXPECT_EQ(FitFontPixelSize(QSize(1000, 24), 5000), 16);
    // Never below one pixel.
    EXPECT_EQ(FitFontPixelSize(QSize(31, 60), 1000000), 1);
    // Too small a panel, or a sample with no width: the font stays.
    EXPECT_EQ(FitFontPixelSize(QSize(100, 4), 5000), std::nullopt);
    // A panel 30 wide leaves no width after the 30 pixels taken off, so the font is left as it is;
    // at 31 the result is the 1-pixel floor.
    EXPECT_EQ(FitFontPixelSize(QSize(30, 60), 5000), std::nullopt);
    // A sample that measures 0 wide cannot be scaled, so nothing is returned.
    EXPECT_EQ(FitFontPixelSize(QSize(100, 60), 0), std::nullopt);

    // With both flags off the sample is five 8s and leaves out the AM/PM text. With both on it is
    // that text, a space and eight 8s.
    EXPECT_EQ(FitSample(false, false, u"AM"_s), u"88888"_s);
    EXPECT_EQ(FitSample(true, true, u"PM"_s), u"PM 88888888"_s);
}
