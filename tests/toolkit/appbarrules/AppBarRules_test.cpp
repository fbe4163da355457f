// The app-bar's rules without a window: the edge a drag points at, the docked rectangle, the work
// area with the bar's own strip added back, auto-hide placement and the timer's distance, the slide's
// frames and end, the hit-test and sizing rules, the size limits, the end of a move and the 84-byte
// settings record.
#include "toolkit/appbarrules/AppBarRules.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace AppBarRules;

namespace {

// Shared by every test below, so each worked number can be read against a 1280 by 1024 screen
// whose work area stops at row 994.
const QRect kScreen(0, 0, 1280, 1024);
// A bar of 30 pixels reserved at the bottom.
const QRect kWork(0, 0, 1280, 994);
// Default-constructed metrics; the expected values in the tests that pass kMetrics follow from its
// defaults, so changing a default in AppBarMetrics changes those numbers too.
const AppBarMetrics kMetrics;

} // namespace

TEST(AppBarRules, EdgeFromAPoint)
{
    const TAppBarFlags topBottom = abfAllowTop | abfAllowBottom;
    const TAppBarFlags edgesOnly = abfAllowLeft | abfAllowTop | abfAllowRight | abfAllowBottom;
    struct Case {
        const char* name;
        QPoint point;
        bool ctrl;
        TAppBarFlags flags;
        TAppBarEdge current;
        TAppBarEdge expected;
    };
    // Each case gives the drag point, whether Ctrl is held, the allowed edges, the current edge
    // and the edge expected; x = 15 and x = 17 sit either side of the distance from the left at
    // which a point takes that edge, and the current edge is what a point keeps when its own edge
    // and floating are both not allowed.
    const Case cases[] = {
        { "the middle floats", { 640, 500 }, false, kAllAppBarFlags, abeTop, abeFloat },
        { "inside the work area, past a scroll bar's width", { 17, 500 }, false, kAllAppBarFlags, abeTop,
            abeFloat },
        { "within a scroll bar's width of the left", { 15, 500 }, false, kAllAppBarFlags, abeTop, abeLeft },
        { "near the top", { 640, 5 }, false, kAllAppBarFlags, abeFloat, abeTop },
        { "below the work area", { 640, 1000 }, false, kAllAppBarFlags, abeFloat, abeBottom },
        { "near the right", { 1270, 400 }, false, kAllAppBarFlags, abeFloat, abeRight },
        { "a corner leans to the longer side", { 10, 1020 }, false, kAllAppBarFlags, abeFloat, abeBottom },
        { "top and bottom only: the middle is the top half", { 640, 500 }, false, topBottom, abeBottom,
            abeTop },
        { "top and bottom only: toward the left keeps the edge", { 3, 500 }, false, topBottom, abeBottom,
            abeBottom },
        { "edges only: the middle takes the nearest side", { 700, 512 }, false, edgesOnly, abeTop, abeRight },
        { "left not allowed, floating is", { 3, 500 }, false, abfAllowTop | abfAllowFloat, abeTop, abeFloat },
        { "no edge allowed: floating", { 640, 2 }, false, abfAllowFloat, abeFloat, abeFloat },
        { "Ctrl floats where floating is allowed", { 640, 2 }, true, kAllAppBarFlags, abeTop, abeFloat },
        { "Ctrl does nothing without floating", { 640, 2 }, true, topBottom, abeBottom, abeTop },
    };
    // SCOPED_TRACE tags any failure with the case's name, so one loop reports each row of the
    // table on its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProposedEdge(c.point, c.ctrl, c.flags, c.current, kScreen, kWork, kMetrics), c.expected);
    }
}

