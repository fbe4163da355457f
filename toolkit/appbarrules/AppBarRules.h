#pragma once

#include <optional>

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// The rules of a bar docked to a screen edge (TAppBar, AppBar.h) that need no window: the edges and
// flags, the stored settings record, the docked rectangle, the edge a drag points at, auto-hide
// placement, the slide's frames, the hit-test and sizing rules and the end of a move. Rectangles
// are in logical pixels of the screen's coordinate system.

// A bar's place: a screen edge (0 to 3), none, or floating.
enum TAppBarEdge : quint8 {
    abeLeft = 0,
    abeTop = 1,
    abeRight = 2,
    abeBottom = 3,
    abeUnknown = 4,
    abeFloat = 5,
};

// Where the user may put the bar.
enum TAppBarFlag : quint8 {
    abfAllowLeft = 1,
    abfAllowTop = 2,
    abfAllowRight = 4,
    abfAllowBottom = 8,
    abfAllowFloat = 16,
};
using TAppBarFlags = quint8;
constexpr TAppBarFlags kAllAppBarFlags
    = abfAllowLeft | abfAllowTop | abfAllowRight | abfAllowBottom | abfAllowFloat;

enum TAppBarTaskEntry : quint8 {
    abtShow = 0,
    abtHide = 1,
    abtFloatDependent = 2,
};

// The bar's settings, stored as one 84-byte little-endian record (SaveBarSettings):
// offset 0 record size (84), 4 Edge, 5 Flags, 6 AutoHide, 7 AlwaysOnTop, 8 SlideEffect, 9-11 padding,
// 12 SlideTime, 16 HorzSizeInc, 20 VertSizeInc, 24 VertDockSize, 28 HorzDockSize, 32 FloatLeft,
// 36 FloatTop, 40 FloatRight, 44 FloatBottom, 48 MinWidth, 52 MinHeight, 56 MaxWidth, 60 MaxHeight,
// 64 MinVertDockSize, 68 MinHorzDockSize, 72 MaxVertDockSize, 76 MaxHorzDockSize, 80 TaskEntry,
// 81-83 padding; every number a 32-bit signed integer.
struct TAppBarSettings {
    static constexpr int kRecordSize = 84;

    TAppBarEdge Edge = abeFloat;
    TAppBarFlags Flags = kAllAppBarFlags;
    bool AutoHide = false;
    bool AlwaysOnTop = true;
    bool SlideEffect = true;
    qint32 SlideTime = 400; // ms
    qint32 HorzSizeInc = 1;
    qint32 VertSizeInc = 1;
    qint32 VertDockSize = 32; // width when docked left or right
    qint32 HorzDockSize = 32; // height when docked top or bottom
    qint32 FloatLeft = 0;
    qint32 FloatTop = 0;
    qint32 FloatRight = 0;
    qint32 FloatBottom = 0;
    qint32 MinWidth = 0;
    qint32 MinHeight = 0;
    qint32 MaxWidth = 0;
    qint32 MaxHeight = 0;
    qint32 MinVertDockSize = 0;
    qint32 MinHorzDockSize = 0;
    qint32 MaxVertDockSize = 0;
    qint32 MaxHorzDockSize = 0;
    TAppBarTaskEntry TaskEntry = abtFloatDependent;

    // The defaults on a screen of this size: MaxWidth and MaxHeight the screen's, the largest
    // docked sizes half of it.
    static TAppBarSettings defaults(QSize screen);

    // The floating rectangle (FloatLeft, FloatTop, FloatRight, FloatBottom, the right and bottom
    // exclusive as stored).
    QRect floatRect() const;
    void setFloatRect(const QRect& rect);

    QByteArray toBytes() const;
    // Only a record of exactly 84 bytes whose edge, flags and task entry are in range is read.
    static std::optional<TAppBarSettings> fromBytes(const QByteArray& bytes);

    friend bool operator==(const TAppBarSettings&, const TAppBarSettings&) = default;
};

// The system's metrics the rules use. Full-window dragging has no setting on Linux and is on; tests
// switch it off to check that no slide runs then.
struct AppBarMetrics {
    int cxBorder = 1;
    int cyBorder = 1;
    int cxDoubleClick = 4;
    int cyDoubleClick = 4;
    int cxVScroll = 16;
    int cyHScroll = 16;
    bool dragFullWindows = true;
};

