/*
 * Shows the time of day either as digital text or as an analog dial inside a bevelled panel, and
 * raises an alarm. The TExTimer drives ClockTick. ClockTick reads the time through GetClockTime,
 * asks for repaints of only the changed digit cells or the dial, tests the alarm, and re-aims the
 * timer. m_shown is the one time that paintEvent draws. realign recomputes m_dial, and the font
 * when AutoSize is on, after a resize, a bevel change or a font, locale, style or palette change.
 * Screen measurements are taken once per process and shared by every clock.
 */
#include "controls/extended/ExClock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "controls/extended/ExTimer.h"
#include "framework/Clock.h"
#include "framework/Exceptions.h"
#include "framework/widgets/ColorsQt.h"

using namespace Qt::StringLiterals;
using namespace ExClock;

namespace {

// What depends on the screen, measured once for the process by the first clock.
struct ScreenFacts {
    // Used when there is no primary screen; ratio then keeps PixelRatio's defaults.
    int screenWidth = 1024;
    PixelRatio ratio;
    PointTable table {};
};

const ScreenFacts& screenFacts()
{
    // A static local is initialised once, on the first call, so later screen changes are never
    // seen.
    static const ScreenFacts facts = [] {
        ScreenFacts f;
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            f.screenWidth = s->geometry().width();
            // Combines the screen's size in pixels with its physical size.
            f.ratio = PixelsPer100mm(s->geometry().size(), s->physicalSize());
        }
        // The table is built even without a screen, from whatever ratio ended up in f.
        f.table = MakePointTable(f.ratio.horz, f.ratio.vert);
        return f;
    }();
    return facts;
}

} // namespace

TExClock::TExClock(QWidget* parent)
    : QFrame(parent)
{
    // Called only for its side effect: the screen facts are fixed before any realign or paint
    // reads them.
    screenFacts();
    // The paint fills the whole control: what lies behind it need not be painted first (the
    // seconds would otherwise paint the parent's background beneath them every second).
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer = new TExTimer(this);
    m_timer->setObjectName(u"clockTimer"_s);
    // Only the first interval; each tick's alignTimer replaces it.
    m_timer->SetInterval(450);
    connect(m_timer, &TExTimer::OnTimer, this, [this] { ClockTick(); });
    // The first tick compares against this time, and the alarm is armed from the same time.
    m_shown = GetClockTime();
    m_alarm.Rearm(m_shown);
}

TExClock::~TExClock()
{
    // The timer goes first: no tick reaches a clock half destroyed.
    m_timer->Shutdown();
}

// ---------------------------------------------------------------- properties

void TExClock::SetShowMode(int mode)
{
    // Any int other than scAnalog, including out-of-range values, becomes scDigital.
    const TShowClock value = mode == scAnalog ? scAnalog : scDigital;
    if (value == m_mode)
        return;
    m_mode = value;
    update();
}

void TExClock::SetTwelveHour(bool on)
{
    if (on == m_twelveHour)
        return;
    m_twelveHour = on;
    update();
    // The fitted font depends on the 12-hour text, so it is refitted only when AutoSize is on.
    if (m_autoSize)
        realign();
}

void TExClock::SetLeadingZero(bool on)
{
    if (on == m_leadingZero)
        return;
    m_leadingZero = on;
    update();
}

void TExClock::SetShowSeconds(bool on)
{
    if (on == m_showSeconds)
        return;
    m_showSeconds = on;
    update();
    if (m_autoSize)
        realign();
    // Turning seconds on or off changes how often the display can change, so the timer is re-aimed
    // now rather than at the next tick.
    alignTimer(GetClockTime());
}

void TExClock::SetDotsColor(TColor colour)
{
    if (colour == m_dotsColor)
        return;
    m_dotsColor = colour;
    update();
}

void TExClock::SetAutoSize(bool on)
{
    // There is no early return, and turning it off keeps whatever font was fitted last.
    m_autoSize = on;
    if (on) {
        update();
        realign();
    }
}

void TExClock::SetCtl3D(bool on)
{
    if (on == m_ctl3D)
        return;
    m_ctl3D = on;
    // Ctl3D only affects the dial's marks, so a digital clock needs no repaint.
    if (m_mode == scAnalog)
        update();
}

void TExClock::SetBevelOuter(TPanelBevel bevel)
{
    m_bevelOuter = bevel;
    realign();
    update();
}

