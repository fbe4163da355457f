// Painted pixels of the speed button against the palette's roles.
#include "controls/extended/ExCtrls.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "ExCtrlsFixture.h"

using namespace Qt::StringLiterals;

namespace {

// The first pixel of a colour, scanning rows from the top.
QPoint firstOf(const QImage& image, const QColor& color)
{
    // Scans rows from top to bottom and each row from left to right. The first exact match is
    // returned, or (-1, -1) when the colour is absent.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) == color)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

// Counts exact colour matches. A 6 x 6 glyph interior gives 36.
int countOf(const QImage& image, const QColor& color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == color;
    }
    return n;
}

} // namespace

TEST_F(SpeedButtonTest, FramePixelsByLook)
{
    // Each case gives the outer ring's top-left and bottom-right colours, then the inner ring's.
    // The checks assume a 25 x 25 button, with pixels 0 to 24.
    struct Case {
        TButtonStyle style;
        bool pressed;
        QColor outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    } cases[] = {
        { TButtonStyle::bsAutoDetect, false, kLight, kFrame, kFace, kDark },
        { TButtonStyle::bsNew, true, kFrame, kLight, kDark, kFace },
        { TButtonStyle::bsWin31, false, kFrame, kFrame, kLight, kDark },
        { TButtonStyle::bsWin31, true, kFrame, kFrame, kDark, kFace },
    };
    for (const Case& c : cases) {
        // Style times ten plus the pressed flag tells the failing case apart, for example 31 for a
        // pressed style 3.
        SCOPED_TRACE(int(c.style) * 10 + c.pressed);
        // A fresh button per case keeps the pressed state of one case out of the next. The button
        // is deleted at the end of each pass.
        auto* b = new TExSpeedButton(host.get());
        b->SetStyle(c.style);
        host->show();
        if (c.pressed)
            QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        const QImage image = shot(b);
        EXPECT_EQ(at(image, 0, 0), c.outerTopLeft);
        EXPECT_EQ(at(image, 0, 23), c.outerTopLeft);
        // (24, 0) and (0, 24) take the bottom-right colour, so the far corners belong to the
        // bottom and right edges.
        EXPECT_EQ(at(image, 24, 0), c.outerBottomRight); // the far corners are bottom-right's
        EXPECT_EQ(at(image, 0, 24), c.outerBottomRight);
        EXPECT_EQ(at(image, 24, 24), c.outerBottomRight);
        EXPECT_EQ(at(image, 1, 1), c.innerTopLeft);
        EXPECT_EQ(at(image, 1, 12), c.innerTopLeft);
        EXPECT_EQ(at(image, 23, 23), c.innerBottomRight);
        EXPECT_EQ(at(image, 12, 12), kFace);
        if (c.pressed)
            QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        delete b;
    }
}

TEST_F(SpeedButtonTest, FlatButtonAwayFromTheMouseHasNoFrame)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetFlat(true);
    host->show();
    const QImage image = shot(b);
    // The cursor was moved off screen in SetUp, so the flat button is not hovered and shows only
    // the face.
    EXPECT_EQ(at(image, 0, 0), kFace);
    EXPECT_EQ(at(image, 24, 24), kFace);
    EXPECT_EQ(at(image, 1, 1), kFace);
}

TEST_F(SpeedButtonTest, PressedContentMovesByOnePixel)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetGlyph(strip(8, { Qt::red }));
    host->show();
    const QPoint up = firstOf(shot(b), Qt::red);
    // The content starts at (3, 3) and is 19 wide, so the 8-pixel glyph starts at 3 + (19 - 8) / 2
    // = 8. Its red begins one pixel in, past the magenta border.
    EXPECT_EQ(up, QPoint(9, 9)); // the 8 x 8 glyph centred in the 19 x 19 content
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(firstOf(shot(b), Qt::red), up + QPoint(1, 1));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(firstOf(shot(b), Qt::red), up);
}

