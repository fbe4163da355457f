// The drag decisions of a tool window as tables: the rounding of the grab scaling, the 32/20 reach
// of a dock, Ctrl, the veto, the dock modes, the cursor and the floating outline.
#include "toolkit/tbarrange/TBDragController.h"

#include <gtest/gtest.h>

#include "tests/support/CaseNames.h"

namespace {

// One MulDiv row: the operands a, b and c, and the result expected for a times b divided by c.
struct MulDivCase {
    // The expected value is the quotient rounded half away from zero, or -1 when c is 0 or the
    // quotient does not fit in an int.
    int a, b, c, expected;
};

class MulDivTable : public testing::TestWithParam<MulDivCase> { };

TEST_P(MulDivTable, RoundsHalfAwayFromZeroAndGivesMinusOneOnZeroDivisor)
{
    const MulDivCase& c = GetParam();
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << '*' << c.b << '/' << c.c;
}

// Worked rows: 32*50/99 is 16.16 and gives 16, 1*-3/2 is -1.5 and gives -2, and 5*1/-2 and
// -5*-1/-2 are both -2.5 and give -3. The last row forms a product of 6,000,000,000 before
// dividing and still returns 2000000000, while 2000000000*2/1 gives -1 because the quotient itself
// is too large. The divisors 99 and 25 are a 100 x 26 bar's width and height less one.
INSTANTIATE_TEST_SUITE_P(Cases, MulDivTable,
    testing::Values(MulDivCase { 32, 0, 99, 0 }, MulDivCase { 32, 99, 99, 32 }, MulDivCase { 32, 50, 99, 16 },
        MulDivCase { 1, 1, 2, 1 }, // 0.5 rounds up
        MulDivCase { -1, 1, 2, -1 }, // -0.5 rounds away from zero
        MulDivCase { 1, -3, 2, -2 }, MulDivCase { 5, 1, -2, -3 }, MulDivCase { -5, -1, -2, -3 },
        MulDivCase { 20, 10, 25, 8 }, MulDivCase { 32, 7, 0, -1 }, // a bar one pixel wide
        MulDivCase { 0, 0, 0, -1 }, MulDivCase { 2000000000, 2, 1, -1 }, // does not fit
        MulDivCase { 2000000000, 3, 3, 2000000000 }),
    [](const testing::TestParamInfo<MulDivCase>& info) {
        const MulDivCase& c = info.param;
        // Names are built from the three operands, so every row's triple must stay distinct for
        // gtest to accept the generated names.
        return numberName(c.a) + "_times_" + numberName(c.b) + "_by_" + numberName(c.c);
    }); // no 32-bit overflow on the way

// A horizontal bar 100 x 26 grabbed at grab, a top dock at (0,0) 400 x 30 and a bottom dock at
// (0,300) 400 x 30, the shapes of the bar on each 100 x 26.
TDragSetup twoDocks(QPoint grab, TToolWindowDockMode mode = TToolWindowDockMode::dmCanFloat)
{
    TDragSetup s;
    s.grab = grab;
    s.windowSize = QSize(100, 26);
    // A candidate holds the dock rectangle, its position (0 top and 1 bottom here, 2 for the
    // vertical dock used below), the bar's shape in that dock and a flag set only on the top dock;
    // the dmCannotFloatOrChangeDocks rows show the flagged dock as the only one the bar may still
    // move within.
    s.candidates = { { QRect(0, 0, 400, 30), 0, QSize(100, 26), true },
        { QRect(0, 300, 400, 30), 1, QSize(100, 26), false } };
    // Shape, frame and caption only come into play when no dock is reached; frame and caption set
    // how far above the work area the floating outline's top may go.
    s.floatingShape = QSize(120, 40);
    s.floatingFrame = 3;
    s.floatingCaption = 12;
    s.mode = mode;
    return s;
}

// One reach row: where the 100 x 26 bar is grabbed, a single dock with its position, and the
// cursor at which both reaches() and the chosen target are checked.
struct ReachCase {
    const char* name;
    QPoint grab;
    QRect dock;
    int position;
    QPoint cursor;
    bool reaches;
};

class ReachTable : public testing::TestWithParam<ReachCase> { };

TEST_P(ReachTable, ThirtyTwoByTwentyRule)
{
    const ReachCase& c = GetParam();
    DragController d;
    TDragSetup s = twoDocks(c.grab);
    // The two default docks are replaced by the row's dock alone, so the target index is 0 exactly
    // when that dock is reached and -1 otherwise.
    s.candidates = { { c.dock, c.position, QSize(100, 26), false } };
    // start evaluates the target at once, so target() can be read without any move.
    d.start(s, c.cursor, false);
    EXPECT_EQ(d.reaches(s.candidates[0], c.cursor), c.reaches) << c.name;
    EXPECT_EQ(d.target().dock, c.reaches ? 0 : -1) << c.name;
}

// The dock covers x 200..499 and y 100..129; each row probes one pixel on either side of a limit.
const QRect kDock(200, 100, 300, 30);

// With the grab at the bar's left end the cursor may sit up to 32 left of x 200 (168 reaches, 167
// does not); with the grab at the right end it may reach 499 + 32 = 531. A top grab allows 20
// above y 100 (80 reaches), and a bottom grab allows down to 129 + 20 = 149. A zero-height dock at
// position 0 reaches at its own y 50, one at position 1 at y 49, and the vertical dock needs the
// cursor's y inside 100..299.
INSTANTIATE_TEST_SUITE_P(Cases, ReachTable,
    testing::Values(ReachCase { "grab at left end, 32 left of the dock", QPoint(0, 13), kDock, 0,
                        QPoint(168, 110), true },
        ReachCase {
            "grab at left end, 33 left of the dock", QPoint(0, 13), kDock, 0, QPoint(167, 110), false },
        ReachCase { "grab at right end, 31 right of the dock's right edge", QPoint(99, 13), kDock, 0,
            QPoint(531, 110), true },
        ReachCase { "grab at right end, 32 right of the dock's right edge", QPoint(99, 13), kDock, 0,
            QPoint(532, 110), false },
        ReachCase { "grab at top, 20 above", QPoint(50, 0), kDock, 0, QPoint(300, 80), true },
        ReachCase { "grab at top, 21 above", QPoint(50, 0), kDock, 0, QPoint(300, 79), false },
        ReachCase { "grab at bottom, 19 below", QPoint(50, 25), kDock, 0, QPoint(300, 149), true },
        ReachCase { "grab at bottom, 20 below", QPoint(50, 25), kDock, 0, QPoint(300, 150), false },
        ReachCase { "empty top dock reaches one pixel below it", QPoint(50, 0), QRect(0, 50, 300, 0), 0,
            QPoint(100, 50), true },
        ReachCase { "empty bottom dock reaches one pixel above it", QPoint(50, 25), QRect(0, 50, 300, 0), 1,
            QPoint(100, 49), true },
        ReachCase { "vertical dock needs the cursor within its height", QPoint(50, 0), QRect(0, 100, 30, 200),
            2, QPoint(10, 99), false },
        ReachCase {
            "vertical dock, inside", QPoint(50, 0), QRect(0, 100, 30, 200), 2, QPoint(10, 100), true }),
    NamedCase());

TEST(DragController, ReferenceWidthZeroUsesMinusOne)
{
    // A bar one pixel wide: the scaling gives -1 and the test still works without dividing by 0.
    DragController d;
    TDragSetup s = twoDocks(QPoint(0, 0));
    // Width and height of 1 leave a zero divisor, so the scaling yields -1 on both axes, as in the
    // 32*7/0 row.
    s.windowSize = QSize(1, 1);
    d.start(s, QPoint(10, 10), false);
    EXPECT_EQ(d.target().dock, 0);
    // The -1 shows as a one-pixel shift: for cursor (10,10) the 100 x 26 shape is placed at
    // (11,11), not (10,10).
    EXPECT_EQ(d.place(QSize(100, 26), QPoint(10, 10)).topLeft(), QPoint(11, 11));
}

// One target row: drag mode, Ctrl state, per-candidate dock answers, cursor, and the expected
// target, outline emptiness and cursor shape.
struct TargetCase {
    const char* name;
    TToolWindowDockMode mode;
    bool ctrl;
    QList<bool> accept; // OnRequestDock answer per candidate
    QPoint cursor;
    int dock; // expected target
    // True where the drop is forbidden, which also leaves no outline to draw.
    bool emptyOutline;
    TDragCursor cursorShape;
};

class TargetTable : public testing::TestWithParam<TargetCase> { };

TEST_P(TargetTable, DockModesCtrlAndVeto)
{
    const TargetCase& c = GetParam();
    DragController d;
    // The extra candidate repeats the bottom dock's rectangle at index 2, so a veto of index 1 can
    // be seen passing on to the next candidate in list order.
    TDragSetup s = twoDocks(QPoint(50, 13), c.mode);
    // A third dock overlapping the bottom one, tried after it.
    s.candidates.append({ QRect(0, 300, 400, 30), 1, QSize(100, 26), false });
    // QList::value with a default of true approves every index the accept list does not cover, so
    // an empty list vetoes nothing.
    d.setRequestDock([&](int i) { return c.accept.value(i, true); });
    // Every point maps to the same 800 x 600 work area, so floating outlines are all computed
    // against one area.
    d.setWorkAreaAt([](QPoint) { return QRect(0, 0, 800, 600); });
    d.start(s, c.cursor, c.ctrl);
    EXPECT_EQ(d.target().dock, c.dock) << c.name;
    EXPECT_EQ(d.target().outline.isEmpty(), c.emptyOutline) << c.name;
    EXPECT_EQ(d.target().cursor, c.cursorShape) << c.name;
}

using M = TToolWindowDockMode;
// The bottom dock spans y 300..329 and is reached from (200,310); at (200,150) neither dock is
// reached. Under dmCanFloat, Ctrl, a veto on every reached candidate or distance from the docks
// all float with a normal cursor. Under dmCannotFloat the same situations give Forbidden and no
// outline, even with Ctrl over the top dock, yet reaching another dock still docks. Under
// dmCannotFloatOrChangeDocks only the flagged top dock is considered.
INSTANTIATE_TEST_SUITE_P(Cases, TargetTable,
    testing::Values(TargetCase { "bottom dock", M::dmCanFloat, false, {}, QPoint(200, 310), 1, false,
                        TDragCursor::Normal },
        TargetCase {
            "ctrl never docks", M::dmCanFloat, true, {}, QPoint(200, 310), -1, false, TDragCursor::Normal },
        TargetCase { "veto tries the next dock", M::dmCanFloat, false, { true, false, true },
            QPoint(200, 310), 2, false, TDragCursor::Normal },
        TargetCase { "every dock vetoed floats", M::dmCanFloat, false, { false, false, false },
            QPoint(200, 310), -1, false, TDragCursor::Normal },
        TargetCase { "away from docks floats", M::dmCanFloat, false, {}, QPoint(200, 150), -1, false,
            TDragCursor::Normal },
        TargetCase { "cannot float: forbidden, no outline", M::dmCannotFloat, false, {}, QPoint(200, 150), -1,
            true, TDragCursor::Forbidden },
        TargetCase { "cannot float with ctrl: forbidden", M::dmCannotFloat, true, {}, QPoint(200, 10), -1,
            true, TDragCursor::Forbidden },
        TargetCase { "cannot float, over another dock: docks", M::dmCannotFloat, false, {}, QPoint(200, 310),
            1, false, TDragCursor::Normal },
        TargetCase { "own dock only: the other dock is no candidate", M::dmCannotFloatOrChangeDocks, false,
            {}, QPoint(200, 310), -1, true, TDragCursor::Forbidden },
        TargetCase { "own dock only: moves within it", M::dmCannotFloatOrChangeDocks, false, {},
            QPoint(250, 10), 0, false, TDragCursor::Normal }),
    NamedCase());

TEST(DragController, EscapeOrSecondPressCancelsAndReleaseAccepts)
{
    // how runs 0..3 through escape, a second press, loss of capture and release; only the release
    // ends the drag as Accepted.
    for (int how = 0; how < 4; ++how) {
        DragController d;
        d.start(twoDocks(QPoint(50, 13)), QPoint(200, 310), false);
        ASSERT_TRUE(d.dragging());
        if (how == 0)
            d.escape();
        else if (how == 1)
            d.press();
        else if (how == 2)
            d.captureLost();
        else
            d.release();
        EXPECT_EQ(d.state(), how == 3 ? DragController::State::Accepted : DragController::State::Cancelled)
            << how;
        // shouldApply is true only for the accepted release here; the dmCannotFloat test below
        // shows that acceptance alone is not enough.
        EXPECT_EQ(d.shouldApply(), how == 3) << how;
        // Nothing changes after the end.
        d.release();
        d.move(QPoint(200, 10));
        // Index 1 is the bottom dock reached at start; in a live drag the move to (200,10) would
        // have reached the top dock instead.
        EXPECT_EQ(d.target().dock, 1);
    }
}

TEST(DragController, CannotFloatReleasedAwayFromDocksDoesNotMove)
{
    DragController d;
    d.start(twoDocks(QPoint(50, 13), M::dmCannotFloat), QPoint(200, 150), false);
    d.release();
    // The release is still Accepted although the target was Forbidden; shouldApply stays false, so
    // nothing is applied to the bar.
    EXPECT_EQ(d.state(), DragController::State::Accepted);
    EXPECT_FALSE(d.shouldApply());
}

TEST(DragController, CtrlChangeReevaluates)
{
    DragController d;
    d.setWorkAreaAt([](QPoint) { return QRect(0, 0, 800, 600); });
    d.start(twoDocks(QPoint(50, 13)), QPoint(200, 310), false);
    EXPECT_EQ(d.target().dock, 1);
    // setCtrl re-evaluates at the last cursor without a move: docking is suppressed and the ring
    // widens to 3 for the floating outline.
    d.setCtrl(true);
    EXPECT_EQ(d.target().dock, -1);
    EXPECT_EQ(d.target().ringWidth, 3);
    d.setCtrl(false);
    EXPECT_EQ(d.target().dock, 1);
    // Back over the bottom dock the ring is 1 wide again, the width used for a dock outline.
    EXPECT_EQ(d.target().ringWidth, 1);
    // (150,297) is the cursor (200,310) less the grab (50,13), with the bottom dock's 100 x 26
    // shape.
    EXPECT_EQ(d.target().outline, QRect(150, 297, 100, 26));
}

struct FloatCase {
    const char* name;
    QPoint cursor;
    QRect expected;
};

class FloatTable : public testing::TestWithParam<FloatCase> { };

// Floating shape 120 x 40 grabbed at its top-left, frame 3 and caption 12, work area (0,0) 800 x 600
// (inner area after the inset of 7: 7..793 x 7..593).
TEST_P(FloatTable, OutlineIsKeptReachable)
{
    const FloatCase& c = GetParam();
    DragController d;
    TDragSetup s = twoDocks(QPoint(0, 0));
    // With no candidates nothing can dock, so only the floating outline is produced.
    s.candidates.clear();
    d.start(s, c.cursor, false);
    // floatingOutline takes the work area as an argument, while target() asks the setWorkAreaAt
    // callback for the area at the cursor, as the second-screen check below relies on.
    EXPECT_EQ(d.floatingOutline(c.cursor, QRect(0, 0, 800, 600)), c.expected) << c.name;
}

// With the grab at (0,0) the outline's top-left follows the cursor: (900,700) is held at the inner
// area's far corner (793,593), that is 800 - 7 and 600 - 7. In the last row the top of 0 lies
// below the limit of 0 - (3 + 12) + 4 = -11, so it is kept.
INSTANTIATE_TEST_SUITE_P(Cases, FloatTable,
    testing::Values(FloatCase { "inside", QPoint(100, 100), QRect(100, 100, 120, 40) },
        FloatCase { "cursor clamped into the area", QPoint(900, 700), QRect(793, 593, 120, 40) },
        FloatCase { "left of the area: clamped to 0", QPoint(-50, 100), QRect(0, 100, 120, 40) },
        FloatCase {
            "top no higher than area top - frame - caption + 4", QPoint(100, 0), QRect(100, 0, 120, 40) }),
    NamedCase());

TEST(DragController, FloatingOutlineAboveTheAreaIsBroughtDown)
{
    // Grabbed at the bottom right, the shape would lie wholly left of and above the inner area.
    DragController d;
    TDragSetup s = twoDocks(QPoint(99, 25));
    s.candidates.clear();
    s.floatingShape = QSize(200, 100);
    d.start(s, QPoint(0, 0), false);
    const QRect r = d.floatingOutline(QPoint(0, 0), QRect(0, 0, 800, 600));
    // Placed at (-199,-99); moved so its exclusive right/bottom meet the inner area (7,7); then the top
    // is kept no higher than 0 - (3 + 12) + 4 = -11.
    EXPECT_EQ(r, QRect(-193, -11, 200, 100));
    // On a second screen to the right the work area comes from the cursor's monitor.
    d.setWorkAreaAt([](QPoint p) { return p.x() >= 800 ? QRect(800, 0, 600, 400) : QRect(0, 0, 800, 600); });
    // With the grab back at (0,0) the outline starts at the cursor, once the cursor is held inside
    // the second screen's inner area.
    s.grab = QPoint(0, 0);
    d.start(s, QPoint(1500, 500), false);
    // The second screen covers x 800..1399 and y 0..399; less the inset of 7 its inner far corner
    // is (1393,393), where the cursor (1500,500) is held.
    EXPECT_EQ(d.target().outline, QRect(1393, 393, 200, 100));
}

} // namespace

