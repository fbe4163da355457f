// The toolbar's layout, wrapping, possible floating sizes and resize snapping as tables.
#include "toolkit/tbarrange/TBTlbrLayout.h"

#include <gtest/gtest.h>

#include "tests/support/CaseNames.h"

namespace {

// Default buttons are 23 x 22; the layout rows below are worked from that size.
TToolbarItem button(int w = 23, int h = 22)
{
    TToolbarItem item;
    item.size = QSize(w, h);
    return item;
}

// A separator has one thickness for horizontal and one for vertical use; its blank flag is copied
// into any wrap break made at it.
TToolbarItem sep(bool blank = false, int horz = 6, int vert = 6)
{
    TToolbarItem item;
    item.separator = true;
    item.blank = blank;
    item.sizeHorz = horz;
    item.sizeVert = vert;
    return item;
}

// The item is taken by value, so a hidden copy is returned and shared lists such as kThree stay
// unchanged.
TToolbarItem hidden(TToolbarItem item)
{
    item.shown = false;
    return item;
}

struct ToolbarLayoutCase {
    const char* name;
    QList<TToolbarItem> items;
    TDockType dock;
    int wrapWidth;
    QSize client;
    QList<QRect> bounds; // empty: not checked
    // Each break gives the y of the line started at a separator and that separator's blank flag.
    QList<TWrapBreak> breaks;
};

class LayoutTable : public testing::TestWithParam<ToolbarLayoutCase> { };

TEST_P(LayoutTable, ClientSizeBoundsAndBreaks)
{
    const ToolbarLayoutCase& c = GetParam();
    TToolbarLayoutInput input;
    input.items = c.items;
    input.dockType = c.dock;
    input.wrapWidth = c.wrapWidth;
    const TToolbarLayoutResult r = ArrangeToolbar(input);
    EXPECT_EQ(r.clientSize, c.client) << c.name;
    // Rows with an empty bounds list check only the client size and the breaks.
    if (!c.bounds.isEmpty()) {
        EXPECT_EQ(r.bounds, c.bounds) << c.name;
    }
    EXPECT_EQ(r.wrapBreaks, c.breaks) << c.name;
}

const auto F = TDockType::dtNotDocked;
const auto H = TDockType::dtHorizontal;
const auto V = TDockType::dtVertical;
// Three 23 x 22 buttons, shared by the layout, size-list and snapping tests.
const QList<TToolbarItem> kThree { button(), button(), button() };

// Floating layouts place content at (4,2) and add 8 to the width and 3 to the height: one line of
// three is 3*23 + 8 = 77 by 22 + 3 = 25. Two buttons need 46 + 8 = 54, which fits a wrap width of
// 60 but not 50, and a wrap width of 10 is raised to 23 + 8 = 31. Empty bars are 16 x 11 floating
// and 8 x 8 docked; hidden items get a null rect and take no space.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTable,
    testing::Values(ToolbarLayoutCase { "three floating, wrap 50: a line each", kThree, F, 50, QSize(31, 69),
                        { QRect(4, 2, 23, 22), QRect(4, 24, 23, 22), QRect(4, 46, 23, 22) }, {} },
        ToolbarLayoutCase { "three floating, wrap 60: two and one", kThree, F, 60, QSize(54, 47),
            { QRect(4, 2, 23, 22), QRect(27, 2, 23, 22), QRect(4, 24, 23, 22) }, {} },
        ToolbarLayoutCase { "three floating, no wrap", kThree, F, 0, QSize(77, 25), {}, {} },
        ToolbarLayoutCase { "wrap width raised to widest + 8", kThree, F, 10, QSize(31, 69), {}, {} },
        ToolbarLayoutCase { "no controls floating", {}, F, 0, QSize(16, 11), {}, {} },
        ToolbarLayoutCase { "no controls docked", {}, H, 0, QSize(8, 8), {}, {} },
        ToolbarLayoutCase {
            "only hidden controls docked", { hidden(button()) }, H, 0, QSize(8, 8), { QRect() }, {} },
        ToolbarLayoutCase { "shorter button centred 2 lower", { button(23, 22), button(23, 18) }, H, 0,
            QSize(46, 22), { QRect(0, 0, 23, 22), QRect(23, 2, 23, 18) }, {} },
        ToolbarLayoutCase { "vertical dock: down, separator across",
            { button(23, 22), sep(false, 6, 8), button(19, 22) }, V, 0, QSize(23, 52),
            { QRect(0, 0, 23, 22), QRect(0, 22, 23, 8), QRect(2, 30, 19, 22) }, {} },
        ToolbarLayoutCase { "horizontal separator spans the line", { button(), sep(false, 10), button() }, H,
            0, QSize(56, 22), { QRect(0, 0, 23, 22), QRect(23, 0, 10, 22), QRect(33, 0, 23, 22) }, {} },
        ToolbarLayoutCase { "hidden control leaves a gap-free line",
            { button(), hidden(button(40)), button() }, H, 0, QSize(46, 22),
            { QRect(0, 0, 23, 22), QRect(), QRect(23, 0, 23, 22) }, {} },
        // Two groups of two: at wrap 60 the second group goes to a new line 6 lower, the separator
        // at the break gets width 0 and the break is recorded with its blank flag.
        ToolbarLayoutCase { "break on a separator", { button(), button(), sep(), button(), button() }, F, 60,
            QSize(54, 53),
            { QRect(4, 2, 23, 22), QRect(27, 2, 23, 22), QRect(50, 2, 0, 22), QRect(4, 30, 23, 22),
                QRect(27, 30, 23, 22) },
            { TWrapBreak { 30, false } } },
        ToolbarLayoutCase { "break on a blank separator",
            { button(), button(), sep(true), button(), button() }, F, 60, QSize(54, 53), {},
            { TWrapBreak { 30, true } } },
        ToolbarLayoutCase { "no break: separator stays", { button(), sep(), button() }, F, 0, QSize(60, 25),
            { QRect(4, 2, 23, 22), QRect(27, 2, 6, 22), QRect(33, 2, 23, 22) }, {} },
        // A group wrapping inside forces the next group onto a new line.
        ToolbarLayoutCase { "wrap inside a group forces the next group down",
            { button(), button(), button(), sep(), button() }, F, 60, QSize(54, 75), {},
            { TWrapBreak { 52, false } } }),
    NamedCase());

