/*
 * Checks the pure layout rules for a glyph button: how many glyph sections a strip image holds,
 * the grey level of a colour, the room left for the caption, and where glyph, caption and
 * drop-down mark go for each TButtonLayout. It also checks which frames a button draws in each
 * state. CalcButtonLayout is given glyph and text sizes plus margin and spacing, where -1 means
 * automatic, and returns absolute positions. The table test therefore writes its expectations
 * relative to the client and adds the client's (3, 3) origin when it checks.
 */
#include "toolkit/extended/ExCtrlsCore.h"

#include <gtest/gtest.h>

using ExCtrls::ButtonFrames;
using ExCtrls::CalcButtonLayout;
using ExCtrls::FrameStep;
using ExCtrls::TextRoom;
using L = TButtonLayout;

TEST(ExCtrlsCore, NumGlyphsFollowsAnExactStripRatio)
{
    // A width that is an exact multiple of the height, between 1 and 5 times, gives that multiple.
    // Other widths, or a zero width or height, return current unchanged.
    struct Case {
        int width, height, current, expected;
    } cases[] = {
        { 64, 16, 1, 4 }, // four sections
        { 96, 16, 1, 1 }, // six is more than five
        { 80, 16, 2, 5 },
        { 16, 16, 3, 1 },
        { 50, 16, 3, 3 }, // not a multiple: unchanged
        { 0, 16, 2, 2 },
        { 16, 0, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ExCtrls::NumGlyphsForStrip(c.width, c.height, c.current), c.expected);
    }
}

TEST(ExCtrlsCore, GrayLevelFormula)
{
    // GrayLevel is constexpr, so white can be checked at compile time. Every case here matches (77
    // r + 150 g + 29 b) / 256 truncated, for example 255 * 77 / 256 = 76.
    static_assert(ExCtrls::GrayLevel(255, 255, 255) == 255);
    EXPECT_EQ(ExCtrls::GrayLevel(255, 0, 0), 76);
    EXPECT_EQ(ExCtrls::GrayLevel(0, 255, 0), 149);
    EXPECT_EQ(ExCtrls::GrayLevel(0, 0, 255), 28);
    EXPECT_EQ(ExCtrls::GrayLevel(100, 150, 200), 140);
    EXPECT_EQ(ExCtrls::GrayLevel(200, 100, 50), 124);
}

TEST(ExCtrlsCore, TextRoomLeavesOutMinusOneAndNeverGoesNegative)
{
    // The text gets the client minus the glyph, margin and spacing along the layout axis, with -1
    // counted as 0. The drop-down mark takes 9 more, on x only. For example, 40 - 16 - 2 - 3 = 19,
    // and 19 - 9 = 10 with the mark.
    const QSize client(40, 30), glyph(16, 16);
    EXPECT_EQ(TextRoom(client, glyph, -1, -1, L::blGlyphLeft, false), QSize(24, 30));
    EXPECT_EQ(TextRoom(client, glyph, 2, 3, L::blGlyphRight, false), QSize(19, 30));
    EXPECT_EQ(TextRoom(client, glyph, 2, 3, L::blGlyphLeft, true), QSize(10, 30));
    EXPECT_EQ(TextRoom(client, glyph, 2, 3, L::blGlyphTop, true), QSize(40, 9)); // no mark room on y
    // Along y: 30 - 16 - 0 - 3 = 11, the margin of -1 adding nothing.
    EXPECT_EQ(TextRoom(client, glyph, -1, 3, L::blGlyphBottom, false), QSize(40, 11));
    // 10 - 16 would be negative, so the room is clamped at 0.
    EXPECT_EQ(TextRoom(QSize(10, 10), glyph, 0, 0, L::blGlyphLeft, false), QSize(0, 10));
    EXPECT_EQ(TextRoom(QSize(10, 10), glyph, 0, 0, L::blGlyphTop, false), QSize(10, 0));
}

