/*
 * Computes what a clock control shows, without drawing it. That covers the digital text and which
 * of its character cells change from one tick to the next, the delay until the next change, an
 * alarm, and the geometry of an analogue dial. Dial points come from a table of 60 positions
 * scaled to 8000 and corrected for the pixel aspect; hands and marks are placed by scaling those
 * points to a radius. Alarm keeps an armed flag between calls to Test, which fires once per arming
 * and rearms on ticks outside the alarm's minute.
 */
#include "toolkit/extended/ExClockCore.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ExClock {

namespace {

    // MulDiv: a x b / c rounded to the nearest integer (halves away from zero).
    int mulDiv(qint64 a, qint64 b, qint64 c)
    {
        // A zero divisor gives 0 here.
        if (c == 0)
            return 0;
        const double v = double(a) * double(b) / double(c);
        return int(std::lround(v));
    }

} // namespace

QChar TimeSeparator(const QString& format)
{
    // The separator is the first character after the first run of hour letters that is neither a
    // letter nor a quote: "H.mm" gives '.'. A letter found first, or no hour field at all, gives
    // ':'.
    const int hour = int(format.indexOf(QRegularExpression(u"[hH]"_s)));
    if (hour < 0)
        return u':';
    for (qsizetype i = hour; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'h' || c == u'H')
            continue;
        if (!c.isLetter() && c != u'\'')
            return c;
        if (c.isLetter())
            break;
    }
    return u':';
}

int DisplayHour(int hour24, bool twelveHour)
{
    if (!twelveHour)
        return hour24;
    // Hours 13 to 23 become 1 to 11, 0 becomes 12, and 1 to 12 stay.
    if (hour24 > 12)
        return hour24 - 12;
    return hour24 == 0 ? 12 : hour24;
}

int ComparisonHour(int hour24)
{
    // Hours 0 to 11 stay and 12 to 23 drop by 12, so each step to the next hour changes this
    // value.
    return hour24 > 11 ? hour24 - 12 : hour24;
}

DigitalText FormatDigital(QTime time, bool twelveHour, bool leadingZero, bool showSeconds, QChar separator,
    const QString& amText, const QString& pmText)
{
    const int hour = DisplayHour(time.hour(), twelveHour);
    DigitalText out;
    // A one-digit hour without a leading zero shortens the text by one character, which shifts
    // every later cell.
    out.twoCharHour = hour >= 10 || leadingZero;
    out.text = leadingZero ? u"%1"_s.arg(hour, 2, 10, QChar(u'0')) : QString::number(hour);
    out.text += separator + u"%1"_s.arg(time.minute(), 2, 10, QChar(u'0'));
    if (showSeconds)
        out.text += separator + u"%1"_s.arg(time.second(), 2, 10, QChar(u'0'));
    // digits counts the characters of the hours, minutes and seconds with their separators:
    // 9:05:07 gives 4 + 3 = 7. The tail is what follows, the space and the AM or PM text.
    out.digits = (out.twoCharHour ? 5 : 4) + (showSeconds ? 3 : 0);
    if (twelveHour)
        out.text += u' ' + (time.hour() < 12 ? amText : pmText);
    out.tail = out.text.mid(out.digits);
    return out;
}

QList<int> MinuteCells(bool twoCharHour)
{
    // Cell numbers are 1-based positions in the text: in 9:05 the minutes are characters 3 and 4,
    // and in 12:05 they are characters 4 and 5.
    return twoCharHour ? QList<int> { 4, 5 } : QList<int> { 3, 4 };
}

QList<int> SecondCells(bool twoCharHour, bool showSeconds)
{
    if (!showSeconds)
        return {};
    return twoCharHour ? QList<int> { 7, 8 } : QList<int> { 6, 7 };
}

int MsToNextChange(QTime now, bool everySecond)
{
    // A tick that comes a moment early would find nothing new and wait the whole step again.
    constexpr int kPast = 5;
    // An invalid time is treated as the start of a second.
    const int intoSecond = now.isValid() ? now.msec() : 0;
    const int toSecond = 1000 - intoSecond;
    if (everySecond || !now.isValid())
        return toSecond + kPast;
    // For example, at 10:20:30.250 in minute mode: 29 whole seconds, plus 750 ms, plus 5 gives
    // 29755 ms.
    return (59 - now.second()) * 1000 + toSecond + kPast;
}

