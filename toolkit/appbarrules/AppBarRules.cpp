/*
 * Turns the bar's settings into a fixed-size little-endian byte record and reads it back with
 * range checks, and in AppBarRules holds the bar's geometry as free functions over rectangles and
 * metrics passed in. The functions choose an edge from a drag point, cut the docked strip, give
 * the bar's own strip back to the work area, place an auto-hidden bar and compute slide frames.
 * They also remap hit tests, snap sizes and supply size limits. They keep no state of their own;
 * only ApplyMoveEnd writes, back into the settings it is handed.
 */
#include "toolkit/appbarrules/AppBarRules.h"

#include <cstdlib>

#include <QtEndian>

namespace {

// Writes four bytes at offset without growing the array, so the caller keeps offset + 4 within the
// record; in toBytes the last int ends at byte 80.
void putInt(QByteArray& out, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, out.data() + offset);
}

qint32 getInt(const QByteArray& in, int offset)
{
    return qFromLittleEndian<qint32>(in.constData() + offset);
}

} // namespace

// Lets floating sizes reach the whole screen and docked thickness half of it: on 1920x1080 the
// vertical dock may be 960 wide and the horizontal dock 540 high.
TAppBarSettings TAppBarSettings::defaults(QSize screen)
{
    TAppBarSettings s;
    s.MaxWidth = screen.width();
    s.MaxHeight = screen.height();
    s.MaxVertDockSize = screen.width() / 2;
    s.MaxHorzDockSize = screen.height() / 2;
    return s;
}

// The Float fields hold an exclusive right and bottom, and the two-point QRect constructor is
// inclusive, hence the minus one: left 10 with right 110 gives width 100.
QRect TAppBarSettings::floatRect() const
{
    return QRect(QPoint(FloatLeft, FloatTop), QPoint(FloatRight - 1, FloatBottom - 1));
}

// Inverse of floatRect: stores left + width as the exclusive right.
void TAppBarSettings::setFloatRect(const QRect& rect)
{
    FloatLeft = rect.left();
    FloatTop = rect.top();
    FloatRight = rect.left() + rect.width();
    FloatBottom = rect.top() + rect.height();
}

// Layout: bytes 0-3 hold the record size, 4 the edge, 5 the flags, 6-8 the three booleans, 9-11
// stay zero, 12-79 the seventeen ints in this order, and 80 the task entry. fromBytes reads the
// same order, so both lists must change together.
QByteArray TAppBarSettings::toBytes() const
{
    QByteArray out(kRecordSize, '\0');
    putInt(out, 0, kRecordSize);
    out[4] = char(Edge);
    out[5] = char(Flags);
    out[6] = char(AutoHide ? 1 : 0);
    out[7] = char(AlwaysOnTop ? 1 : 0);
    out[8] = char(SlideEffect ? 1 : 0);
    const qint32 ints[] = { SlideTime, HorzSizeInc, VertSizeInc, VertDockSize, HorzDockSize, FloatLeft,
        FloatTop, FloatRight, FloatBottom, MinWidth, MinHeight, MaxWidth, MaxHeight, MinVertDockSize,
        MinHorzDockSize, MaxVertDockSize, MaxHorzDockSize };
    int offset = 12;
    for (qint32 value : ints) {
        putInt(out, offset, value);
        offset += 4;
    }
    out[80] = char(TaskEntry);
    return out;
}