TEST(AppBarRules, TheDockedRectangleIsItsEdgeOfTheArea)
{
    // The area starts at row 32 as if another bar held the top 32 rows; traced: the bottom bar's
    // top is 32 + 962 − 26 = 968 and the right bar's left is 1280 − 40 = 1240, so top and bottom
    // take the height argument and left and right take the width.
    const QRect area(0, 32, 1280, 962);
    EXPECT_EQ(DockedRect(abeTop, area, 40, 26), QRect(0, 32, 1280, 26));
    EXPECT_EQ(DockedRect(abeBottom, area, 40, 26), QRect(0, 968, 1280, 26));
    EXPECT_EQ(DockedRect(abeLeft, area, 40, 26), QRect(0, 32, 40, 962));
    EXPECT_EQ(DockedRect(abeRight, area, 40, 26), QRect(1240, 32, 40, 962));
    // Floating and unknown edges have no docked rectangle, so both give an empty one.
    EXPECT_TRUE(DockedRect(abeFloat, area, 40, 26).isEmpty());
    EXPECT_TRUE(DockedRect(abeUnknown, area, 40, 26).isEmpty());
}

// The available area holds the bar's own strip: added back, docking again never moves the bar.
TEST(AppBarRules, TheWorkAreaGetsTheBarsOwnStripBack)
{
    struct Case {
        const char* name;
        QRect available;
        TAppBarEdge edge;
        QRect strip;
        QRect expected;
    };
    // In the second case the strip at 32 of height 26 meets the available top at 58, so the area
    // grows back up to 32 and keeps its bottom at 1024, height 992; in the third the available top
    // of 60 lies below the strip's end at 26, so the area stays as given.
    const Case cases[] = {
        { "ours at the top", { 0, 26, 1280, 998 }, abeTop, { 0, 0, 1280, 26 }, kScreen },
        { "ours below another top bar", { 0, 58, 1280, 966 }, abeTop, { 0, 32, 1280, 26 },
            { 0, 32, 1280, 992 } },
        { "a deeper bar than ours binds", { 0, 60, 1280, 964 }, abeTop, { 0, 0, 1280, 26 },
            { 0, 60, 1280, 964 } },
        { "ours at the bottom", { 0, 0, 1280, 998 }, abeBottom, { 0, 998, 1280, 26 }, kScreen },
        { "ours at the left", { 40, 0, 1240, 1024 }, abeLeft, { 0, 0, 40, 1024 }, kScreen },
        { "ours at the right", { 0, 0, 1240, 1024 }, abeRight, { 1240, 0, 40, 1024 }, kScreen },
        { "nothing reserved", { 0, 26, 1280, 998 }, abeTop, {}, { 0, 26, 1280, 998 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect area = WorkAreaWithoutOwn(c.available, kScreen, c.edge, c.strip);
        EXPECT_EQ(area, c.expected);
        // The docked rectangle from it is the strip the bar already has.
        if (!c.strip.isEmpty() && c.expected != c.available) {
            EXPECT_EQ(DockedRect(c.edge, area, c.strip.width(), c.strip.height()), c.strip);
        }
    }
}

TEST(AppBarRules, AutoHidePlacementAndTheTimersDistance)
{
    const QRect top(0, 0, 1280, 26);
    // A hidden bar keeps 2 pixels on screen: the top bar of 26 moves to −24, the bottom one from
    // 998 to 1022, the left one of 40 to −38 and the right one to 1278; with the fourth argument
    // set it goes back to its docked place.
    EXPECT_EQ(AutoHidePlacement(abeTop, top, kScreen, false, kMetrics), QRect(0, -24, 1280, 26));
    EXPECT_EQ(AutoHidePlacement(abeTop, QRect(0, -24, 1280, 26), kScreen, true, kMetrics), top);
    EXPECT_EQ(AutoHidePlacement(abeBottom, QRect(0, 998, 1280, 26), kScreen, false, kMetrics),
        QRect(0, 1022, 1280, 26));
    EXPECT_EQ(AutoHidePlacement(abeBottom, QRect(0, 1022, 1280, 26), kScreen, true, kMetrics),
        QRect(0, 998, 1280, 26));
    EXPECT_EQ(
        AutoHidePlacement(abeLeft, QRect(0, 0, 40, 1024), kScreen, false, kMetrics), QRect(-38, 0, 40, 1024));
    EXPECT_EQ(AutoHidePlacement(abeRight, QRect(1240, 0, 40, 1024), kScreen, false, kMetrics),
        QRect(1278, 0, 40, 1024));
    EXPECT_EQ(AutoHidePlacement(abeRight, QRect(1278, 0, 40, 1024), kScreen, true, kMetrics),
        QRect(1240, 0, 40, 1024));
    // A floating bar is never hidden against an edge, so it stays where it is.
    EXPECT_EQ(AutoHidePlacement(abeFloat, top, kScreen, false, kMetrics), top);
    // Twice the double-click box (4) around the bar keeps it in.
    EXPECT_FALSE(CursorFarFromBar(QPoint(100, 33), top, kMetrics));
    // The top bar's last row is 25, so 25 + 8 = 33 is still near and 34 is far; on the left −8 is
    // near and −9 far.
    EXPECT_TRUE(CursorFarFromBar(QPoint(100, 34), top, kMetrics));
    EXPECT_FALSE(CursorFarFromBar(QPoint(-8, 0), top, kMetrics));
    EXPECT_TRUE(CursorFarFromBar(QPoint(-9, 0), top, kMetrics));
}

TEST(AppBarRules, SlideFramesAndEnd)
{
    // The slide from the hidden top bar at −24 to its shown place at 0.
    const QRect from(0, -24, 1280, 26);
    const QRect to(0, 0, 1280, 26);
    EXPECT_EQ(SlideFrame(from, to, 0, 200), from);
    // Frames are linear in the elapsed time: at 50 of 200 the top moves a quarter of 24, that is
    // 6, to −18; at 100, half, to −12.
    EXPECT_EQ(SlideFrame(from, to, 50, 200), QRect(0, -18, 1280, 26));
    EXPECT_EQ(SlideFrame(from, to, 100, 200), QRect(0, -12, 1280, 26));
    EXPECT_EQ(SlideFrame(from, to, 199, 200), QRect(0, -1, 1280, 26)); // -24 + 199*24/200, truncated
    EXPECT_EQ(SlideFrame(from, to, 200, 200), to);
    // Every side and the size move together.
    EXPECT_EQ(SlideFrame(QRect(100, 100, 300, 40), QRect(0, 0, 1280, 26), 100, 200), QRect(50, 50, 790, 33));
    // A slide time of 0 would divide by zero: no slide, the target at once.
    EXPECT_EQ(SlideFrame(from, to, 0, 0), to);
    // Slides needs all of: the first flag set, a nonzero time, full-window dragging in the metrics
    // and two different rectangles; each false case drops one of them.
    EXPECT_FALSE(Slides(true, 0, kMetrics, from, to));
    EXPECT_TRUE(Slides(true, 200, kMetrics, from, to));
    EXPECT_FALSE(Slides(false, 200, kMetrics, from, to));
    EXPECT_FALSE(Slides(true, 200, kMetrics, to, to));
    AppBarMetrics noDrag;
    noDrag.dragFullWindows = false;
    EXPECT_FALSE(Slides(true, 200, noDrag, from, to));

    // With the second flag clear the rectangle is unchanged; set, the height becomes 20, and with
    // the fourth set as well the bar is placed at 1024 − 4 − 20 = 1000 instead of keeping its top.
    EXPECT_EQ(SlideEnd(QRect(0, 998, 1280, 26), false, 0, false, 0, 1024), QRect(0, 998, 1280, 26));
    EXPECT_EQ(SlideEnd(QRect(0, 998, 1280, 26), true, 20, false, 0, 1024), QRect(0, 998, 1280, 20));
    EXPECT_EQ(SlideEnd(QRect(0, 0, 1280, 26), true, 20, true, 4, 1024), QRect(0, 1000, 1280, 20));
}

TEST(AppBarRules, HitTestRemapping)
{
    using H = HitArea;
    const QRect client(0, 0, 1280, 22); // the bar's client area; the inner strip lies below it
    const QPoint below(100, 24);
    const QPoint inside(100, 10);
    struct Case {
        const char* name;
        H hit;
        bool down;
        bool child;
        TAppBarEdge edge;
        int horz;
        int vert;
        QPoint point;
        H expected;
    };
    // Each case gives the raw hit area, whether the button is down, whether the point is over a
    // child, the edge, the horizontal and vertical increments, the point and the result: a docked
    // bar sizes only on the side facing the screen's inside, every other border becomes Border,
    // and an increment of 0 turns the sizing it governs into Border.
    const Case cases[] = {
        { "the client area drags", H::Client, true, false, abeTop, 1, 1, inside, H::Caption },
        { "a child does not", H::Client, true, true, abeTop, 1, 1, inside, H::Client },
        { "without the button: client", H::Client, false, false, abeTop, 1, 1, inside, H::Client },
        { "top bar, VertSizeInc 0: no sizing", H::Bottom, false, false, abeTop, 1, 0, below, H::Border },
        { "top bar, VertSizeInc 1: the bottom sizes", H::Bottom, false, false, abeTop, 1, 1, below,
            H::Bottom },
        // A child reaching into the inner strip keeps its place: the press is not the bar's edge.
        { "top bar: a child over the inner strip", H::Bottom, true, true, abeTop, 1, 1, below, H::Client },
        { "bottom bar: a child over the inner strip", H::Top, true, true, abeBottom, 1, 1, QPoint(10, -1),
            H::Client },
        { "floating: a child over a corner", H::TopLeft, false, true, abeFloat, 1, 1, inside, H::Client },
        { "top bar: a corner below sizes the bottom", H::BottomLeft, false, false, abeTop, 1, 1, below,
            H::Bottom },
        { "top bar: the top side never", H::Top, false, false, abeTop, 1, 1, QPoint(100, -1), H::Border },
        { "top bar: the left side never", H::Left, false, false, abeTop, 1, 1, QPoint(-1, 10), H::Border },
        { "left bar: the right sizes", H::Right, false, false, abeLeft, 1, 0, QPoint(1281, 10), H::Right },
        { "left bar, HorzSizeInc 0", H::Right, false, false, abeLeft, 0, 1, QPoint(1281, 10), H::Border },
        { "right bar: the left sizes", H::Left, false, false, abeRight, 1, 1, QPoint(-1, 10), H::Left },
        { "bottom bar: the top sizes", H::Top, false, false, abeBottom, 1, 1, QPoint(10, -1), H::Top },
        { "floating, HorzSizeInc 0: sides", H::Left, false, false, abeFloat, 0, 1, inside, H::Border },
        { "floating, VertSizeInc 0: top", H::Top, false, false, abeFloat, 1, 0, inside, H::Border },
        { "floating, both 0: corner", H::TopLeft, false, false, abeFloat, 0, 0, inside, H::Border },
        { "floating, HorzSizeInc 0: corner sizes vertically", H::TopLeft, false, false, abeFloat, 0, 1,
            inside, H::Top },
        { "floating, VertSizeInc 0: corner sizes horizontally", H::BottomRight, false, false, abeFloat, 1, 0,
            inside, H::Right },
        { "floating, both set: corner", H::TopLeft, false, false, abeFloat, 1, 1, inside, H::TopLeft },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client rectangle is the last argument in every case, so only the point and the flags
        // vary from row to row.
        EXPECT_EQ(RemapHitTest(c.hit, c.down, c.child, c.edge, c.horz, c.vert, c.point, client), c.expected);
    }
}

TEST(AppBarRules, SizingSnapsToIncrementsAndLimitsFollowThePlace)
{
    using H = HitArea;
    // Height 37 from a minimum of 0 in steps of 10: 40, the dragged side moves.
    EXPECT_EQ(SizingRect(H::Bottom, QRect(0, 0, 1280, 37), QSize(0, 0), 1, 10), QRect(0, 0, 1280, 40));
    // Dragging the top keeps the bottom at 137: the height of 37 becomes 40, so the top moves from
    // 100 to 97.
    EXPECT_EQ(SizingRect(H::Top, QRect(0, 100, 200, 37), QSize(0, 0), 1, 10), QRect(0, 97, 200, 40));
    // 34 becomes 30: the size goes to the nearest step above the minimum, not always up.
    EXPECT_EQ(SizingRect(H::Bottom, QRect(0, 0, 1280, 34), QSize(0, 0), 1, 10), QRect(0, 0, 1280, 30));
    // Width 45 from a minimum of 20 in steps of 8: 44.
    EXPECT_EQ(SizingRect(H::Left, QRect(100, 0, 45, 30), QSize(20, 0), 8, 1), QRect(101, 0, 44, 30));
    // A corner snaps both sizes at once: 45 to 44 with steps of 8 above 20, and 37 to 40 with
    // steps of 10.
    EXPECT_EQ(SizingRect(H::BottomRight, QRect(0, 0, 45, 37), QSize(20, 0), 8, 10), QRect(0, 0, 44, 40));
    // An increment of 0 leaves that size alone.
    EXPECT_EQ(SizingRect(H::Right, QRect(0, 0, 45, 37), QSize(20, 0), 0, 0), QRect(0, 0, 45, 37));

    TAppBarSettings s = TAppBarSettings::defaults(QSize(1280, 1024));
    s.MinWidth = 50;
    s.MinHeight = 20;
    s.MinVertDockSize = 10;
    s.MinHorzDockSize = 12;
    const QSize screen(1280, 1024);
    // Floating takes MinWidth and MinHeight as its minimum and the whole screen as its maximum.
    const SizeLimits floating = Limits(abeFloat, s, screen);
    EXPECT_EQ(floating.minimum, QSize(50, 20));
    EXPECT_EQ(floating.maximum, QSize(1280, 1024));
    // A docked bar's minimum is (MinVertDockSize, MinHorzDockSize), and its thickness may reach
    // half the screen: 512 of 1024 for a top bar, 640 of 1280 for a left one.
    const SizeLimits top = Limits(abeTop, s, screen);
    EXPECT_EQ(top.minimum, QSize(10, 12));
    EXPECT_EQ(top.maximum, QSize(1280, 512));
    const SizeLimits left = Limits(abeLeft, s, screen);
    EXPECT_EQ(left.maximum, QSize(640, 1024));
}

TEST(AppBarRules, TheEndOfAMove)
{
    // Each case starts from a copy of base, whose floating rectangle is set so that a case that
    // must leave it alone can be seen to.
    const TAppBarSettings base = [] {
        TAppBarSettings s = TAppBarSettings::defaults(QSize(1280, 1024));
        s.setFloatRect(QRect(100, 100, 300, 40));
        return s;
    }();
    // Staying on the edge keeps the new thickness.
    TAppBarSettings s = base;
    // The third argument is the edge the move ended on and the fourth the one it started on; the
    // top bar's new height of 44 is stored as HorzDockSize.
    ApplyMoveEnd(s, abeTop, abeTop, QRect(0, 0, 1280, 44), kWork);
    EXPECT_EQ(s.HorzDockSize, 44);
    EXPECT_EQ(s.floatRect(), base.floatRect());
    s = base;
    ApplyMoveEnd(s, abeRight, abeRight, QRect(1220, 0, 60, 1024), kWork);
    // A right bar's new width of 60 goes to VertDockSize instead.
    EXPECT_EQ(s.VertDockSize, 60);
    // A move to another edge changes nothing stored.
    s = base;
    ApplyMoveEnd(s, abeBottom, abeTop, QRect(0, 0, 1280, 44), kWork);
    EXPECT_EQ(s, base);
    // Floating to floating: the window's rectangle.
    s = base;
    ApplyMoveEnd(s, abeFloat, abeFloat, QRect(300, 200, 320, 50), kWork);
    EXPECT_EQ(s.floatRect(), QRect(300, 200, 320, 50));
    // Docked to floating: the window's size at its place...
    s = base;
    ApplyMoveEnd(s, abeFloat, abeTop, QRect(500, 10, 280, 30), kWork);
    EXPECT_EQ(s.floatRect(), QRect(500, 10, 280, 30));
    // ...unless it is as wide as the work area: the stored floating size stays.
    s = base;
    // The rectangle's width of 1280 equals kWork's, so only its top-left corner (0, 10) is taken
    // and the stored 300 by 40 stays.
    ApplyMoveEnd(s, abeFloat, abeTop, QRect(0, 10, 1280, 30), kWork);
    EXPECT_EQ(s.floatRect(), QRect(0, 10, 300, 40));
    // A floating bar that comes off an edge at the cursor: top at the cursor, centred on it.
    EXPECT_EQ(FloatRectAtCursor(QPoint(640, 300), QSize(300, 40)), QRect(490, 300, 300, 40));
}

TEST(AppBarRules, TheSettingsRecordIs84BytesLittleEndian)
{
    const TAppBarSettings defaults = TAppBarSettings::defaults(QSize(1280, 1024));
    // Zero-filled, so every field the defaults leave at zero is checked as zero too; put writes a
    // 32-bit little-endian integer at the given offset.
    QByteArray expected(84, '\0');
    const auto put
        = [&](int offset, qint32 value) { qToLittleEndian<qint32>(value, expected.data() + offset); };
    // The record starts with its own size, 84.
    put(0, 84);
    expected[4] = char(abeFloat);
    expected[5] = char(31);
    expected[6] = 0;
    expected[7] = 1;
    expected[8] = 1;
    put(12, 400);
    put(16, 1);
    put(20, 1);
    put(24, 32);
    put(28, 32);
    // The defaults come from the screen size given: 1280 and 1024 at offsets 56 and 60, and their
    // halves, 640 and 512, at 72 and 76.
    put(56, 1280);
    put(60, 1024);
    put(72, 640);
    put(76, 512);
    expected[80] = char(abtFloatDependent);
    EXPECT_EQ(defaults.toBytes(), expected);

    TAppBarSettings s = defaults;
    s.Edge = abeBottom;
    s.Flags = abfAllowTop | abfAllowBottom;
    s.AutoHide = true;
    s.AlwaysOnTop = false;
    s.SlideTime = 200;
    s.HorzDockSize = 26;
    s.setFloatRect(QRect(-100, 20, 300, 40));
    s.MinWidth = 7;
    s.TaskEntry = abtHide;
    const QByteArray bytes = s.toBytes();
    ASSERT_EQ(bytes.size(), 84);
    // The floating left of −100 lies at offset 32 and the slide time at offset 40; reading them
    // back checks both the signed encoding and the offsets.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 32), -100);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 40), 200);
    // A record written by toBytes must read back into a value equal to the one written, field for
    // field.
    const std::optional<TAppBarSettings> back = TAppBarSettings::fromBytes(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);

    // Any other size is refused, and so is a byte out of its range.
    for (int size : { 0, 36, 83, 85, 168 }) {
        // Sizes both just below and above 84, and twice 84, are all refused; only exactly 84 bytes
        // are read.
        SCOPED_TRACE(size);
        EXPECT_FALSE(TAppBarSettings::fromBytes(QByteArray(size, '\0')).has_value());
    }
    // Offsets 4 and 80 are the bytes that hold abeFloat and abtFloatDependent in the defaults, and
    // 5 the one that holds 31; each gets a value fromBytes must refuse.
    for (const auto& [offset, value] : { std::pair { 4, 6 }, std::pair { 5, 32 }, std::pair { 80, 3 } }) {
        QByteArray bad = bytes;
        bad[offset] = char(value);
        EXPECT_FALSE(TAppBarSettings::fromBytes(bad).has_value()) << offset;
    }
}