CellUpdate ChangedCells(int shownComparisonHour, int shownMinute, int shownSecond, QTime now, bool twelveHour,
    bool leadingZero, bool showSeconds)
{
    CellUpdate update;
    if (ComparisonHour(now.hour()) != shownComparisonHour) {
        update.full = true;
        return update;
    }
    // The hour width is taken from now, so the cells are numbered for the text about to be drawn.
    const bool twoChar = DisplayHour(now.hour(), twelveHour) >= 10 || leadingZero;
    if (now.minute() != shownMinute)
        update.cells += MinuteCells(twoChar);
    if (now.second() != shownSecond)
        update.cells += SecondCells(twoChar, showSeconds);
    return update;
}

DigitalLayout LayoutDigits(const QRect& rect, QSize cell, int digits, int tailWidth)
{
    DigitalLayout layout;
    layout.cell = cell;
    layout.digits = digits;
    layout.tailWidth = tailWidth;
    const int total = tailWidth + digits * cell.width();
    // Integer halves truncate toward zero (a text wider than the rectangle starts left of it).
    layout.origin
        = QPoint(rect.left() + (rect.width() - total) / 2, rect.top() + (rect.height() - cell.height()) / 2);
    return layout;
}

bool Alarm::Due(QTime now) const
{
    // The second's upper bound (alarm second + 60) can never bind while the minute must match.
    return now.hour() == m_time.hour() && now.minute() == m_time.minute() && now.second() >= m_time.second()
        && now.second() <= m_time.second() + 60;
}

void Alarm::Rearm(QTime now)
{
    // Armed while the current time is still before the alarm; an alarm at 00:00 is always armed,
    // since no time lies before it.
    m_wait = now < m_time || m_time == QTime(0, 0);
}

bool Alarm::Test(bool enabled, QTime now)
{
    // Trace for an alarm at 07:30:00, armed on an earlier tick: it fires at 07:30:00 and disarms.
    // Later ticks in that minute return false. From 07:31, Rearm keeps it disarmed until a time
    // before 07:30 comes round after midnight.
    if (enabled && Due(now)) {
        if (m_wait) {
            m_wait = false;
            return true;
        }
        return false;
    }
    Rearm(now);
    return false;
}

bool Alarm::SetParts(int hour, int minute, int second, QTime now)
{
    // Out-of-range parts leave the alarm unchanged and return false.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    m_time = QTime(hour, minute, second, 0);
    Rearm(now);
    return true;
}

QString InvalidTimeText(int hour, int minute, int second, QChar separator)
{
    // The parts are joined unpadded with separator, such as 25:7:0, and fill the first argument of
    // kInvalidTimeFormat.
    return QString::fromUtf16(kInvalidTimeFormat)
        .arg(QString::number(hour) + separator + QString::number(minute) + separator
            + QString::number(second));
}

PointTable MakePointTable(int horz, int vert)
{
    PointTable table {};
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < 60; ++i) {
        // Position i lies i * 6 degrees clockwise from twelve. With y growing downward, x follows
        // sin and y follows -cos, so position 15 is (8000, 0).
        const double angle = 6.0 * i * kPi / 180.0;
        int x = int(std::lround(8000.0 * std::sin(angle)));
        int y = int(std::lround(-8000.0 * std::cos(angle)));
        if (i == 0)
            y = -7999; // the top point of the table the dial has always used
        // When pixels are not square, the vertical coordinate is scaled by vert / horz so that the
        // dial looks round.
        if (horz > 0 && vert > 0 && horz != vert)
            y = mulDiv(y, vert, horz);
        table[size_t(i)] = QPoint(x, y);
    }
    return table;
}

PixelRatio PixelsPer100mm(QSize pixels, QSizeF mm)
{
    PixelRatio r;
    // An unknown physical size or an empty pixel size leaves the ratio at its defaults.
    if (mm.width() <= 0 || mm.height() <= 0 || pixels.isEmpty())
        return r;
    // Pixels per 100 mm, rounded and at least 1: 1920 pixels over 508 mm give 378.
    r.horz = std::max(1, int(std::lround(pixels.width() * 100.0 / mm.width())));
    r.vert = std::max(1, int(std::lround(pixels.height() * 100.0 / mm.height())));
    return r;
}

QRect DialRect(const QRect& inner, const PixelRatio& ratio)
{
    const int w = inner.width();
    const int h = inner.height();
    // The height expressed in horizontal pixels of the same physical length; the dial becomes the
    // largest physically square area centred in inner. With equal ratios, a 200x100 rectangle
    // gives a 100x100 dial starting 50 pixels in.
    const int hPhysical = mulDiv(h, ratio.horz, ratio.vert);
    QRect dial = inner;
    if (hPhysical < w) {
        dial.setLeft(inner.left() + (w - hPhysical) / 2);
        dial.setWidth(hPhysical);
    } else {
        const int height = mulDiv(w, ratio.vert, ratio.horz);
        dial.setTop(inner.top() + (h - height) / 2);
        dial.setHeight(height);
    }
    return dial;
}