namespace {

// One visibility row: a name, the input flags and whether the floating bar should show.
struct VisibilityCase {
    const char* name;
    TFloatingVisibilityInput in;
    bool shows;
};

class VisibilityTable : public testing::TestWithParam<VisibilityCase> { };

TEST_P(VisibilityTable, FloatingBarShows)
{
    EXPECT_EQ(FloatingBarShouldShow(GetParam().in), GetParam().shows) << GetParam().name;
}

// vis sets six flags in the order of its parameters; barShowing and hiddenByDockChange keep their
// defaults, which the "all well" row shows to allow showing.
TFloatingVisibilityInput vis(
    bool onTop, bool formVisible, bool formMin, bool appMin, bool hideInactive, bool active)
{
    TFloatingVisibilityInput in;
    in.onTopOfAllForms = onTop;
    in.formVisible = formVisible;
    in.formMinimized = formMin;
    in.appMinimized = appMin;
    in.hideWhenInactive = hideInactive;
    in.appActive = active;
    return in;
}

// Unless onTopOfAllForms is set, the form must be visible and neither it nor the application may
// be minimised. hideWhenInactive hides the bar while the application is inactive, even on top of
// all forms. A bar not showing or hidden by a dock change does not show.
INSTANTIATE_TEST_SUITE_P(Cases, VisibilityTable,
    testing::Values(VisibilityCase { "all well", vis(false, true, false, false, true, true), true },
        VisibilityCase { "form hidden", vis(false, false, false, false, true, true), false },
        VisibilityCase { "form minimised", vis(false, true, true, false, true, true), false },
        VisibilityCase { "application minimised", vis(false, true, false, true, true, true), false },
        VisibilityCase { "inactive, hides", vis(false, true, false, false, true, false), false },
        VisibilityCase { "inactive, stays", vis(false, true, false, false, false, false), true },
        VisibilityCase {
            "on top of all: form hidden does not matter", vis(true, false, true, true, false, true), true },
        VisibilityCase {
            "on top of all: still hides when inactive", vis(true, true, false, false, true, false), false },
        VisibilityCase { "bar hidden",
            [] {
                // The lambda changes one field of an otherwise showing input, so the row isolates
                // barShowing; the next row does the same for hiddenByDockChange.
                auto in = vis(false, true, false, false, true, true);
                in.barShowing = false;
                return in;
            }(),
            false },
        VisibilityCase { "hidden by a dock change",
            [] {
                auto in = vis(false, true, false, false, true, true);
                in.hiddenByDockChange = true;
                return in;
            }(),
            false }),
    NamedCase());

struct HitCase {
    const char* name;
    bool eightWay;
    bool sizable;
    QPoint p;
    THitTest expected;
};

class HitTable : public testing::TestWithParam<HitCase> { };

// A window 100 x 60 with frame 4 and caption 12: the close button is (84,4) 12 x 12, the client
// (4,16) 92 x 40.
TEST_P(HitTable, FloatingHitTest)
{
    const HitCase& c = GetParam();
    TFloatingFrame f;
    f.size = QSize(100, 60);
    f.frame = 4;
    f.caption = 12;
    f.sizable = c.sizable;
    f.eightWay = c.eightWay;
    EXPECT_EQ(FloatingHitTest(f, c.p), c.expected) << c.name;
}

// The frame band is 4 wide: y 0..3 top, y 56..59 bottom, x 0..3 left, x 96..99 right. Along the
// top edge the first and last 16 pixels are corners ((15,2) TopLeft, (16,2) Top, (84,2) TopRight),
// and a left-edge point at y 10 is TopLeft as well. The caption answers Client, so it drags the
// window, and the close button covers x 84..95, y 4..15. Without eightWay, (2,2) is Top and (1,50)
// Left; a frame that is not sizable answers Client on its edges.
INSTANTIATE_TEST_SUITE_P(Cases, HitTable,
    testing::Values(HitCase { "client", true, true, QPoint(50, 30), THitTest::Client },
        HitCase { "caption drags", true, true, QPoint(20, 8), THitTest::Client },
        HitCase { "close button", true, true, QPoint(90, 10), THitTest::Close },
        HitCase { "top edge", true, true, QPoint(50, 0), THitTest::Top },
        HitCase { "top-left corner", true, true, QPoint(15, 2), THitTest::TopLeft },
        HitCase { "top-right corner", true, true, QPoint(84, 2), THitTest::TopRight },
        HitCase { "top edge just inside the corner span", true, true, QPoint(16, 2), THitTest::Top },
        HitCase { "bottom edge", true, true, QPoint(50, 57), THitTest::Bottom },
        HitCase { "bottom-right corner", true, true, QPoint(99, 59), THitTest::BottomRight },
        HitCase { "left edge", true, true, QPoint(1, 30), THitTest::Left },
        HitCase { "left edge near the top", true, true, QPoint(1, 10), THitTest::TopLeft },
        HitCase { "right edge", true, true, QPoint(96, 30), THitTest::Right },
        HitCase { "four-way: corner is the top edge", false, true, QPoint(2, 2), THitTest::Top },
        HitCase { "four-way: left edge near the bottom", false, true, QPoint(1, 50), THitTest::Left },
        HitCase { "bottom is tested before left", true, true, QPoint(1, 55), THitTest::BottomLeft },
        HitCase { "fixed frame: edges drag", true, false, QPoint(50, 0), THitTest::Client }),
    NamedCase());

} // namespace
