/*
 * Helpers for storing and restoring window placement: they write and read back the position text,
 * map a stored show command to a state, and fit a stored rectangle to the available screen areas.
 * FitPlacement picks a screen for the rectangle and shrinks it to that screen. It then limits its
 * values to what an int-based window can take and hands the result to BringOntoScreen. That
 * function moves the rectangle onto the nearest screen only when it meets none. All functions are
 * pure and take the screen areas as a list.
 */
#include "toolkit/extended/AppUtils.h"

#include <algorithm>
#include <limits>

#include "toolkit/extended/exStrUtils.h"

namespace {

// What a window's position and size may be: the toolkit's largest widget size, so that no edge
// computed from them overflows an int.
constexpr qint64 kMaxExtent = (qint64(1) << 24) - 1;

// A one-dimensional range of length pixels from start, end excluded. It is kept in 64 bits so that
// stored values far out of range cannot overflow.
struct Span {
    qint64 start;
    qint64 length;
};

qint64 overlap(Span a, qint64 start, qint64 length)
{
    // Length of the shared part of two ranges, or 0 when they do not meet: {0, 10} and start 5,
    // length 10 share 10 - 5 = 5.
    return std::max<qint64>(0, std::min(a.start + a.length, start + length) - std::max(a.start, start));
}

} // namespace

namespace AppUtils {

int MaxPosMetric(TFormBorderStyle style)
{
    switch (style) {
    case TFormBorderStyle::bsNone:
        return 0;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsToolWindow:
        return 1;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin:
        return 4;
    case TFormBorderStyle::bsDialog:
        return 3;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

QString FormatPosition(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

std::array<int, 4> ParsePosition(const QString& text, const std::array<int, 4>& defaults)
{
    const QString delimiters = QStringLiteral(" ,");
    std::array<int, 4> result = defaults;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // ExtractWord counts words from 1. A missing or non-numeric word keeps its default, so
        // "10,20" changes only the first two values.
        const int value = exStrUtils::ExtractWord(i + 1, text, delimiters).toInt(&ok, 10);
        if (ok)
            result[size_t(i)] = value;
    }
    return result;
}

QString ResolutionSuffix(const QSize& screen)
{
    return QStringLiteral("(%1x%2)").arg(screen.width()).arg(screen.height());
}

TRestoredState StateOfShowCmd(int showCmd)
{
    switch (showCmd) {
    case 1:
    case 5:
    case 9:
        return TRestoredState::Normal;
    case 2:
    case 6:
    case 7:
        return TRestoredState::Minimized;
    case 3:
        return TRestoredState::Maximized;
    default:
        return TRestoredState::Keep;
    }
}

QRect BringOntoScreen(const QRect& frame, const QList<QRect>& available)
{
    // Without screens there is nothing to move onto, so the frame is kept.
    if (available.isEmpty())
        return frame;
    for (const QRect& area : available) {
        if (area.intersects(frame))
            return frame;
    }
    const QRect* nearest = nullptr;
    // The nearest area is the one with the smallest squared distance between centres; on a tie the
    // first in the list wins.
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& area : available) {
        const qint64 dx = qint64(area.center().x()) - frame.center().x();
        const qint64 dy = qint64(area.center().y()) - frame.center().y();
        const qint64 distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = &area;
        }
    }
    QRect moved = frame;
    // The frame is first pulled in so its right edge fits, then pushed so its left edge fits, so
    // the left edge wins for a wide frame. With area 0..1919, a frame at 2500 that is 800 wide
    // gets x = 1120; one 2000 wide gets x = 0.
    const int x = std::max(nearest->left(), std::min(frame.left(), nearest->right() + 1 - frame.width()));
    const int y = std::max(nearest->top(), std::min(frame.top(), nearest->bottom() + 1 - frame.height()));
    moved.moveTo(x, y);
    return moved;
}

QRect FitPlacement(qint64 left, qint64 top, qint64 right, qint64 bottom, const QList<QRect>& available)
{
    if (right <= left)
        return {};
    Span x { left, right - left };
    // A height of zero or less is taken as one pixel, so only the width decides whether there is
    // anything to apply.
    Span y { top, std::max<qint64>(1, bottom - top) };
    // The screen it goes on: the one that holds its top-left corner (where the window is placed
    // from), else the one it covers most, else the one whose centre is nearest.
    const QRect* area = nullptr;
    for (const QRect& a : available) {
        // QRect's right and bottom are inclusive, so the corner test matches the area's pixels
        // exactly.
        if (x.start >= a.left() && x.start <= a.right() && y.start >= a.top() && y.start <= a.bottom()) {
            area = &a;
            break;
        }
    }
    if (!area) {
        qint64 most = 0;
        for (const QRect& a : available) {
            // The covered area is the product of the overlaps on both axes; an area met on only
            // one axis covers 0 and is never chosen here.
            const qint64 covered = overlap(x, a.left(), a.width()) * overlap(y, a.top(), a.height());
            if (covered > most) {
                most = covered;
                area = &a;
            }
        }
    }
    if (!area) {
        // Centres in 64 bits, doubled to stay whole.
        const qint64 cx = 2 * x.start + x.length, cy = 2 * y.start + y.length;
        double best = std::numeric_limits<double>::max();
        for (const QRect& a : available) {
            // For example, a range starting at 3 with length 5 has centre 5.5, compared here as
            // 11.
            const double dx = double(2 * qint64(a.left()) + a.width() - cx);
            const double dy = double(2 * qint64(a.top()) + a.height() - cy);
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                area = &a;
            }
        }
    }
    // A side longer than the area is cut to the area's length (at least 1) and moved to the area's
    // start. A side that fits keeps its position, even when partly off the area.
    auto fit = [](Span& s, qint64 areaStart, qint64 areaLength) {
        if (s.length > areaLength) {
            s.length = std::max<qint64>(1, areaLength);
            s.start = areaStart;
        }
    };
    if (area) {
        fit(x, area->left(), area->width());
        fit(y, area->top(), area->height());
    }
    // After fitting, lengths and starts are held within kMaxExtent so that the int casts cannot
    // overflow; this is the only limit when no screen was found.
    x.length = std::min(x.length, kMaxExtent);
    y.length = std::min(y.length, kMaxExtent);
    x.start = std::clamp(x.start, -kMaxExtent, kMaxExtent);
    y.start = std::clamp(y.start, -kMaxExtent, kMaxExtent);
    return BringOntoScreen(QRect(int(x.start), int(y.start), int(x.length), int(y.length)), available);
}

} // namespace AppUtils