// Glyph 16 x 16 and text 20 x 10 in a 40 x 30 client at (3, 3), every layout with margin and
// spacing -1, 0 and 5. Positions are along the layout axis; across it both are centred.
TEST(ExCtrlsCore, LayoutTable)
{
    // The cross-axis positions are fixed by centring: glyph (30 - 16) / 2 = 7 and text (30 - 10) /
    // 2 = 10 for horizontal layouts; 12 and 10 for vertical ones. With margin and spacing -1, the
    // 4 free pixels (40 - 16 - 20) are split in three, giving glyph 1 and text 1 + 16 + 1 = 18.
    // Right and bottom mirror this from the far edge.
    struct Case {
        L layout;
        int margin, spacing;
        int glyph, text; // along the axis, relative to the client
    } cases[] = {
        { L::blGlyphLeft, -1, -1, 1, 18 },
        { L::blGlyphLeft, -1, 0, 2, 18 },
        { L::blGlyphLeft, -1, 5, 0, 21 },
        { L::blGlyphLeft, 0, -1, 0, 18 },
        { L::blGlyphLeft, 5, -1, 5, 20 },
        { L::blGlyphLeft, 0, 0, 0, 16 },
        { L::blGlyphLeft, 5, 5, 5, 26 },
        { L::blGlyphLeft, 0, 5, 0, 21 },
        { L::blGlyphLeft, 5, 0, 5, 21 },
        { L::blGlyphRight, -1, -1, 23, 2 },
        { L::blGlyphRight, -1, 0, 22, 2 },
        { L::blGlyphRight, -1, 5, 24, -1 },
        { L::blGlyphRight, 0, -1, 24, 2 },
        { L::blGlyphRight, 5, -1, 19, 0 },
        { L::blGlyphRight, 0, 0, 24, 4 },
        { L::blGlyphRight, 5, 5, 19, -6 },
        { L::blGlyphRight, 0, 5, 24, -1 },
        { L::blGlyphRight, 5, 0, 19, -1 },
        { L::blGlyphTop, -1, -1, 1, 18 },
        { L::blGlyphTop, -1, 0, 2, 18 },
        { L::blGlyphTop, -1, 5, 0, 21 },
        { L::blGlyphTop, 0, -1, 0, 18 },
        { L::blGlyphTop, 5, -1, 5, 20 },
        { L::blGlyphTop, 0, 0, 0, 16 },
        { L::blGlyphTop, 5, 5, 5, 26 },
        { L::blGlyphTop, 0, 5, 0, 21 },
        { L::blGlyphTop, 5, 0, 5, 21 },
        { L::blGlyphBottom, -1, -1, 13, 2 },
        { L::blGlyphBottom, -1, 0, 12, 2 },
        { L::blGlyphBottom, -1, 5, 14, -1 },
        { L::blGlyphBottom, 0, -1, 14, 2 },
        { L::blGlyphBottom, 5, -1, 9, 0 },
        { L::blGlyphBottom, 0, 0, 14, 4 },
        { L::blGlyphBottom, 5, 5, 9, -6 },
        { L::blGlyphBottom, 0, 5, 14, -1 },
        { L::blGlyphBottom, 5, 0, 9, -1 },
    };
    // The non-zero origin shows that every result is offset by the client's top-left corner.
    const QRect client(3, 3, 40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << " m=" << c.margin << " s=" << c.spacing);
        const auto r
            = CalcButtonLayout(client, QSize(16, 16), QSize(20, 10), c.margin, c.spacing, c.layout, false);
        // For left and right layouts the axis is x; for top and bottom it is y.
        const bool horizontal = c.layout == L::blGlyphLeft || c.layout == L::blGlyphRight;
        const QPoint glyph = horizontal ? QPoint(c.glyph, 7) : QPoint(12, c.glyph);
        const QPoint text = horizontal ? QPoint(c.text, 10) : QPoint(10, c.text);
        EXPECT_EQ(r.glyph, glyph + QPoint(3, 3));
        EXPECT_EQ(r.text, QRect(text + QPoint(3, 3), QSize(20, 10)));
    }
}

