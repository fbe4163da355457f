#pragma once

#include <array>
#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include "framework/Colors.h"

// The clock panel's rules that need no window (TExClock, ExClock.h): the digital text and its
// character cells, which cells a tick changes, the alarm, and the analog dial's geometry.
namespace ExClock {

// The error of an alarm part out of range; %1 is hour, minute and second joined by the time
// separator. Kept as the program has always shown it.
inline constexpr char16_t kInvalidTimeFormat[] = u"''%1'' is not a valid time";

// The time separator of a locale's short time format: the first character after the hour that is
// not a letter; ':' when there is none. One character, so the cells stay one character each.
QChar TimeSeparator(const QString& shortTimeFormat);

// The hour as shown: with twelveHour, hours above 12 lose 12 and hour 0 is 12.
int DisplayHour(int hour24, bool twelveHour);
// The hour a tick compares: 0 to 11.
int ComparisonHour(int hour24);

// The digital text: "hh:mm" (LeadingZero) or "h:mm", then ":ss" with seconds, then " " and the
// designator in 12-hour mode. digits is the number of character cells (5 with a two-character hour,
// else 4, plus 3 with seconds); the tail is what follows them (" AM" or empty).
struct DigitalText {
    QString text;
    int digits = 0;
    QString tail;
    bool twoCharHour = false;
};
DigitalText FormatDigital(QTime time, bool twelveHour, bool leadingZero, bool showSeconds, QChar separator,
    const QString& amText, const QString& pmText);

// The 1-based cells of the minutes and of the seconds (none without seconds).
QList<int> MinuteCells(bool twoCharHour);
QList<int> SecondCells(bool twoCharHour, bool showSeconds);

// What a tick redraws of the digital text: everything when the comparison hour changed, else the
// minute cells when the minute changed and the second cells when the second changed.
struct CellUpdate {
    bool full = false;
    QList<int> cells;
};
CellUpdate ChangedCells(int shownComparisonHour, int shownMinute, int shownSecond, QTime now, bool twelveHour,
    bool leadingZero, bool showSeconds);

// The milliseconds from now until the next tick that can change what the clock shows: a little past
// the start of the next second, or with everySecond false of the next minute.
int MsToNextChange(QTime now, bool everySecond);

// Where the cells and the tail go: the text (cells of cellSize, then the tail) centred in rect,
// halves truncated toward zero. Cell i is 1-based.
struct DigitalLayout {
    QPoint origin;
    QSize cell;
    int digits = 0;
    int tailWidth = 0;
    QRect cellRect(int i) const
    {
        return QRect(origin.x() + (i - 1) * cell.width(), origin.y(), cell.width(), cell.height());
    }
    QRect tailRect() const
    {
        return QRect(origin.x() + digits * cell.width(), origin.y(), tailWidth, cell.height());
    }
};
DigitalLayout LayoutDigits(const QRect& rect, QSize cell, int digits, int tailWidth);

// The alarm: fires once when the clock passes the alarm time, and is armed again only by a check
// that finds the time before the alarm (an alarm at midnight: by every check outside its minute).
class Alarm {
public:
    QTime time() const { return m_time; }
    bool waiting() const { return m_wait; }
    // Due: the hour and minute are the alarm's and the second is at least the alarm's.
    bool Due(QTime now) const;
    // Armed when now is before the alarm time, or the alarm is at midnight.
    void Rearm(QTime now);
    // The check of each tick: true when the alarm fires now.
    bool Test(bool enabled, QTime now);
    // Sets one part; false (the alarm unchanged) when hour > 23, minute > 59 or second > 59.
    bool SetParts(int hour, int minute, int second, QTime now);

private:
    QTime m_time = QTime(0, 0);
    bool m_wait = true;
};
// The text of the error for out-of-range parts.
QString InvalidTimeText(int hour, int minute, int second, QChar separator);

// The 60 points of a circle of radius 8000 (point i at 6 degrees x i clockwise from the top, y
// down), each y scaled by vertical / horizontal pixels per 100 mm so that the dial is round on
// screens with non-square pixels. Point 0 is (0, -7999) and point 15 (8000, 0) on square pixels.
using PointTable = std::array<QPoint, 60>;
PointTable MakePointTable(int horzPixelsPer100mm, int vertPixelsPer100mm);
// Pixels per 100 mm from a size in pixels and millimetres; a millimetre size of 0 (some X servers
// and VNC say so) gives square pixels (both 100).
struct PixelRatio {
    int horz = 100;
    int vert = 100;
};
PixelRatio PixelsPer100mm(QSize pixels, QSizeF millimetres);

// The dial's rectangle in the alignment rectangle inner (already shrunk by the borders): as wide
// as it is high in physical size, centred.
QRect DialRect(const QRect& inner, const PixelRatio& ratio);
// The marks' size, the radius and the centre of a dial rectangle (the dial shrunk by half a mark).
struct DialGeometry {
    int markWidth = 2;
    int markHeight = 1;
    bool bigMarks = false;
    int radius = 0;
    QPoint centre;
};
DialGeometry MeasureDial(const QRect& dial, int screenWidth, const PixelRatio& ratio);
// The point at table position p and length percent of radius: centre + L x table[p] div 8000.
QPoint HandPoint(const PointTable& table, const QPoint& centre, int radius, int position, int percent);
// The position of the hour hand: hour (0..11) x 5 + minute div 12.
int HourHandStep(int hour, int minute);
// A minute or hour hand: tip at the position, the two sides at a quarter turn on both sides of
// the centre, the tail opposite. Lines run side A and side B to the tip and to the tail.
struct Kite {
    QPoint tip;
    QPoint sideA;
    QPoint sideB;
    QPoint tail;
};
Kite HandKite(const PointTable& table, const QPoint& centre, int radius, int position, int tipPercent,
    int halfWidthPercent, int tailPercent);
inline constexpr int kMinuteTip = 80, kMinuteHalfWidth = 5, kMinuteTail = 20;
inline constexpr int kHourTip = 60, kHourHalfWidth = 7, kHourTail = 15;
inline constexpr int kSecondLength = 80;

// The lighter colour of a 3-D mark's top-left: nullopt (the button highlight colour) when a component
// is 255; else each non-zero component becomes 255 when it is 192 and otherwise gains 127 modulo 256.
std::optional<TColor> LightenColour(TColor colour);

// The font pixel height that fits the sample text into rect: H = height - 4, W = width - 30; the
// height that makes the sample (measured at 1000 pixels) W wide, capped at H x 4 / 5, both rounded;
// at least 1. nullopt (leave the font) when H or W is 0 or less or the sample has no width.
std::optional<int> FitFontPixelSize(QSize rect, int sampleWidthAt1000);
// The sample text the font is fitted to.
QString FitSample(bool showSeconds, bool twelveHour, const QString& widerDesignator);

} // namespace ExClock