// The size word at bytes 0-3 is not read back, and any non-zero boolean byte reads as true.
std::optional<TAppBarSettings> TAppBarSettings::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() != kRecordSize)
        return std::nullopt;
    // Casting to quint8 makes a stored byte above 127 compare as a large value rather than a
    // negative char, so the range checks reject it.
    const auto byte = [&](int offset) { return quint8(bytes[offset]); };
    // A stored edge, flag set or task entry outside its range is not one this bar can take.
    if (byte(4) > abeFloat || byte(5) > kAllAppBarFlags || byte(80) > abtFloatDependent)
        return std::nullopt;
    TAppBarSettings s;
    s.Edge = TAppBarEdge(byte(4));
    s.Flags = byte(5);
    s.AutoHide = byte(6) != 0;
    s.AlwaysOnTop = byte(7) != 0;
    s.SlideEffect = byte(8) != 0;
    // Same field order as the ints list in toBytes; a change to one without the other shifts every
    // later field.
    qint32* ints[] = { &s.SlideTime, &s.HorzSizeInc, &s.VertSizeInc, &s.VertDockSize, &s.HorzDockSize,
        &s.FloatLeft, &s.FloatTop, &s.FloatRight, &s.FloatBottom, &s.MinWidth, &s.MinHeight, &s.MaxWidth,
        &s.MaxHeight, &s.MinVertDockSize, &s.MinHorzDockSize, &s.MaxVertDockSize, &s.MaxHorzDockSize };
    int offset = 12;
    for (qint32* value : ints) {
        *value = getInt(bytes, offset);
        offset += 4;
    }
    s.TaskEntry = TAppBarTaskEntry(byte(80));
    return s;
}