namespace AppBarRules {

inline bool isScreenEdge(TAppBarEdge edge)
{
    return edge <= abeBottom;
}
inline bool isHorizontal(TAppBarEdge edge) // a top or bottom bar
{
    return edge == abeTop || edge == abeBottom;
}
// The flag that allows an edge (0 for abeUnknown).
TAppBarFlag flagOf(TAppBarEdge edge);

// The edge a point asks for while the bar is dragged: floating when floating is allowed and the
// point lies inside the work area shrunk by a scroll bar's size on every side, or when no screen
// edge is allowed; else the screen edge on the side of the centre the point is furthest toward
// (top or bottom when screen height x |dx| < screen width x |dy|). An edge that is not allowed
// gives floating when that is allowed, else the current edge.
TAppBarEdge EdgeFromPoint(QPoint point, TAppBarFlags flags, TAppBarEdge current, const QRect& screen,
    const QRect& workArea, const AppBarMetrics& metrics);
// The proposal of one move step: floating while Ctrl is held and floating is allowed, else
// EdgeFromPoint.
TAppBarEdge ProposedEdge(QPoint point, bool ctrl, TAppBarFlags flags, TAppBarEdge current,
    const QRect& screen, const QRect& workArea, const AppBarMetrics& metrics);

// The docked rectangle of an edge inside area (the work area the other bars leave, or the whole
// screen for an auto-hidden bar): the edge's side of area, VertDockSize wide (left, right) or
// HorzDockSize high (top, bottom). Empty for floating and abeUnknown.
QRect DockedRect(TAppBarEdge edge, const QRect& area, int vertDockSize, int horzDockSize);

// The work area the other bars leave, from the screen's available geometry, which holds this bar's
// own reservation too: the reservation is added back on the bar's own edge, so a bar that asks
// twice gets the same rectangle.
QRect WorkAreaWithoutOwn(
    const QRect& available, const QRect& screen, TAppBarEdge ownEdge, const QRect& ownStrip);

// Where an auto-hidden bar of an edge goes, keeping its size: shown, against the edge; hidden, all
// but a strip of two borders off the screen.
QRect AutoHidePlacement(
    TAppBarEdge edge, const QRect& rect, const QRect& screen, bool show, const AppBarMetrics& metrics);
// The auto-hide timer hides the bar when the cursor is outside its rectangle grown by twice the
// double-click box on each side.
bool CursorFarFromBar(QPoint cursor, const QRect& bar, const AppBarMetrics& metrics);

// One frame of a slide from `from` to `to` after elapsed of slideTime ms: each of left, top, width
// and height is from - elapsed x (from - to) / slideTime (integer arithmetic). A slideTime of 0
// or less gives `to`.
QRect SlideFrame(const QRect& from, const QRect& to, int elapsed, int slideTime);
// Where a slide ends: left and width the target's; the height DockedHeight with FixedSize, else the
// target's; the top screen height - height - BottomCoOrds with DockLow, else the target's.
QRect SlideEnd(
    const QRect& target, bool fixedSize, int dockedHeight, bool dockLow, int bottomCoOrds, int screenHeight);
// Whether a move to target slides: slide effect on, full-window dragging on, a slide time, and a
// target that differs from where the window is.
bool Slides(
    bool slideEffect, int slideTime, const AppBarMetrics& metrics, const QRect& current, const QRect& target);

// What a point of the window is, as the window manager's hit-test names it.
enum class HitArea {
    Client,
    Caption,
    Border,
    Left,
    Right,
    Top,
    TopLeft,
    TopRight,
    Bottom,
    BottomLeft,
    BottomRight,
};
// The hit-test of the bar: a point where a child lies is the child's (Client), whatever area of the
// bar it is in; a press in the client area drags the bar (Caption); floating, the sides whose
// increment is 0 do not size; docked, only the inner side sizes (when the increment across the bar
// is not 0, and the point lies on the inner side of the client area) and every other sizing area is
// a border.
HitArea RemapHitTest(HitArea hit, bool primaryDown, bool overChild, TAppBarEdge edge, int horzSizeInc,
    int vertSizeInc, QPoint point, const QRect& client);
// Sizing areas only: Left .. BottomRight.
bool IsSizing(HitArea hit);

// A size being dragged (side `side`): the width and height snap to minimum + a whole number of
// increments (rounded to the nearest), and the dragged side moves to fit.
QRect SizingRect(HitArea side, const QRect& rect, QSize minimum, int horzSizeInc, int vertSizeInc);
// The smallest and largest sizes: floating, the Min/Max width and height; docked, the docked
// minimums and the screen, with the largest width MaxVertDockSize unless the bar is on the top or
// bottom edge and the largest height MaxHorzDockSize unless it is on the left or right edge.
struct SizeLimits {
    QSize minimum;
    QSize maximum;
};
SizeLimits Limits(TAppBarEdge edge, const TAppBarSettings& settings, QSize screen);

// Where a bar that turns floating during a drag goes: the floating size, its top edge at the
// cursor and centred on it.
QRect FloatRectAtCursor(QPoint cursor, QSize floatSize);
// The end of a move (proposal taken): a bar that stays on its edge keeps its new thickness as its
// docked size; a bar that ends floating stores its floating rectangle (the window's, or for a bar
// that was docked the window's size at its top-left unless that size reaches the work area's width
// or height, when the stored floating size is kept).
void ApplyMoveEnd(TAppBarSettings& settings, TAppBarEdge proposal, TAppBarEdge startEdge, const QRect& window,
    const QRect& workArea);

} // namespace AppBarRules
