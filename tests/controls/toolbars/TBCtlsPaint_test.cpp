// The toolbar button's pictures and painting, checked by pixels against palette roles.
#include "controls/toolbars/TBCtls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "tests/controls/toolbars/ToolbarButtonTest.h"

namespace {

using namespace ButtonTestSupport;

TEST(ButtonGlyph, DisabledImageIsEmbossed)
{
    // Magenta background (the key), a black 4 x 4 square at (6, 6), a white and a silver pixel.
    QImage glyph = strip(16, 16);
    // The ink square covers columns and rows 6 to 9.
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x)
            glyph.setPixel(x, y, qRgb(0, 0, 0));
    glyph.setPixel(2, 2, qRgb(255, 255, 255));
    glyph.setPixel(3, 2, qRgb(192, 192, 192));
    TButtonGlyph g;
    g.SetGlyph(glyph);
    const QColor light(250, 250, 250);
    const QColor dark(100, 100, 100);
    const QImage image
        = g.StateImage(bsDisabled, light, dark).toImage().convertToFormat(QImage::Format_ARGB32);
    // One pixel wider and taller than the 16 x 16 glyph, room for the highlight copy shifted by
    // +1, +1.
    ASSERT_EQ(image.size(), QSize(17, 17));
    EXPECT_EQ(image.pixelColor(6, 6), dark);
    // (9, 9) is both ink and the highlight of (8, 8); it reads dark, so the dark copy lies over
    // the light one.
    EXPECT_EQ(image.pixelColor(9, 9), dark);
    EXPECT_EQ(image.pixelColor(10, 10), light); // highlight at +1, +1
    // (10, 7) is the highlight of (9, 6), an ink pixel on the square's right column.
    EXPECT_EQ(image.pixelColor(10, 7), light);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0); // background
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0); // white is not ink
    EXPECT_EQ(qAlpha(image.pixel(3, 2)), 0); // nor silver
    // The extra bottom-right pixel stays clear, as no ink sits at (15, 15).
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 0);

    // The old style takes the dark pixels as ink as well, but not the light ones.
    g.SetOldDisabledStyle(true);
    const QImage old = g.StateImage(bsDisabled, light, dark).toImage();
    EXPECT_EQ(old.pixelColor(6, 6), dark);
    EXPECT_EQ(qAlpha(old.pixel(2, 2)), 0);
}

TEST(ButtonGlyph, StripDisabledImageAndStates)
{
    // Two pictures: Up is red, Disabled has white and mid-grey pixels.
    QImage glyph = strip(32, 16);
    glyph.setPixel(4, 4, qRgb(255, 0, 0));
    glyph.setPixel(16 + 1, 1, qRgb(255, 255, 255));
    glyph.setPixel(16 + 2, 1, qRgb(128, 128, 128));
    TButtonGlyph g;
    g.SetGlyph(glyph);
    ASSERT_EQ(g.NumGlyphs(), 2);
    const QColor light(250, 250, 250);
    const QColor dark(100, 100, 100);
    const QImage disabled = g.StateImage(bsDisabled, light, dark).toImage();
    // Still 17 x 17, the same size as the embossed image.
    EXPECT_EQ(disabled.size(), QSize(17, 17));
    // The Disabled picture's white comes out in the light colour and its mid-grey in the dark one,
    // at the picture's own coordinates (1, 1) and (2, 1).
    EXPECT_EQ(disabled.pixelColor(1, 1), light);
    EXPECT_EQ(disabled.pixelColor(2, 1), dark);
    EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 0);
    const QImage down = g.StateImage(bsDown, light, dark).toImage(); // beyond the strip: Up
    EXPECT_EQ(down.pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(down.pixel(0, 0)), 0);
}

TEST(ButtonGlyph, MaskAndAlphaMakePixelsTransparent)
{
    QImage glyph = strip(16, 16);
    glyph.setPixel(0, 0, qRgb(1, 2, 3));
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(Qt::black);
    // A white mask pixel makes (0, 0) clear although its colour is not the key.
    mask.setPixel(0, 0, qRgb(255, 255, 255));
    TButtonGlyph g;
    g.SetGlyph(glyph);
    g.SetGlyphMask(mask);
    const QImage up = g.StateImage(bsUp, Qt::white, Qt::gray).toImage();
    EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0);
    EXPECT_EQ(up.pixel(5, 5), QColor(Qt::magenta).rgb()); // the mask, not the key, decides

    QImage alpha(16, 16, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    alpha.setPixel(3, 3, qRgba(0, 0, 255, 255));
    // With the mask gone, the ARGB glyph's own alpha decides: the opaque blue pixel stays and the
    // transparent fill stays clear.
    g.SetGlyphMask({});
    g.SetGlyph(alpha);
    const QImage fromAlpha = g.StateImage(bsUp, Qt::white, Qt::gray).toImage();
    EXPECT_EQ(fromAlpha.pixel(3, 3), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(fromAlpha.pixel(15, 15)), 0);
}