namespace AppBarRules {

// abeUnknown maps to no flag, so a test such as flags & flagOf(edge) is false for it.
TAppBarFlag flagOf(TAppBarEdge edge)
{
    switch (edge) {
    case abeLeft:
        return abfAllowLeft;
    case abeTop:
        return abfAllowTop;
    case abeRight:
        return abfAllowRight;
    case abeBottom:
        return abfAllowBottom;
    case abeFloat:
        return abfAllowFloat;
    case abeUnknown:
        break;
    }
    return TAppBarFlag(0);
}

// Float is chosen when the point lies inside the work area shrunk by a scrollbar width on each
// side, or when no screen edge is allowed at all. Otherwise the edge is picked by position
// relative to the screen centre.
TAppBarEdge EdgeFromPoint(QPoint point, TAppBarFlags flags, TAppBarEdge current, const QRect& screen,
    const QRect& workArea, const AppBarMetrics& metrics)
{
    const bool floatAllowed = flags & abfAllowFloat;
    const bool anyEdge = flags & (abfAllowLeft | abfAllowTop | abfAllowRight | abfAllowBottom);
    const QRect inner
        = workArea.adjusted(metrics.cxVScroll, metrics.cyHScroll, -metrics.cxVScroll, -metrics.cyHScroll);
    if ((floatAllowed && inner.contains(point)) || !anyEdge)
        return abeFloat;
    const QPoint centre(screen.left() + screen.width() / 2, screen.top() + screen.height() / 2);
    const qint64 dx = point.x() - centre.x();
    const qint64 dy = point.y() - centre.y();
    TAppBarEdge edge;
    // Compares |dy|/|dx| with the screen's height/width by cross-multiplying in 64 bits, which
    // picks the triangle between the screen diagonals. On 1920x1080, point (1900, 600) gives dx
    // 940, dy 60; 1080*940 is not below 1920*60, so the edge is right.
    if (qint64(screen.height()) * std::llabs(dx) < qint64(screen.width()) * std::llabs(dy))
        edge = dy < 0 ? abeTop : abeBottom;
    else
        edge = dx < 0 ? abeLeft : abeRight;
    if (flags & flagOf(edge))
        return edge;
    return floatAllowed ? abeFloat : current;
}

// Holding Ctrl forces floating only when floating is allowed; otherwise the point decides.
TAppBarEdge ProposedEdge(QPoint point, bool ctrl, TAppBarFlags flags, TAppBarEdge current,
    const QRect& screen, const QRect& workArea, const AppBarMetrics& metrics)
{
    if (ctrl && (flags & abfAllowFloat))
        return abeFloat;
    return EdgeFromPoint(point, flags, current, screen, workArea, metrics);
}

// Keeps the area's full length along the edge and cuts it to the dock size across it, anchoring
// right and bottom at the area's exclusive end: area 0,0 1920x1040 docked bottom at 30 gives top
// 1010, height 30. Float and unknown give a null rect.
QRect DockedRect(TAppBarEdge edge, const QRect& area, int vertDockSize, int horzDockSize)
{
    QRect r = area;
    switch (edge) {
    case abeLeft:
        r.setWidth(vertDockSize);
        break;
    case abeTop:
        r.setHeight(horzDockSize);
        break;
    case abeRight:
        r.setLeft(area.left() + area.width() - vertDockSize);
        break;
    case abeBottom:
        r.setTop(area.top() + area.height() - horzDockSize);
        break;
    case abeUnknown:
    case abeFloat:
        return {};
    }
    return r;
}

// An empty strip, or one that does not touch the area, leaves the area as given. The area only
// grows back, and never past the screen: a bottom strip at rows 1050-1079 beside an area ending at
// 1049 extends the area to 1079.
QRect WorkAreaWithoutOwn(
    const QRect& available, const QRect& screen, TAppBarEdge ownEdge, const QRect& ownStrip)
{
    QRect area = available;
    if (ownStrip.isEmpty())
        return area;
    // Our strip binds the work area when the area begins right where the strip ends: then the area
    // reaches back to where the strip begins (a bar below another bar keeps its place).
    switch (ownEdge) {
    case abeLeft:
        if (area.left() == ownStrip.right() + 1)
            area.setLeft(std::max(ownStrip.left(), screen.left()));
        break;
    case abeTop:
        if (area.top() == ownStrip.bottom() + 1)
            area.setTop(std::max(ownStrip.top(), screen.top()));
        break;
    case abeRight:
        if (area.right() == ownStrip.left() - 1)
            area.setRight(std::min(ownStrip.right(), screen.right()));
        break;
    case abeBottom:
        if (area.bottom() == ownStrip.top() - 1)
            area.setBottom(std::min(ownStrip.bottom(), screen.bottom()));
        break;
    case abeUnknown:
    case abeFloat:
        break;
    }
    return area;
}

// Shown, the bar sits flush with the screen edge; hidden, it is pushed off so two border widths
// stay on screen. For a top bar 30 high with cyBorder 1, the hidden top is screen.top + 2 - 30,
// i.e. 28 rows above the screen. Float and unknown leave the rect alone.
QRect AutoHidePlacement(
    TAppBarEdge edge, const QRect& rect, const QRect& screen, bool show, const AppBarMetrics& metrics)
{
    QRect r = rect;
    const int right = screen.left() + screen.width();
    const int bottom = screen.top() + screen.height();
    switch (edge) {
    case abeLeft:
        r.moveLeft(show ? screen.left() : screen.left() + 2 * metrics.cxBorder - rect.width());
        break;
    case abeTop:
        r.moveTop(show ? screen.top() : screen.top() + 2 * metrics.cyBorder - rect.height());
        break;
    case abeRight:
        r.moveLeft(show ? right - rect.width() : right - 2 * metrics.cxBorder);
        break;
    case abeBottom:
        r.moveTop(show ? bottom - rect.height() : bottom - 2 * metrics.cyBorder);
        break;
    case abeUnknown:
    case abeFloat:
        break;
    }
    return r;
}

// The cursor counts as near while inside the bar grown by twice the double-click extent on every
// side.
bool CursorFarFromBar(QPoint cursor, const QRect& bar, const AppBarMetrics& metrics)
{
    const QRect near = bar.adjusted(-2 * metrics.cxDoubleClick, -2 * metrics.cyDoubleClick,
        2 * metrics.cxDoubleClick, 2 * metrics.cyDoubleClick);
    return !near.contains(cursor);
}

// Moves each of left, top, width and height linearly, with the product in 64 bits. From top 1080
// to 1050 over 200 ms, elapsed 100 gives 1080 - 100*30/200 = 1065. A slide time of zero or less,
// or elapsed time past it, jumps straight to the target.
QRect SlideFrame(const QRect& from, const QRect& to, int elapsed, int slideTime)
{
    if (slideTime <= 0 || elapsed >= slideTime)
        return to;
    const auto step = [&](int a, int b) { return int(a - qint64(elapsed) * (a - b) / slideTime); };
    return QRect(step(from.left(), to.left()), step(from.top(), to.top()), step(from.width(), to.width()),
        step(from.height(), to.height()));
}

// With dockLow the bar's bottom stays bottomCoOrds above the screen bottom: height 30,
// bottomCoOrds 40 on a 1080 screen gives top 1010.
QRect SlideEnd(
    const QRect& target, bool fixedSize, int dockedHeight, bool dockLow, int bottomCoOrds, int screenHeight)
{
    const int height = fixedSize ? dockedHeight : target.height();
    const int top = dockLow ? screenHeight - height - bottomCoOrds : target.top();
    return QRect(target.left(), top, target.width(), height);
}

// Animates only when the effect is on, has a positive duration, the system drags full windows and
// the bar actually moves.
bool Slides(
    bool slideEffect, int slideTime, const AppBarMetrics& metrics, const QRect& current, const QRect& target)
{
    return slideEffect && slideTime > 0 && metrics.dragFullWindows && current != target;
}

bool IsSizing(HitArea hit)
{
    switch (hit) {
    case HitArea::Left:
    case HitArea::Right:
    case HitArea::Top:
    case HitArea::TopLeft:
    case HitArea::TopRight:
    case HitArea::Bottom:
    case HitArea::BottomLeft:
    case HitArea::BottomRight:
        return true;
    case HitArea::Client:
    case HitArea::Caption:
    case HitArea::Border:
        break;
    }
    return false;
}

HitArea RemapHitTest(HitArea hit, bool primaryDown, bool overChild, TAppBarEdge edge, int horzSizeInc,
    int vertSizeInc, QPoint point, const QRect& client)
{
    // A point where a child lies is the child's: only the bar's own area drags or sizes it (a
    // press that a child did not take reaches the bar without making the child's place its edge).
    if (overChild)
        return HitArea::Client;
    // A primary-button press in the body turns into a caption hit, so the bar can be dragged from
    // anywhere not covered by a child.
    if (hit == HitArea::Client && primaryDown)
        return HitArea::Caption;
    if (!IsSizing(hit))
        return hit;
    // A floating bar with a zero increment cannot size along that axis: such sides become Border,
    // and corners fall back to the side that still sizes. With horzSizeInc 0 and vertSizeInc set,
    // TopLeft becomes Top.
    if (edge == abeFloat) {
        const bool horz = horzSizeInc != 0;
        const bool vert = vertSizeInc != 0;
        switch (hit) {
        case HitArea::Left:
        case HitArea::Right:
            return horz ? hit : HitArea::Border;
        case HitArea::Top:
        case HitArea::Bottom:
            return vert ? hit : HitArea::Border;
        case HitArea::TopLeft:
        case HitArea::TopRight:
        case HitArea::BottomLeft:
        case HitArea::BottomRight: {
            if (!horz && !vert)
                return HitArea::Border;
            const bool top = hit == HitArea::TopLeft || hit == HitArea::TopRight;
            const bool left = hit == HitArea::TopLeft || hit == HitArea::BottomLeft;
            if (!horz)
                return top ? HitArea::Top : HitArea::Bottom;
            if (!vert)
                return left ? HitArea::Left : HitArea::Right;
            return hit;
        }
        default:
            return hit;
        }
    }
    // Docked: only the inner side sizes, and only with an increment across the bar.
    switch (edge) {
    case abeLeft:
        if (horzSizeInc != 0 && point.x() > client.right())
            return HitArea::Right;
        break;
    case abeTop:
        if (vertSizeInc != 0 && point.y() > client.bottom())
            return HitArea::Bottom;
        break;
    case abeRight:
        if (horzSizeInc != 0 && point.x() < client.left())
            return HitArea::Left;
        break;
    case abeBottom:
        if (vertSizeInc != 0 && point.y() < client.top())
            return HitArea::Top;
        break;
    default:
        break;
    }
    // Any other sizing hit on a docked bar, including its outer sides, becomes Border.
    return HitArea::Border;
}

// Snaps width and height, then moves only the sides named by side, holding the opposite side
// fixed. For size 95, minimum 20 and step 10: (95 - 20 + 5) / 10 = 8, so 20 + 80 = 100. A
// non-sizing side returns the rect at its unsnapped size.
QRect SizingRect(HitArea side, const QRect& rect, QSize minimum, int horzSizeInc, int vertSizeInc)
{
    const auto snap = [](int size, int min, int inc) {
        if (inc == 0)
            return size;
        // Rounds to the nearest whole number of steps above the minimum. The division truncates
        // toward zero, so a size up to one and a half steps below the minimum snaps to the minimum.
        return min + inc * int((qint64(size) - min + inc / 2) / inc);
    };
    const int width = snap(rect.width(), minimum.width(), horzSizeInc);
    const int height = snap(rect.height(), minimum.height(), vertSizeInc);
    int left = rect.left();
    int top = rect.top();
    int right = rect.left() + rect.width(); // exclusive
    int bottom = rect.top() + rect.height();
    const bool movesLeft = side == HitArea::Left || side == HitArea::TopLeft || side == HitArea::BottomLeft;
    const bool movesRight
        = side == HitArea::Right || side == HitArea::TopRight || side == HitArea::BottomRight;
    const bool movesTop = side == HitArea::Top || side == HitArea::TopLeft || side == HitArea::TopRight;
    const bool movesBottom
        = side == HitArea::Bottom || side == HitArea::BottomLeft || side == HitArea::BottomRight;
    if (movesLeft)
        left = right - width;
    if (movesRight)
        right = left + width;
    if (movesTop)
        top = bottom - height;
    if (movesBottom)
        bottom = top + height;
    return QRect(left, top, right - left, bottom - top);
}

// Floating uses the Min/Max width and height. Docked, the minimum comes from the two Min dock
// sizes and the maximum starts at the screen: left and right cap the width at MaxVertDockSize, all
// other edges cap the height at MaxHorzDockSize.
SizeLimits Limits(TAppBarEdge edge, const TAppBarSettings& s, QSize screen)
{
    if (edge == abeFloat)
        return { QSize(s.MinWidth, s.MinHeight), QSize(s.MaxWidth, s.MaxHeight) };
    SizeLimits limits { QSize(s.MinVertDockSize, s.MinHorzDockSize), screen };
    if (!isHorizontal(edge))
        limits.maximum.setWidth(s.MaxVertDockSize);
    if (edge != abeLeft && edge != abeRight)
        limits.maximum.setHeight(s.MaxHorzDockSize);
    return limits;
}

// Centres the float rect horizontally on the cursor with its top at the cursor: cursor (500, 300)
// and size 200x100 give left 400, top 300.
QRect FloatRectAtCursor(QPoint cursor, QSize floatSize)
{
    return QRect(QPoint(cursor.x() - floatSize.width() / 2, cursor.y()), floatSize);
}

// Staying on the same screen edge keeps the dragged thickness as that edge's dock size. Only a
// float proposal then stores a float rect: a float start keeps the whole window. A docked start
// keeps the window's position, but takes the stored float size when the window spans the work
// area's width or height, as a bar 1920x30 on a 1920-wide area does.
void ApplyMoveEnd(TAppBarSettings& s, TAppBarEdge proposal, TAppBarEdge startEdge, const QRect& window,
    const QRect& workArea)
{
    if (proposal == startEdge && isScreenEdge(proposal)) {
        if (isHorizontal(proposal))
            s.HorzDockSize = window.height();
        else
            s.VertDockSize = window.width();
    }
    if (proposal != abeFloat)
        return;
    if (startEdge == abeFloat) {
        s.setFloatRect(window);
        return;
    }
    QSize size = window.size();
    if (size.width() >= workArea.width() || size.height() >= workArea.height())
        size = s.floatRect().size();
    s.setFloatRect(QRect(window.topLeft(), size));
}

} // namespace AppBarRules
