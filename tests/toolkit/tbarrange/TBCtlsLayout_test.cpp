// The toolbar button's glyph, caption and arrow layout as a table.
#include "toolkit/tbarrange/TBCtlsLayout.h"

#include <gtest/gtest.h>

#include "tests/support/CaseNames.h"

namespace {

// One CalcButtonLayout case: client size, glyph side, margin, spacing, glyph size, arrow flag and
// the measured caption size, with the expected glyph, caption and arrow positions. A margin or
// spacing of -1 selects the automatic value, as the case names show.
struct LayoutCase {
    const char* name;
    QSize client;
    TButtonLayout layout;
    int margin;
    int spacing;
    QSize glyph;
    bool arrow;
    QSize text; // measured caption (empty: no caption)
    QPoint glyphPos;
    QPoint textPos;
    QPoint arrowPos;
};

class ButtonLayoutTable : public testing::TestWithParam<LayoutCase> { };

TEST_P(ButtonLayoutTable, Positions)
{
    const LayoutCase& c = GetParam();
    TButtonLayoutInput in;
    in.client = c.client;
    in.layout = c.layout;
    in.margin = c.margin;
    in.spacing = c.spacing;
    in.glyph = c.glyph;
    in.arrow = c.arrow;
    // The arrow is 9 pixels wide in every case.
    in.arrowWidth = 9;
    in.hasText = !c.text.isEmpty();
    // The caption measure ignores the width it is offered and returns the case's fixed size; the
    // width offered is checked in the wrap table below.
    in.measureText = [&](int) { return c.text; };
    const TButtonLayoutResult out = CalcButtonLayout(in);
    EXPECT_EQ(out.glyphPos, c.glyphPos) << c.name;
    EXPECT_EQ(out.textBounds.topLeft(), c.textPos) << c.name;
    // Without a caption the text bounds are expected to be empty, with size (0, 0).
    EXPECT_EQ(out.textBounds.size(), c.text.isEmpty() ? QSize(0, 0) : c.text) << c.name;
    EXPECT_EQ(out.arrowPos, c.arrowPos) << c.name;
}

const QSize kGlyph(16, 16);
const QSize kText(30, 13);

// Centring rounds half up: for "left, margin -1" the glyph, spacing and caption take 16 + 4 + 30 =
// 50 of 60 pixels, so the glyph starts at (60 - 50 + 1) / 2 = 5 and the caption at 5 + 16 + 4 =
// 25. In the last case (10 - 16 + 1) / 2 = -5 / 2 gives -2, because C++ division truncates toward
// zero.
INSTANTIATE_TEST_SUITE_P(Button, ButtonLayoutTable,
    testing::Values(LayoutCase { "glyph only, centred", { 21, 20 }, blGlyphLeft, -1, 4, kGlyph, false, {},
                        { 3, 2 }, { 19, 10 }, { 20, 10 } },
        LayoutCase { "left, margin -1", { 60, 20 }, blGlyphLeft, -1, 4, kGlyph, false, kText, { 5, 2 },
            { 25, 4 }, { 56, 10 } },
        LayoutCase { "left, margin and spacing -1", { 60, 20 }, blGlyphLeft, -1, -1, kGlyph, false, kText,
            { 4, 2 }, { 24, 4 }, { 55, 10 } },
        LayoutCase { "left, spacing -1", { 60, 20 }, blGlyphLeft, 2, -1, kGlyph, false, kText, { 2, 2 },
            { 24, 4 }, { 55, 10 } },
        LayoutCase { "left with arrow", { 60, 20 }, blGlyphLeft, -1, 4, kGlyph, true, kText, { 1, 2 },
            { 21, 4 }, { 52, 8 } },
        LayoutCase { "right with arrow", { 60, 20 }, blGlyphRight, -1, 4, kGlyph, true, kText, { 34, 2 },
            { 0, 4 }, { 51, 8 } },
        LayoutCase { "right, margin and spacing -1", { 60, 20 }, blGlyphRight, -1, -1, kGlyph, false, kText,
            { 40, 2 }, { 6, 4 }, { 57, 10 } },
        LayoutCase { "top, margin -1", { 40, 40 }, blGlyphTop, -1, 4, kGlyph, false, kText, { 12, 4 },
            { 5, 24 }, { 29, 12 } },
        LayoutCase { "bottom, margin -1", { 40, 40 }, blGlyphBottom, -1, 4, kGlyph, false, kText, { 12, 20 },
            { 5, 3 }, { 29, 28 } },
        LayoutCase { "top, margin and spacing -1", { 40, 40 }, blGlyphTop, -1, -1, kGlyph, false, kText,
            { 12, 3 }, { 5, 22 }, { 29, 11 } },
        LayoutCase { "top with arrow", { 40, 40 }, blGlyphTop, -1, 4, kGlyph, true, kText, { 8, 4 },
            { 5, 24 }, { 25, 10 } },
        LayoutCase { "top without a glyph is laid out left", { 40, 40 }, blGlyphTop, -1, 4, {}, false, kText,
            { 5, 20 }, { 5, 14 }, { 36, 20 } },
        LayoutCase { "text only with arrow", { 60, 20 }, blGlyphLeft, -1, 4, {}, true, kText, { 11, 10 },
            { 11, 4 }, { 42, 9 } },
        LayoutCase { "negative division truncates toward zero", { 10, 20 }, blGlyphLeft, -1, -1, kGlyph,
            false, {}, { -2, 2 }, { 14, 10 }, { 15, 10 } }),
    NamedCase());

// One wrap case: the layout inputs and the caption width that CalcButtonLayout is expected to
// offer to the measure when word wrap is on.
struct WrapCase {
    TButtonLayout layout;
    int margin;
    int spacing;
    QSize glyph;
    bool arrow;
    int expectedWidth;
};

class ButtonWrapWidthTable : public testing::TestWithParam<WrapCase> { };

TEST_P(ButtonWrapWidthTable, WidthOfferedToTheCaption)
{
    const WrapCase& c = GetParam();
    TButtonLayoutInput in;
    in.client = QSize(60, 30);
    in.layout = c.layout;
    in.margin = c.margin;
    in.spacing = c.spacing;
    in.glyph = c.glyph;
    in.arrow = c.arrow;
    in.hasText = true;
    in.wordWrap = true;
    // The starting value of -1000 stays in place if the measure is never called, so a missing call
    // shows up as a mismatch.
    int offered = -1000;
    in.measureText = [&](int width) {
        offered = width;
        return QSize(10, 10);
    };
    CalcButtonLayout(in);
    EXPECT_EQ(offered, c.expectedWidth);
}

// The width offered is the client width less the glyph, the spacing and a margin on each side:
// margin -1 counts 4 per side here and margin 3 counts 3. With the arrow its 9 pixels come off
// first and margin -1 counts 2 per side. With the glyph on top, or with no glyph, only the margins
// come off.
INSTANTIATE_TEST_SUITE_P(Button, ButtonWrapWidthTable,
    testing::Values(WrapCase { blGlyphLeft, -1, 4, kGlyph, false, 60 - (16 + 4 + 8) },
        WrapCase { blGlyphLeft, 3, 4, kGlyph, false, 60 - (16 + 4 + 6) },
        WrapCase { blGlyphLeft, -1, -1, kGlyph, false, 60 - (16 + 4 + 8) },
        WrapCase { blGlyphLeft, -1, 2, kGlyph, true, 60 - 9 - (16 + 2 + 4) },
        WrapCase { blGlyphTop, -1, 4, kGlyph, true, 60 - 8 },
        WrapCase { blGlyphLeft, -1, 4, {}, false, 60 - 8 }),
    [](const testing::TestParamInfo<WrapCase>& info) {
        // WrapCase has no name field, so the test name is put together from the layout, margin,
        // spacing, glyph size and arrow flag.
        const WrapCase& c = info.param;
        return "layout" + numberName(c.layout) + "_margin" + numberName(c.margin) + "_spacing"
            + numberName(c.spacing) + "_glyph" + numberName(c.glyph.width()) + "x"
            + numberName(c.glyph.height()) + (c.arrow ? "_arrow" : "");
    });

} // namespace