DialGeometry MeasureDial(const QRect& dial, int screenWidth, const PixelRatio& ratio)
{
    DialGeometry g;
    // Marks scale with the dial's share of the screen: a dial 400 wide on a 1920-wide screen gives
    // 400 * 25 / 1920 = 5.
    int w = screenWidth > 0 ? dial.width() * 25 / screenWidth : 0;
    g.markHeight = std::max(1, mulDiv(w, ratio.vert, ratio.horz));
    g.markWidth = std::max(2, w);
    const QRect shrunk
        = dial.adjusted(g.markHeight / 2, g.markWidth / 2, -(g.markHeight / 2), -(g.markWidth / 2));
    g.radius = shrunk.width() / 2;
    g.centre = QPoint(shrunk.left() + g.radius, shrunk.top() + shrunk.height() / 2);
    // Big marks only when both sizes exceed their minimum.
    g.bigMarks = g.markWidth > 2 && g.markHeight > 1;
    return g;
}

QPoint HandPoint(const PointTable& table, const QPoint& centre, int radius, int position, int percent)
{
    const int length = percent * radius / 100;
    // Positions wrap in both directions: -1 is 59 and 61 is 1.
    const QPoint p = table[size_t(((position % 60) + 60) % 60)];
    // Coordinates scale by length / 8000 and truncate toward zero.
    return QPoint(centre.x() + length * p.x() / 8000, centre.y() + length * p.y() / 8000);
}

int HourHandStep(int hour, int minute)
{
    // The hour hand moves one position every 12 minutes: 3:30 gives 15 + 2 = 17.
    return (hour % 12) * 5 + minute / 12;
}

Kite HandKite(const PointTable& table, const QPoint& centre, int radius, int position, int tipPercent,
    int halfWidthPercent, int tailPercent)
{
    Kite k;
    k.tip = HandPoint(table, centre, radius, position, tipPercent);
    // Fifteen positions on is a quarter turn, so this offset from the origin is perpendicular to
    // the hand; adding and subtracting it gives both sides. The tail lies 30 positions on,
    // opposite the tip.
    const QPoint side = HandPoint(table, QPoint(0, 0), radius, position + 15, halfWidthPercent);
    k.sideA = centre + side;
    k.sideB = centre - side;
    k.tail = HandPoint(table, centre, radius, position + 30, tailPercent);
    return k;
}

std::optional<TColor> LightenColour(TColor colour)
{
    const int parts[3] = { int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF) };
    // A colour with any channel at 255 cannot be lightened.
    if (parts[0] == 255 || parts[1] == 255 || parts[2] == 255)
        return std::nullopt;
    int out[3];
    for (int i = 0; i < 3; ++i) {
        // 0 stays 0, 192 becomes 255, and any other channel adds 127 within a byte, e.g. 64 gives
        // 191.
        if (parts[i] == 0)
            out[i] = 0;
        else if (parts[i] == 192)
            out[i] = 255;
        else
            out[i] = (parts[i] + 127) & 0xFF;
    }
    return RGB(out[0], out[1], out[2]);
}

std::optional<int> FitFontPixelSize(QSize rect, int sampleWidthAt1000)
{
    // 4 pixels of height and 30 of width are kept free.
    const int h = rect.height() - 4;
    const int w = rect.width() - 30;
    if (h <= 0 || w <= 0 || sampleWidthAt1000 <= 0)
        return std::nullopt;
    // The sample's width, measured at 1000 pixels, scales linearly, and the size is capped at four
    // fifths of the height. A 230x54 rectangle with a 4000-pixel sample gives min(50, 40) = 40.
    const int fit = int(std::lround(1000.0 * w / sampleWidthAt1000));
    const int cap = int(std::lround(h * 4.0 / 5.0));
    return std::max(1, std::min(fit, cap));
}

QString FitSample(bool showSeconds, bool twelveHour, const QString& widerDesignator)
{
    // Five characters plus three more for seconds, as many as the digit cells of FormatDigital
    // with a two-character hour; the designator goes in front.
    QString sample = u"88888"_s;
    if (showSeconds)
        sample += u"888"_s;
    if (twelveHour)
        sample = widerDesignator + u' ' + sample;
    return sample;
}

} // namespace ExClock