TEST(ToolbarLayout, MaxControlSizeIsAtLeastEightAndIgnoresSeparators)
{
    // Eight is the floor: an empty list and a 5-high button both give 8, and separators do not
    // count even at 40 thick.
    EXPECT_EQ(ToolbarMaxControlSize({}, TDockType::dtHorizontal), 8);
    EXPECT_EQ(ToolbarMaxControlSize({ button(30, 5), sep(false, 40, 40) }, TDockType::dtHorizontal), 8);
    // Hidden items are skipped; the size measured is the height in a horizontal dock and the width
    // in a vertical one, hence 30.
    EXPECT_EQ(ToolbarMaxControlSize({ button(30, 22), hidden(button(50, 50)) }, TDockType::dtHorizontal), 22);
    EXPECT_EQ(ToolbarMaxControlSize({ button(30, 22) }, TDockType::dtVertical), 30);
}

TEST(ToolbarLayout, DockRowThicknessOverridesTheLineSize)
{
    TToolbarLayoutInput input;
    input.items = { button(23, 22) };
    input.dockType = TDockType::dtHorizontal;
    input.lineSize = 30;
    const auto r = ArrangeToolbar(input);
    // The row thickness of 30 replaces the button's 22, and the button is centred (30 - 22) / 2 =
    // 4 down.
    EXPECT_EQ(r.bounds[0], QRect(0, 4, 23, 22));
    EXPECT_EQ(r.clientSize, QSize(23, 30));
}

TEST(ToolbarLayout, PossibleFloatingSizesOfThreeButtons)
{
    // The sizes run from widest to narrowest: one line at 77 x 25, two and one at 54 x 47, one per
    // line at 31 x 69.
    EXPECT_EQ(PossibleFloatingSizes(kThree), (QList<QSize> { QSize(77, 25), QSize(54, 47), QSize(31, 69) }));
    EXPECT_EQ(PossibleFloatingSizes({}), (QList<QSize> { QSize(16, 11) }));
    // Four buttons: 3+1 and 2+2 have the same height, the narrower replaces the wider.
    const QList<TToolbarItem> four { button(), button(), button(), button() };
    // With four buttons 3 + 1 would be 77 x 47 and gives way to 54 x 47; one per line is 31 x 91,
    // that is 4*22 + 3 high.
    EXPECT_EQ(PossibleFloatingSizes(four), (QList<QSize> { QSize(100, 25), QSize(54, 47), QSize(31, 91) }));
}