TEST_F(ButtonTest, PaletteChangeRebuildsTheImages)
{
    auto* b = button();
    b->SetGlyph(strip(16, 16));
    b->setEnabled(false);
    b->Loaded();
    // The count is read after setEnabled(false) and Loaded(), so only a rebuild caused by the
    // palette change can raise it.
    const int built = b->ButtonGlyph().BuildCount();
    QPalette pal = testPalette();
    pal.setColor(QPalette::Light, QColor(255, 255, 0));
    b->setPalette(pal);
    EXPECT_GT(b->ButtonGlyph().BuildCount(), built);
}

TEST_F(ButtonTest, PaintsFlatHotAndDownByPaletteRoles)
{
    form.show();
    auto* b = button();
    b->SetShowBorderWhenInactive(true);
    const QPalette pal = testPalette();
    // (0, 0) is the top-left and (22, 21) the bottom-right pixel of the default 23 x 22 button.
    QImage image = b->grab().toImage();
    // Not hot yet, so ShowBorderWhenInactive alone draws no edge.
    EXPECT_EQ(image.pixelColor(0, 0), pal.color(QPalette::Button)); // flat, not hot: no border
    EXPECT_EQ(image.pixelColor(22, 21), pal.color(QPalette::Button));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 105));
    // The enter event makes the button hot; ShowBorderWhenInactive set above lets it turn hot even
    // if the form is not active.
    QApplication::sendEvent(b, &enter);
    image = b->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), pal.color(QPalette::Light)); // raised inner edge
    EXPECT_EQ(image.pixelColor(22, 21), pal.color(QPalette::Dark));

    QEvent leave(QEvent::Leave);
    // The leave ends the hot state first, so the grab below shows the down look alone.
    QApplication::sendEvent(b, &leave);
    // A group index is needed, as without one Down stays false.
    b->SetGroupIndex(1);
    b->SetDown(true);
    image = b->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), pal.color(QPalette::Dark)); // sunken
    EXPECT_EQ(image.pixelColor(22, 21), pal.color(QPalette::Light));
    // The down pattern: highlight where row and column are both even or both odd.
    EXPECT_EQ(image.pixelColor(2, 2), pal.color(QPalette::Light));
    EXPECT_EQ(image.pixelColor(3, 2), pal.color(QPalette::Button));
    EXPECT_EQ(image.pixelColor(3, 3), pal.color(QPalette::Light));
    // Turning the highlight off leaves the face plain at a pixel the pattern had lit.
    b->SetHighlightWhenDown(false);
    image = b->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), pal.color(QPalette::Button));
}

TEST_F(ButtonTest, DisabledCaptionIsDrawnTwiceAndArrowInShadow)
{
    form.show();
    auto* b = button(QStringLiteral("Ab"));
    b->resize(60, 22);
    b->SetDropdownAlways(true);
    b->setEnabled(false);
    const QImage image = b->grab().toImage();
    const QPalette pal = testPalette();
    bool light = false;
    bool dark = false;
    // Widened by one pixel down and right to take in the highlight copy of the caption.
    const QRect text = b->CurrentLayout().textBounds.adjusted(0, 0, 1, 1);
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            light = light || image.pixelColor(x, y) == pal.color(QPalette::Light);
            dark = dark || image.pixelColor(x, y) == pal.color(QPalette::Dark);
        }
    }
    EXPECT_TRUE(light);
    EXPECT_TRUE(dark);
    // The arrow: its top row (5 pixels) in shadow, the highlight copy one pixel down and right.
    const TButtonLayoutResult layout = b->CurrentLayout();
    ASSERT_TRUE(layout.hasArrow);
    const int x = layout.arrowPos.x() + b->DropdownArrowWidth() / 2;
    const int y = layout.arrowPos.y();
    for (int dx = -2; dx <= 2; ++dx)
        EXPECT_EQ(image.pixelColor(x + dx, y), pal.color(QPalette::Dark)) << dx;
    // One pixel right and three down is a point of the highlight copy not covered by the shadow.
    EXPECT_EQ(image.pixelColor(x + 1, y + 3), pal.color(QPalette::Light));
}

TEST_F(ButtonTest, FontColourPaintsTheCaption)
{
    form.show();
    auto* b = button(QStringLiteral("W"));
    b->SetFontColor(QColor(0, 0, 255));
    const QImage image = b->grab().toImage();
    bool blue = false;
    // Any single pixel in exactly this blue passes, so softened glyph edges do not matter.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue = blue || image.pixelColor(x, y) == QColor(0, 0, 255);
    EXPECT_TRUE(blue);
}

} // namespace