TEST_F(SpeedButtonTest, InactiveGlyphIsGreyUntilTheMouseEnters)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetFlat(true);
    b->SetGlyph(strip(8, { QColor(200, 100, 50) }));
    ASSERT_TRUE(showActive());
    // Moving the pointer onto an empty part of the host keeps the button unhovered.
    QTest::mouseMove(host.get(), QPoint(150, 80));
    QImage image = shot(b);
    // (77 * 200 + 150 * 100 + 29 * 50) >> 8 = 31850 >> 8 = 124.
    EXPECT_EQ(at(image, 10, 10), QColor(124, 124, 124)); // (77 R + 150 G + 29 B) >> 8
    EXPECT_EQ(at(image, 8, 8), kFace); // the transparent border
    EXPECT_EQ(countOf(image, QColor(200, 100, 50)), 0);
    QTest::mouseMove(b, QPoint(5, 5));
    ASSERT_TRUE(b->MouseInControl());
    image = shot(b);
    EXPECT_EQ(countOf(image, QColor(124, 124, 124)), 0);
    // Once hovered, all 36 interior pixels keep their own colour.
    EXPECT_EQ(countOf(image, QColor(200, 100, 50)), 36);
    EXPECT_EQ(at(image, 0, 0), kLight); // framed while hovered: highlight / shadow
    EXPECT_EQ(at(image, 24, 24), kDark);
    // Without GrayedInactive the glyph keeps its colours away from the mouse too.
    QTest::mouseMove(host.get(), QPoint(150, 80));
    b->SetGrayedInactive(false);
    EXPECT_EQ(countOf(shot(b), QColor(200, 100, 50)), 36);
}