// Snapping with the three-button sizes and a non-client size of 3 a side and 12 on top:
// (83,40), (60,62), (37,84).
struct SnapStep {
    // The width or height asked for by the drag, with the size and wrap width expected back.
    int wanted;
    QSize expected;
    // wrap is the chosen width less the 6 of the frame (60 gives 54, 37 gives 31), or 0 for the
    // one-line size.
    int wrap;
};

struct SnapCase {
    const char* name;
    TResizeEdge edge;
    QSize start;
    int snap;
    QList<SnapStep> steps;
};

class SnapTable : public testing::TestWithParam<SnapCase> { };

TEST_P(SnapTable, ChoosesTheSize)
{
    const SnapCase& c = GetParam();
    TToolbarSnap snap;
    QList<QSize> sizes;
    for (QSize s : PossibleFloatingSizes(kThree))
        sizes.append(s + QSize(6, 15));
    snap.begin(c.edge, sizes, c.start, 3);
    EXPECT_EQ(snap.snapDistance(), c.snap) << c.name;
    for (const SnapStep& step : c.steps) {
        EXPECT_EQ(snap.track(step.wanted), step.expected) << c.name << " wanted " << step.wanted;
        EXPECT_EQ(snap.wrapWidth(), step.wrap) << c.name << " wanted " << step.wanted;
    }
}

// In the first four rows a new size is taken only once the wanted value is more than 12 from the
// current one: shrinking picks the largest size not above it (70 gives 60, 59 gives 37), growing
// the smallest not below it (50 gives 60, 61 gives 83), held at the ends. From 83, 72 is 11 away
// and stays; from 37, 49 is 12 away and stays; from 40 on the bottom edge, 52 stays and 53 gives
// 62.
INSTANTIATE_TEST_SUITE_P(Cases, SnapTable,
    testing::Values(
        SnapCase { "shrink the width from one line", TResizeEdge::Right, QSize(83, 40), 12,
            { { 83, QSize(83, 40), 0 }, { 72, QSize(83, 40), 0 }, // within the snap distance
                { 70, QSize(60, 62), 54 }, { 59, QSize(37, 84), 31 }, { 10, QSize(37, 84), 31 } } },
        SnapCase { "grow the width", TResizeEdge::Left, QSize(37, 84), 12,
            { { 49, QSize(37, 84), 31 }, { 50, QSize(60, 62), 54 }, { 61, QSize(83, 40), 0 },
                { 500, QSize(83, 40), 0 } } },
        SnapCase { "reversal snaps again", TResizeEdge::Right, QSize(60, 62), 12,
            { { 73, QSize(83, 40), 0 }, // grows past the snap distance
                { 75, QSize(83, 40), 0 }, // reversal (shrinking) within the distance: stays
                { 70, QSize(60, 62), 54 } } },
        SnapCase { "height from the bottom edge", TResizeEdge::Bottom, QSize(83, 40), 12,
            { { 52, QSize(83, 40), 0 }, { 53, QSize(60, 62), 54 }, { 85, QSize(37, 84), 31 } } },
        SnapCase { "size not in the list keeps the full distance", TResizeEdge::Right, QSize(70, 50), 12,
            { { 70, QSize(60, 62), 54 } } }),
    NamedCase());

TEST(ToolbarSnap, DistanceIsReducedToTheGapToANeighbour)
{
    TToolbarSnap snap;
    // Widths 30, 25 and 10 around the start 25: the 5-pixel gap to 30 brings the distance down to
    // 4.
    snap.begin(TResizeEdge::Right, { QSize(30, 10), QSize(25, 20), QSize(10, 30) }, QSize(25, 20), 0);
    EXPECT_EQ(snap.snapDistance(), 4);
    snap.begin(TResizeEdge::Right, { QSize(30, 10), QSize(30, 20) }, QSize(30, 10), 0);
    // Two equal widths leave no gap at all.
    EXPECT_EQ(snap.snapDistance(), 0); // never below 0
}

} // namespace