void TExClock::SetBevelInner(TPanelBevel bevel)
{
    m_bevelInner = bevel;
    realign();
    update();
}

void TExClock::SetBevelWidth(int width)
{
    // The bevel width is at least 1, while the border may be 0.
    m_bevelWidth = std::max(width, 1);
    realign();
    update();
}

void TExClock::SetBorderWidth(int width)
{
    m_borderWidth = std::max(width, 0);
    realign();
    update();
}

// ---------------------------------------------------------------- the alarm

void TExClock::setPart(int hour, int minute, int second)
{
    // The parts are handed to SetParts with the current time. A false result raises EConvertError,
    // whose text InvalidTimeText builds from the three parts and the locale's separator.
    if (!m_alarm.SetParts(hour, minute, second, GetClockTime()))
        throw EConvertError(InvalidTimeText(hour, minute, second, separator()));
}

void TExClock::SetAlarmHour(int hour)
{
    // Each single-part setter keeps the other two parts of the current alarm time.
    setPart(hour, AlarmMinute(), AlarmSecond());
}

void TExClock::SetAlarmMinute(int minute)
{
    setPart(AlarmHour(), minute, AlarmSecond());
}

void TExClock::SetAlarmSecond(int second)
{
    setPart(AlarmHour(), AlarmMinute(), second);
}

void TExClock::RearmAlarm()
{
    m_alarm.Rearm(GetClockTime());
}

void TExClock::TestAlarm()
{
    // Test gets the enabled flag and the current time; OnAlarm is raised only on a true result.
    if (m_alarm.Test(m_alarmEnabled, GetClockTime()))
        FireAlarm();
}

void TExClock::FireAlarm()
{
    emit OnAlarm(this);
}

// ---------------------------------------------------------------- time and ticks

QTime TExClock::GetClockTime()
{
    QTime time = Clock::now().time();
    // The time is passed by reference, so a slot run directly can overwrite it before it is
    // returned.
    emit OnGetTime(this, time);
    return time;
}

QChar TExClock::separator() const
{
    return TimeSeparator(QLocale().timeFormat(QLocale::ShortFormat));
}

DigitalText TExClock::digitalText(QTime time) const
{
    const QLocale locale;
    return FormatDigital(
        time, m_twelveHour, m_leadingZero, m_showSeconds, separator(), locale.amText(), locale.pmText());
}

void TExClock::ClockTick()
{
    const QTime now = GetClockTime();
    if (m_mode == scAnalog) {
        // In the analog branch, hours are compared after ComparisonHour, so only a change in that
        // value moves the hands.
        const bool second = now.second() != m_shown.second();
        const bool hands = now.minute() != m_shown.minute()
            || ComparisonHour(now.hour()) != ComparisonHour(m_shown.hour());
        // Without seconds, a change of the second alone repaints nothing, but m_shown still
        // advances below.
        if ((second && m_showSeconds) || hands)
            update(m_dial);
        // The dial keeps the time it shows until the second or the hands change.
        if (second || hands)
            m_shown = now;
    } else {
        // The old parts and the new time go to ChangedCells with the format flags. It reports
        // either a full repaint or a list of cell numbers.
        const CellUpdate changed = ChangedCells(ComparisonHour(m_shown.hour()), m_shown.minute(),
            m_shown.second(), now, m_twelveHour, m_leadingZero, m_showSeconds);
        // m_shown must change before DigitLayout, which lays out digitalText(m_shown), so the cell
        // rectangles match the new text.
        m_shown = now;
        if (changed.full) {
            update();
        } else {
            const DigitalLayout layout = DigitLayout();
            for (int cell : changed.cells)
                update(layout.cellRect(cell));
        }
    }
    // The alarm is tested and the timer re-aimed with the same now that the repaint decision used.
    TestAlarm();
    alignTimer(now);
}

void TExClock::alignTimer(QTime now)
{
    // The timer wakes the program when what the clock shows can change, not every 450 ms: the next
    // second, or without seconds and alarm the next minute.
    m_timer->SetInterval(uint(MsToNextChange(now, m_showSeconds || m_alarmEnabled)));
}

void TExClock::SetAlarmEnabled(bool on)
{
    if (on == m_alarmEnabled)
        return;
    m_alarmEnabled = on;
    // With seconds hidden, enabling the alarm shortens the wake interval, because alignTimer's
    // flag becomes true.
    alignTimer(GetClockTime());
}