TEST_F(SpeedButtonTest, GlyphSectionsByState)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetGroupIndex(1);
    // Sections in order: up red, disabled green, down blue, exclusive yellow. Cyan is a fifth
    // section that no check here reaches.
    b->SetGlyph(strip(8, { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan }));
    ASSERT_EQ(b->NumGlyphs(), 5);
    host->show();
    EXPECT_EQ(countOf(shot(b), Qt::red), 36);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(countOf(shot(b), Qt::blue), 36);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    // In group 1 the released button stays down, which shows the exclusive section.
    EXPECT_EQ(countOf(shot(b), Qt::yellow), 36); // exclusive
    b->setEnabled(false);
    // Even while still down, the disabled button takes the disabled section.
    EXPECT_EQ(countOf(shot(b), Qt::green), 36);
    // With two sections the down state takes the up image.
    auto* two = new TExSpeedButton(host.get());
    // Moved aside so that its pixels do not overlap the first button.
    two->move(50, 0);
    two->SetGlyph(strip(8, { Qt::red, Qt::green }));
    two->show();
    QTest::mousePress(two, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(countOf(shot(two), Qt::red), 36);
    QTest::mouseRelease(two, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(SpeedButtonTest, DisabledGlyphIsEmbossed)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetGlyph(strip(8, { Qt::red }));
    b->setEnabled(false);
    host->show();
    const QImage image = shot(b);
    EXPECT_EQ(countOf(image, Qt::red), 0);
    // The 6 x 6 shape covers (9..14, 9..14) in shadow. Its highlight, offset by (1, 1), shows only
    // at (15, 15) because the shadow is drawn over it.
    EXPECT_EQ(at(image, 9, 9), kDark); // the shape in shadow
    EXPECT_EQ(at(image, 14, 14), kDark);
    EXPECT_EQ(at(image, 15, 15), kLight); // its highlight one pixel down-right
    EXPECT_EQ(at(image, 8, 8), kFace); // the outline colour shows the face
}

TEST_F(SpeedButtonTest, ExclusiveFaceIsChecked)
{
    auto* b = new TExSpeedButton(host.get());
    b->SetGroupIndex(1);
    b->SetDown(true);
    host->show();
    const QImage image = shot(b);
    // A button held down in a group keeps the pressed frame, and its face is a checker of face and
    // light.
    EXPECT_EQ(at(image, 1, 1), kDark); // the pressed frame stays
    EXPECT_EQ(at(image, 2, 2), kFace);
    // Pixels where x + y is odd are light: (3, 2), (2, 3) and (12, 13), which gives 25. Even sums,
    // such as (2, 2) and (22, 22), keep the face.
    EXPECT_EQ(at(image, 3, 2), kLight);
    EXPECT_EQ(at(image, 2, 3), kLight);
    EXPECT_EQ(at(image, 22, 22), kFace);
    EXPECT_EQ(at(image, 12, 13), kLight);
}

TEST_F(SpeedButtonTest, DropDownMarkIsATriangleOfSevenFiveThreeOne)
{
    auto* b = new TExSpeedButton(host.get());
    auto* menu = new QMenu(host.get());
    b->SetDropDownMenu(menu);
    host->show();
    QImage image = shot(b);
    // Centred in the 19 x 19 content at (3, 3): anchor (9, 12), its widest row above.
    struct Row {
        int y, from, to;
    } rows[] = { { 11, 9, 15 }, { 12, 10, 14 }, { 13, 11, 13 }, { 14, 12, 12 } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        for (int x = r.from; x <= r.to; ++x)
            EXPECT_EQ(at(image, x, r.y), kText);
        EXPECT_EQ(at(image, r.from - 1, r.y), kFace);
        EXPECT_EQ(at(image, r.to + 1, r.y), kFace);
    }
    EXPECT_EQ(countOf(image, kText), 16);
    b->SetMarkDropDown(false);
    EXPECT_EQ(countOf(shot(b), kText), 0);
    b->SetMarkDropDown(true);
    // Disabled, the mark is drawn in shadow at its own place. Its highlight shows one pixel
    // down-right of the tip, at (13, 15).
    b->setEnabled(false); // highlight one pixel down-right, then shadow
    image = shot(b);
    EXPECT_EQ(countOf(image, kText), 0);
    EXPECT_EQ(at(image, 9, 11), kDark);
    EXPECT_EQ(at(image, 13, 15), kLight);
}

TEST_F(SpeedButtonTest, TransparentButtonShowsTheParent)
{
    auto* b = new TExSpeedButton(host.get());
    b->move(10, 10);
    b->SetFlat(true);
    host->show();
    // The button sits at (10, 10), so host pixel (22, 22) is button pixel (12, 12).
    EXPECT_EQ(at(shot(host.get()), 22, 22), kFace);
    b->SetTransparent(true);
    // Once transparent, the host's background shows through the button's face.
    EXPECT_EQ(at(shot(host.get()), 22, 22), kBack);
}

TEST_F(SpeedButtonTest, CaptionIsDrawnInTheButtonTextColourOrEmbossedWhenDisabled)
{
    // Text is antialiased: count pixels near a colour rather than exact ones, inside the frame.
    auto near = [](const QImage& image, const QColor& c) {
        int n = 0;
        // The 2-pixel margin skips the frame, whose colours could fall near the colours being
        // counted.
        for (int y = 2; y < image.height() - 2; ++y) {
            for (int x = 2; x < image.width() - 2; ++x) {
                const QColor p(image.pixel(x, y));
                // A pixel counts when its red, green and blue differences add up to less than 30,
                // which tolerates antialiased edges.
                n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green())
                        + std::abs(p.blue() - c.blue())
                    < 30;
            }
        }
        return n;
    };
    auto* b = new TExSpeedButton(host.get());
    b->resize(80, 25);
    b->SetCaption(u"Mark"_s);
    host->show();
    QImage image = shot(b);
    EXPECT_GT(near(image, kText), 10);
    b->setEnabled(false);
    image = shot(b);
    EXPECT_EQ(near(image, kText), 0);
    EXPECT_GT(near(image, kDark), 10);
}

TEST_F(SpeedButtonTest, CaptionIsShortenedToTheRoom)
{
    // Draw is called directly on a glyph with no button. It paints onto a plain canvas and returns
    // the rectangles it used.
    TExButtonGlyph glyph;
    QImage canvas(60, 20, QImage::Format_RGB32);
    QPainter painter(&canvas);
    const QString caption = u"A caption far too long for the button"_s;
    const auto where = glyph.Draw(painter, QRect(0, 0, 60, 20), caption, TButtonLayout::blGlyphLeft, 0, 0,
        TExButtonState::rbsUp, false, host->palette());
    // The shortened caption must fit within the 60-pixel width and must not be empty.
    EXPECT_LE(where.text.width(), 60);
    EXPECT_GT(where.text.width(), 0);
    // Word wrap keeps the words and takes more lines.
    glyph.WordWrap = true;
    const auto wrapped = glyph.Draw(painter, QRect(0, 0, 60, 200), caption, TButtonLayout::blGlyphLeft, 0, 0,
        TExButtonState::rbsUp, false, host->palette());
    // Given 200 pixels of height, wrapping spreads the words over more lines, so the text
    // rectangle grows taller instead of being cut short.
    EXPECT_GT(wrapped.text.height(), where.text.height());
}
