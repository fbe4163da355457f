/*
 * Helpers for saving and restoring a window's placement. They map a border style to its border
 * metric, write and parse a four-number position string, and build a screen-resolution suffix.
 * They also map a show command to a restored state and move a frame that lies off every screen
 * back onto the nearest screen area.
 */
#include "controls/extended/AppUtils.h"

#include <algorithm>
#include <limits>

#include "controls/extended/exStrUtils.h"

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
    // This is reached only by a value outside the enumerators.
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
    // Each of the four words, split at spaces or commas, replaces its default only when it parses
    // as a base-10 integer. Example: "10 20 x 5" with defaults {0,0,640,480} gives {10,20,640,5}.
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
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
    if (available.isEmpty())
        return frame;
    // Any overlap at all leaves the frame where it is, even when most of it is off-screen.
    for (const QRect& area : available) {
        if (area.intersects(frame))
            return frame;
    }
    const QRect* nearest = nullptr;
    // Squared centre distances are computed in qint64 so they cannot overflow; on a tie the first
    // area is kept.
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
    // The right or bottom edge is clamped first and the left or top edge last, so a frame larger
    // than the area keeps its top-left corner visible. Example: area 0..1919 and frame left 2500,
    // width 800 gives min(2500, 1120) = 1120.
    const int x = std::max(nearest->left(), std::min(frame.left(), nearest->right() + 1 - frame.width()));
    const int y = std::max(nearest->top(), std::min(frame.top(), nearest->bottom() + 1 - frame.height()));
    moved.moveTo(x, y);
    return moved;
}

} // namespace AppUtils