// ---------------------------------------------------------------- geometry

QRect TExClock::InnerRect() const
{
    // Example: border 2 and both bevels of width 3 give an inset of 8, so a 100x50 widget yields
    // an 84x34 rectangle at (8,8).
    int inset = m_borderWidth;
    if (m_bevelOuter != bvNone)
        inset += m_bevelWidth;
    if (m_bevelInner != bvNone)
        inset += m_bevelWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

DigitalLayout TExClock::DigitLayout() const
{
    const QFontMetrics fm(font());
    const DigitalText text = digitalText(m_shown);
    return LayoutDigits(InnerRect(), QSize(fm.horizontalAdvance(u'8'), fm.height()), text.digits,
        fm.horizontalAdvance(text.tail));
}

DialGeometry TExClock::Dial() const
{
    return MeasureDial(m_dial, screenFacts().screenWidth, screenFacts().ratio);
}

void TExClock::realign()
{
    // One pixel more than InnerRect, so the dial sits a pixel inside the inner bevel.
    int inset = m_borderWidth + 1;
    if (m_bevelOuter != bvNone)
        inset += m_bevelWidth;
    if (m_bevelInner != bvNone)
        inset += m_bevelWidth;
    // Qualified because the member DialRect() would otherwise hide the free function.
    m_dial = ExClock::DialRect(rect().adjusted(inset, inset, -inset, -inset), screenFacts().ratio);
    if (m_autoSize)
        fitFont();
}

void TExClock::fitFont()
{
    const QLocale locale;
    QFont probe = font();
    // The sample is measured at pixel size 1000, and FitFontPixelSize receives the widget size and
    // that width.
    probe.setPixelSize(1000);
    const QFontMetrics big(probe);
    // The wider of the AM and PM texts is used, so either one fits; on a tie AM is taken.
    const QString wider = big.horizontalAdvance(locale.amText()) >= big.horizontalAdvance(locale.pmText())
        ? locale.amText()
        : locale.pmText();
    const std::optional<int> size = FitFontPixelSize(
        rect().size(), big.horizontalAdvance(FitSample(m_showSeconds, m_twelveHour, wider)));
    // setFont causes a FontChange, which calls realign and so fitFont again. Returning when the
    // size is unchanged ends that cycle.
    if (!size || font().pixelSize() == *size)
        return;
    QFont fitted = font();
    fitted.setPixelSize(*size);
    setFont(fitted);
}

void TExClock::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    realign();
}

void TExClock::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Each of these can change the text's measures or colours, so the clock repaints and, with
    // AutoSize, refits.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        update();
        if (m_autoSize)
            realign();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- painting

void TExClock::paintBevel(QPainter& painter, QRect& r, TPanelBevel bevel) const
{
    if (bevel == bvNone)
        return;
    const QColor shadow = ColorsQt::toQColor(clBtnShadow, palette());
    const QColor highlight = ColorsQt::toQColor(clBtnHighlight, palette());
    // A lowered bevel puts the shadow at the top left; a raised one puts the highlight there.
    const QColor topLeft = bevel == bvLowered ? shadow : highlight;
    const QColor bottomRight = bevel == bvLowered ? highlight : shadow;
    // One ring is drawn per pixel of bevel width, shrinking r by 1 on each side. r is a reference,
    // so the caller's r ends inside the bevel. The loop stops early when r becomes too small.
    for (int i = 0; i < m_bevelWidth && r.width() > 1 && r.height() > 1; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
}

void TExClock::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The clip keeps a partial update from ClockTick to the cells it asked for.
    painter.setClipRegion(event->region());
    const QColor background = palette().color(QPalette::Window);
    // WA_OpaquePaintEvent is set, so the whole area must be filled here.
    painter.fillRect(rect(), background);
    QRect r = rect();
    paintBevel(painter, r, m_bevelOuter);
    // The border between the two bevels is only the background fill.
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    paintBevel(painter, r, m_bevelInner);
    if (m_mode == scDigital)
        paintDigits(painter, r);
    else
        paintDial(painter);
}

