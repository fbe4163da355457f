// The dock's arrangement and row-at-point rules as tables.
#include "toolkit/tbarrange/TBDockArrange.h"

#include <gtest/gtest.h>

#include "tests/support/CaseNames.h"

namespace {

// Builds a bar description: across becomes maxControlSize, the bar's thickness across the dock.
// counts false marks a bar that only remembers the dock and takes no part in the layout, and
// fullSize asks for a row of its own.
TDockBarInfo bar(int row, int pos, int length, int across = 22, bool counts = true, bool fullSize = false)
{
    TDockBarInfo info;
    info.dockRow = row;
    info.dockPos = pos;
    info.length = length;
    info.maxControlSize = across;
    info.counts = counts;
    info.fullSize = fullSize;
    return info;
}

// The expected lists are indexed by input position, not by the sorted order, so each entry can be
// matched to the bar that produced it.
struct ArrangeCase {
    const char* name;
    QList<TDockBarInfo> bars;
    int available;
    bool clip;
    bool limitToOneRow;
    QList<int> rows; // DockRow after, by input index
    QList<int> positions; // DockPos after, by input index
    QList<QRect> bounds; // by input index (empty for bars that do not count)
    int thickness;
};

class DockArrangeTable : public testing::TestWithParam<ArrangeCase> { };

// Squeezing works from the dock's end back toward its start: with bars of 30 at 0, 50 and 90 in
// 100 pixels, the last moves to 100 - 30 = 70, the middle to 70 - 30 = 40, and the first stays at
// 0. Without clipPositions the stored DockPos keeps the old value, and only the bounds move.
TEST_P(DockArrangeTable, RowsPositionsBoundsAndThickness)
{
    const ArrangeCase& c = GetParam();
    TDockArrangeInput input;
    input.bars = c.bars;
    input.availableLength = c.available;
    input.clipPositions = c.clip;
    input.limitToOneRow = c.limitToOneRow;
    // Each row is as thick as its thickest bar, at least 8, plus 4: bars 5 across give 8 + 4 = 12,
    // a bar 30 across gives 34, and those two rows total 46.
    const TDockArrangeResult result = ArrangeDockBars(input);
    EXPECT_EQ(result.dockRow, c.rows) << c.name;
    EXPECT_EQ(result.dockPos, c.positions) << c.name;
    // Bars that do not count get an empty QRect and keep their stored row and position.
    EXPECT_EQ(result.bounds, c.bounds) << c.name;
    EXPECT_EQ(result.thickness, c.thickness) << c.name;
}

// Row thickness 22 gives bands of 26 pixels.
INSTANTIATE_TEST_SUITE_P(Dock, DockArrangeTable,
    testing::Values(ArrangeCase { "overlapping bars: the second is pushed right of the first",
                        { bar(0, 0, 50), bar(0, 20, 50) }, 200, false, false, { 0, 0 }, { 0, 50 },
                        { QRect(0, 0, 50, 26), QRect(50, 0, 50, 26) }, 26 },
        ArrangeCase { "too long for the dock: the later bar is squeezed toward the start",
            { bar(0, 0, 40), bar(0, 70, 40) }, 100, false, false, { 0, 0 }, { 0, 70 },
            { QRect(0, 0, 40, 26), QRect(60, 0, 40, 26) }, 26 },
        ArrangeCase { "squeezed positions are stored with ClipPositions", { bar(0, 0, 40), bar(0, 70, 40) },
            100, true, false, { 0, 0 }, { 0, 60 }, { QRect(0, 0, 40, 26), QRect(60, 0, 40, 26) }, 26 },
        ArrangeCase { "three bars squeezed from the right end",
            { bar(0, 0, 30), bar(0, 50, 30), bar(0, 90, 30) }, 100, true, false, { 0, 0, 0 }, { 0, 40, 70 },
            { QRect(0, 0, 30, 26), QRect(40, 0, 30, 26), QRect(70, 0, 30, 26) }, 26 },
        ArrangeCase { "a bar that does not fit starts at the end of the previous one",
            { bar(0, 0, 60), bar(0, 60, 60) }, 100, true, false, { 0, 0 }, { 0, 60 },
            { QRect(0, 0, 60, 26), QRect(60, 0, 60, 26) }, 26 },
        ArrangeCase { "an empty row closes up: row 2 becomes row 1", { bar(0, 0, 50), bar(2, 0, 50) }, 200,
            false, false, { 0, 1 }, { 0, 0 }, { QRect(0, 0, 50, 26), QRect(0, 26, 50, 26) }, 52 },
        ArrangeCase { "a bar that only remembers the dock keeps its row",
            { bar(0, 0, 50), bar(1, 0, 50, 22, false), bar(2, 0, 50) }, 200, false, false, { 0, 1, 2 },
            { 0, 0, 0 }, { QRect(0, 0, 50, 26), QRect(), QRect(0, 26, 50, 26) }, 52 },
        ArrangeCase { "a full-size bar ends up alone, the others move down",
            { bar(0, 0, 50), bar(0, 100, 80, 22, true, true), bar(1, 0, 50) }, 200, false, false, { 1, 0, 2 },
            { 0, 0, 0 }, { QRect(0, 26, 50, 26), QRect(0, 0, 200, 26), QRect(0, 52, 50, 26) }, 78 },
        ArrangeCase { "LimitToOneRow puts every bar in row 0",
            { bar(0, 0, 50), bar(1, 0, 50), bar(2, 10, 50) }, 200, false, true, { 0, 0, 0 }, { 0, 50, 100 },
            { QRect(0, 0, 50, 26), QRect(50, 0, 50, 26), QRect(100, 0, 50, 26) }, 26 },
        ArrangeCase { "DockPos -8 sorts first and lands at the start", { bar(0, 0, 50), bar(0, -8, 40) }, 200,
            false, false, { 0, 0 }, { 40, 0 }, { QRect(40, 0, 50, 26), QRect(0, 0, 40, 26) }, 26 },
        ArrangeCase { "rows are at least 8 thick; the thickest bar sets the row",
            { bar(0, 0, 50, 5), bar(1, 0, 50, 5), bar(1, 60, 50, 30) }, 200, false, false, { 0, 1, 1 },
            { 0, 0, 60 }, { QRect(0, 0, 50, 12), QRect(0, 12, 50, 34), QRect(60, 12, 50, 34) }, 46 },
        ArrangeCase { "only hidden bars: thickness 0 and nothing moves", { bar(3, 5, 50, 22, false) }, 200,
            false, false, { 3 }, { 5 }, { QRect() }, 0 }),
    NamedCase());

// On a vertical dock the bounds are transposed: the 27-pixel band (23 + 4) becomes the width and
// the length runs down the y axis. The full-size bar in row 1 spans the whole available length of
// 100 pixels, and the two rows give 2 * 27 = 54.
TEST(DockArrange, VerticalDockTransposesBounds)
{
    TDockArrangeInput input;
    input.dockType = TDockType::dtVertical;
    input.availableLength = 100;
    input.bars = { bar(0, 0, 40, 23), bar(0, 30, 40, 23), bar(1, 0, 30, 23, true, true) };
    const TDockArrangeResult result = ArrangeDockBars(input);
    EXPECT_EQ(result.bounds[0], QRect(0, 0, 27, 40));
    EXPECT_EQ(result.bounds[1], QRect(0, 40, 27, 40));
    EXPECT_EQ(result.bounds[2], QRect(27, 0, 27, 100));
    EXPECT_EQ(result.thickness, 54);
}

// With fixAlign set, a dock with no counting bar, or with no bars at all, keeps a thickness of 1;
// without it the thickness is 0.
TEST(DockArrange, FixAlignKeepsOnePixelWhenEmpty)
{
    TDockArrangeInput input;
    input.fixAlign = true;
    input.bars = { bar(0, 0, 50, 22, false) };
    EXPECT_EQ(ArrangeDockBars(input).thickness, 1);
    input.bars.clear();
    EXPECT_EQ(ArrangeDockBars(input).thickness, 1);
    input.fixAlign = false;
    EXPECT_EQ(ArrangeDockBars(input).thickness, 0);
}

// order lists input indices sorted by row and then by position: index 3 (row 0 at 0), then 1 and 2
// (both row 0 at 50, kept in list order), then 0 (row 1).
TEST(DockArrange, OrderFollowsRowThenPositionAndKeepsEqualsInListOrder)
{
    TDockArrangeInput input;
    input.availableLength = 500;
    input.bars = { bar(1, 0, 10), bar(0, 50, 10), bar(0, 50, 10), bar(0, 0, 10) };
    EXPECT_EQ(ArrangeDockBars(input).order, (QList<int> { 3, 1, 2, 0 }));
}

// One hit-test case: the thickness of each row, an offset across the dock, and the expected row
// with a flag telling whether a new row is inserted before it.
struct RowAtCase {
    QList<int> rows;
    int pos;
    TDockRowAtPoint expected;
};

class DockRowAtPointTable : public testing::TestWithParam<RowAtCase> { };

// Judging by the cases, a 22-pixel row occupies a 26-pixel band. Offsets near the start of the
// band, such as 3, insert a new row before it, offsets from the band's end minus 5 (21) insert
// before the next row, and offsets in between pick the row itself. Rows of thickness 0 are
// skipped, and an empty list gives a new row 0.
TEST_P(DockRowAtPointTable, Rule)
{
    const RowAtCase& c = GetParam();
    EXPECT_EQ(DockRowAtPoint(c.rows, c.pos), c.expected) << "pos " << c.pos;
}

INSTANTIATE_TEST_SUITE_P(Dock, DockRowAtPointTable,
    testing::Values(RowAtCase { { 22 }, 3, { 0, true } }, // 3 pixels in: a new row before it
        RowAtCase { { 22 }, 10, { 0, false } }, // 10 pixels into a 22-pixel row: that row
        RowAtCase { { 22 }, 20, { 0, false } }, // last pixel before end - 5
        RowAtCase { { 22 }, 21, { 1, true } }, // end - 5: before the next (new) row
        RowAtCase { { 22 }, 500, { 1, false } }, // far past the end: a new last row
        RowAtCase { { 22, 0, 22 }, 35, { 2, false } }, // empty rows are skipped
        RowAtCase { { 22, 0, 22 }, 27, { 2, true } }, RowAtCase { {}, 0, { 0, true } }),
    [](const testing::TestParamInfo<RowAtCase>& info) {
        // The test name is put together from the row thicknesses and the offset, with "no_rows"
        // when the list is empty.
        std::string name = info.param.rows.isEmpty() ? "no_rows" : "rows";
        for (const int row : info.param.rows)
            name += "_" + numberName(row);
        return name + "_at_" + numberName(info.param.pos);
    });

} // namespace