TEST(ExCtrlsCore, SpacingMeansNothingWithoutTextOrGlyph)
{
    // Centred glyph alone: margin = 40 div 2 - 16 div 2, the spacing of 5 dropped.
    auto r = CalcButtonLayout(QRect(0, 0, 40, 30), QSize(16, 16), QSize(0, 0), -1, 5, L::blGlyphLeft, false);
    EXPECT_EQ(r.glyph, QPoint(12, 7));
    // Text alone is centred on both axes: (40 - 20) / 2 = 10 and (30 - 10) / 2 = 10.
    r = CalcButtonLayout(QRect(0, 0, 40, 30), QSize(0, 0), QSize(20, 10), -1, 5, L::blGlyphLeft, false);
    EXPECT_EQ(r.text.topLeft(), QPoint(10, 10));
}

TEST(ExCtrlsCore, DropDownMarkPlaces)
{
    // Left layout: the text gets the mark's 9 pixels; the mark starts 3 after the caption.
    auto r = CalcButtonLayout(QRect(0, 0, 40, 30), QSize(16, 16), QSize(20, 10), 0, 0, L::blGlyphLeft, true);
    // The caption starts right after the 16-pixel glyph because margin and spacing are 0. The mark
    // sits at 16 + 20 + 3 = 39, on the vertical centre 15.
    EXPECT_EQ(r.text, QRect(16, 10, 20, 10));
    EXPECT_EQ(r.mark, QPoint(39, 15));
    // Other layouts with a glyph: the glyph gets 6 more pixels and the mark sits beside it.
    r = CalcButtonLayout(QRect(0, 0, 40, 30), QSize(16, 16), QSize(20, 10), 0, 0, L::blGlyphTop, true);
    // Laid out as 22 wide, the glyph is centred at (40 - 22) / 2 = 9. The mark at y 8 is level
    // with the middle of the 16-pixel glyph.
    EXPECT_EQ(r.glyph, QPoint(9, 0));
    EXPECT_EQ(r.mark, QPoint(26, 8));
    // No glyph and no caption: centred in the client.
    r = CalcButtonLayout(QRect(3, 3, 19, 19), QSize(0, 0), QSize(0, 0), -1, 1, L::blGlyphTop, true);
    // The mark's y of 12 is the client's centre line, 3 + 19 / 2.
    EXPECT_EQ(r.mark, QPoint(9, 12));
    // No glyph, a caption, top layout: after the caption.
    r = CalcButtonLayout(QRect(0, 0, 40, 30), QSize(0, 0), QSize(20, 10), 0, 0, L::blGlyphTop, true);
    EXPECT_EQ(r.text, QRect(6, 0, 20, 10));
    // The mark is 3 after the caption's right edge (6 + 20 + 3 = 29), level with the caption's
    // middle, 0 + 10 / 2.
    EXPECT_EQ(r.mark, QPoint(29, 5));
}

TEST(ExCtrlsCore, FrameTable)
{
    using K = FrameStep::Kind;
    // Flat buttons draw one 3D frame and others draw two. A pressed button in the old look
    // replaces the second frame with a shadow line.
    struct Case {
        bool pressed, newLook, flat;
        std::vector<FrameStep> frames;
    } cases[] = {
        { false, true, false,
            { { K::Frame3D, clBtnHighlight, clWindowFrame }, { K::Frame3D, clBtnFace, clBtnShadow } } },
        { false, true, true, { { K::Frame3D, clBtnHighlight, clBtnShadow } } },
        { false, false, false,
            { { K::Frame3D, clWindowFrame, clWindowFrame }, { K::Frame3D, clBtnHighlight, clBtnShadow } } },
        { false, false, true, { { K::Frame3D, clBtnHighlight, clWindowFrame } } },
        { true, true, false,
            { { K::Frame3D, clWindowFrame, clBtnHighlight }, { K::Frame3D, clBtnShadow, clBtnFace } } },
        { true, true, true, { { K::Frame3D, clWindowFrame, clBtnHighlight } } },
        { true, false, false,
            { { K::Frame3D, clWindowFrame, clWindowFrame }, { K::ShadowLine, clBtnShadow, 0 } } },
        { true, false, true, { { K::Frame3D, clWindowFrame, clBtnHighlight } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressed << c.newLook << c.flat);
        EXPECT_EQ(ButtonFrames(c.pressed, c.newLook, c.flat), c.frames);
    }
}