void TExClock::paintDigits(QPainter& painter, const QRect& rect) const
{
    const DigitalText text = digitalText(m_shown);
    const QFontMetrics fm(font());
    const DigitalLayout layout = LayoutDigits(
        rect, QSize(fm.horizontalAdvance(u'8'), fm.height()), text.digits, fm.horizontalAdvance(text.tail));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QColor background = palette().color(QPalette::Window);
    // Cells are numbered from 1, and cell i shows character i of the text. The second bound guards
    // against text shorter than the digit count.
    for (int i = 1; i <= text.digits && i <= text.text.size(); ++i) {
        const QRect cell = layout.cellRect(i);
        // Each cell is filled first so the previous glyph is erased.
        painter.fillRect(cell, background);
        painter.drawText(
            cell, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text.text.mid(i - 1, 1));
    }
    if (!text.tail.isEmpty())
        painter.drawText(layout.tailRect(),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text.tail);
}

void TExClock::paintDial(QPainter& painter) const
{
    // An empty dial draws nothing beyond the background.
    if (m_dial.isEmpty())
        return;
    const ScreenFacts& facts = screenFacts();
    const DialGeometry g = Dial();
    const QColor background = palette().color(QPalette::Window);
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(m_dial, background);

    // The marks: the five-minute marks always, the others on a dial large enough.
    for (int i = 0; i < 60; ++i) {
        // Position i of 60 around the dial, at length 100 as used with g.radius.
        const QPoint p = HandPoint(facts.table, g.centre, g.radius, i, 100);
        if (i % 5 == 0) {
            const QRect mark(p.x() - g.markWidth / 2, p.y() - g.markHeight / 2, g.markWidth, g.markHeight);
            if (m_ctl3D && g.bigMarks) {
                painter.fillRect(mark, ColorsQt::toQColor(m_dotsColor, palette()));
                // When LightenColour gives nothing, the top-left edge falls back to
                // clBtnHighlight.
                const std::optional<TColor> light = LightenColour(m_dotsColor);
                const QColor topLeft = light ? ColorsQt::toQColor(*light, palette())
                                             : ColorsQt::toQColor(clBtnHighlight, palette());
                const QColor bottomRight = ColorsQt::toQColor(clWindowFrame, palette());
                // Shrunk by one so the edge lines stay within the filled mark.
                const QRect f = mark.adjusted(0, 0, -1, -1);
                painter.setPen(topLeft);
                painter.drawLine(f.topLeft(), f.topRight());
                painter.drawLine(f.topLeft(), f.bottomLeft());
                painter.setPen(bottomRight);
                painter.drawLine(f.bottomLeft(), f.bottomRight());
                painter.drawLine(f.topRight(), f.bottomRight());
            } else {
                painter.fillRect(mark, ink);
            }
        } else if (g.bigMarks) {
            if (m_ctl3D) {
                // A 2x2 shadow up-left, a 2x2 highlight at the point and a background centre pixel
                // make a small sunken dot.
                painter.fillRect(
                    QRect(p.x() - 1, p.y() - 1, 2, 2), ColorsQt::toQColor(clBtnShadow, palette()));
                painter.fillRect(QRect(p.x(), p.y(), 2, 2), ColorsQt::toQColor(clBtnHighlight, palette()));
                painter.fillRect(QRect(p.x(), p.y(), 1, 1), background);
            } else {
                painter.fillRect(QRect(p.x(), p.y(), 1, 1), ink);
            }
        }
    }

    // The hour hand, then the minute hand, as kites of four lines.
    painter.setPen(QPen(ink, 0));
    const auto drawKite = [&](const Kite& k) {
        painter.drawLine(k.sideA, k.tip);
        painter.drawLine(k.sideB, k.tip);
        painter.drawLine(k.sideA, k.tail);
        painter.drawLine(k.sideB, k.tail);
    };
    const int hour = ComparisonHour(m_shown.hour());
    // The hour hand's step is derived from both the hour and the minute.
    drawKite(HandKite(facts.table, g.centre, g.radius, HourHandStep(hour, m_shown.minute()), kHourTip,
        kHourHalfWidth, kHourTail));
    drawKite(HandKite(
        facts.table, g.centre, g.radius, m_shown.minute(), kMinuteTip, kMinuteHalfWidth, kMinuteTail));
    // The second hand inverts what lies beneath it.
    if (m_showSeconds) {
        painter.save();
        // RasterOp_NotDestination inverts the pixels beneath; save and restore keep this mode off
        // everything drawn later.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.drawLine(
            g.centre, HandPoint(facts.table, g.centre, g.radius, m_shown.second(), kSecondLength));
        painter.restore();
    }
}
