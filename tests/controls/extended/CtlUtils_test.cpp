/*
 * Checks the CtlUtils drawing and helper routines by painting into offscreen QImages and reading
 * back single pixels. The drawing tests start from a canvas filled with one plain colour, so any
 * pixel still in that colour shows an area the routine left untouched. The helpers cover
 * gradients, cells cut from a glyph strip, transparent and stretched bitmaps, embossed disabled
 * images and captions shortened to a width. The last tests check the not-implemented message and
 * abort, the missing-resource error and the cursor table.
 */
#include "controls/extended/CtlUtils.h"
#include "controls/extended/ExConst.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <gtest/gtest.h>

#include "framework/MessageBox.h"
#include "framework/widgets/ColorsQt.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace CtlUtils;

namespace {

// Resolves a TColor, including system colour constants such as clBtnShadow, to the RGB that
// ColorsQt gives it, so it can be compared with a painted pixel.
QRgb rgb(TColor c)
{
    return ColorsQt::toQColor(c).rgb();
}

TEST(CtlUtils, GradientPixels)
{
    // A magenta fill shows any row the gradient failed to cover.
    QImage image(10, 100, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        // Black to (248, 0, 0), direction 0, 32 colours. The expectations below divide the 100
        // rows into 32 bands of 3 rows each, which covers 96 rows.
        GradientFillRect(p, image.rect(), clBlack, RGB(248, 0, 0), 0, 32);
    }
    // The band is y / 3, and its red is MulDiv(248, band, 31). For example, y = 10 is band 3, and
    // 248 * 3 / 31 = 24.
    for (int y = 0; y < 96; ++y) {
        const int band = y / 3;
        const int red = MulDiv(248, band, 31);
        EXPECT_EQ(image.pixel(5, y), qRgb(red, 0, 0)) << y;
    }
    // The 4 rows left below the last band take the end colour.
    for (int y = 96; y < 100; ++y)
        EXPECT_EQ(image.pixel(0, y), qRgb(248, 0, 0)) << y;

    // Vertical bands left to right; an empty rectangle draws nothing.
    QImage wide(40, 2, QImage::Format_RGB32);
    wide.fill(Qt::magenta);
    {
        QPainter p(&wide);
        // Direction 2 lays bands from left to right, so the leftmost column is white and the
        // rightmost is black.
        GradientFillRect(p, wide.rect(), clWhite, clBlack, 2, 4);
        // This rectangle has zero width; the white pixel checked at (0, 0) proves no red was
        // drawn.
        GradientFillRect(p, QRect(0, 0, 0, 2), clRed, clRed, 2, 4);
    }
    EXPECT_EQ(wide.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(wide.pixel(39, 1), qRgb(0, 0, 0));
}

TEST(CtlUtils, GlyphCutterCells)
{
    QImage strip(40, 20, QImage::Format_RGB32);
    // Each pixel gets (x / 10 * 50, y / 10 * 100, 0), giving a grid of four by two 10 x 10 blocks.
    // The top-left pixel of each block names its column and row.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            strip.setPixel(x, y, qRgb(x / 10 * 50, y / 10 * 100, 0));
    // Index 5 with 4 columns and 2 rows is column 5 % 4 = 1 and row 5 / 4 = 1. That cell starts at
    // (10, 10), whose colour is (50, 100, 0).
    const struct {
        int columns, index, rows;
        QSize size;
        QRgb topLeft;
    } cases[] = {
        { 4, 0, 1, QSize(10, 20), qRgb(0, 0, 0) }, { 4, 3, 1, QSize(10, 20), qRgb(150, 0, 0) },
        { 4, 5, 2, QSize(10, 10), qRgb(50, 100, 0) }, // column 1, row 1
        { 0, 0, 0, QSize(40, 20), qRgb(0, 0, 0) }, // below 1 counts as 1
        { 4, -2, 1, QSize(10, 20), qRgb(0, 0, 0) }, // negative index counts as 0
    };
    for (const auto& c : cases) {
        const QImage cell = GlyphCutter(strip, c.columns, c.index, c.rows);
        EXPECT_EQ(cell.size(), c.size) << c.index;
        EXPECT_EQ(cell.pixel(0, 0), c.topLeft) << c.index;
    }
    // A null source gives a null cell rather than an empty image of some size.
    EXPECT_TRUE(GlyphCutter(QImage(), 2, 0, 1).isNull());
}

TEST(CtlUtils, TransparentDraw)
{
    // The corners are green and a single pixel is red, so each transparency rule leaves a
    // different pattern behind.
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 255, 0)); // green background
    bitmap.setPixel(1, 1, qRgb(255, 0, 0)); // one red pixel
    QImage dest(4, 4, QImage::Format_RGB32);

    // clDefault: the bottom-left pixel (green) is transparent.
    dest.fill(Qt::blue);
    {
        QPainter p(&dest);
        // With clDefault the green background is transparent: blue stays at (0, 0) while the red
        // pixel is copied.
        DrawBitmapTransparent(p, 0, 0, bitmap, clDefault);
    }
    EXPECT_EQ(dest.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(dest.pixel(1, 1), qRgb(255, 0, 0));

    // An explicit colour; clNone draws everything.
    dest.fill(Qt::blue);
    {
        QPainter p(&dest);
        // With red as the transparent colour, the red pixel keeps the blue beneath it and the
        // green is drawn.
        DrawBitmapTransparent(p, 0, 0, bitmap, RGB(255, 0, 0));
    }
    EXPECT_EQ(dest.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(dest.pixel(2, 2), qRgb(0, 255, 0));
    dest.fill(Qt::blue);
    {
        QPainter p(&dest);
        DrawBitmapTransparent(p, 0, 0, bitmap, clNone);
    }
    EXPECT_EQ(dest.pixel(0, 0), qRgb(0, 255, 0));

    // Stretched 2x: each source pixel covers 2x2 destination pixels.
    QImage big(8, 8, QImage::Format_RGB32);
    big.fill(Qt::blue);
    {
        QPainter p(&big);
        // An empty source rectangle stretches the whole 4 x 4 bitmap to 8 x 8. Source pixel (1, 1)
        // lands on (2..3, 2..3), and (4, 4) comes from green source pixel (2, 2), which is
        // transparent.
        StretchBitmapRectTransparent(p, 0, 0, 8, 8, bitmap, QRect(), clDefault);
    }
    EXPECT_EQ(big.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(big.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(big.pixel(4, 4), qRgb(0, 0, 255));

    // Monochrome: white is transparent whatever colour is asked for.
    QImage mono(4, 4, QImage::Format_Mono);
    mono.setColorCount(2);
    mono.setColor(0, qRgb(255, 255, 255));
    mono.setColor(1, qRgb(0, 0, 0));
    mono.fill(0);
    mono.setPixel(2, 2, 1);
    EXPECT_EQ(TransparentColorOf(mono, RGB(1, 2, 3)), clWhite);
    dest.fill(Qt::blue);
    {
        QPainter p(&dest);
        // The white background stays transparent and only the black pixel reaches the destination.
        DrawBitmapTransparent(p, 0, 0, mono, clDefault);
    }
    EXPECT_EQ(dest.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(dest.pixel(2, 2), qRgb(0, 0, 0));
}

TEST(CtlUtils, DisabledBitmapPattern)
{
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(qRgb(255, 255, 255)); // outline colour: white
    bitmap.setPixel(1, 1, qRgb(10, 20, 30));
    const TColor back = RGB(200, 200, 200);
    const TColor hi = RGB(255, 255, 255);
    const TColor sh = RGB(128, 128, 128);
    // Pixels of the outline colour become the background. Every other pixel is drawn in shadow,
    // and when the last flag is true the highlight sits one pixel down-right underneath it.
    const QImage out = CreateDisabledBitmapEx(bitmap, clWhite, back, hi, sh, true);
    ASSERT_EQ(out.size(), bitmap.size());
    EXPECT_EQ(out.pixel(0, 0), qRgb(200, 200, 200));
    EXPECT_EQ(out.pixel(1, 1), qRgb(128, 128, 128)); // shadow on top
    EXPECT_EQ(out.pixel(2, 2), qRgb(255, 255, 255)); // highlight at (+1, +1)
    // (2, 1) is only horizontally next to the shape, so neither the shadow nor the diagonal
    // highlight reaches it.
    EXPECT_EQ(out.pixel(2, 1), qRgb(200, 200, 200));
    // With the flag false no highlight is drawn, so (2, 2) keeps the background.
    const QImage flat = CreateDisabledBitmapEx(bitmap, clWhite, back, hi, sh, false);
    EXPECT_EQ(flat.pixel(2, 2), qRgb(200, 200, 200));
    EXPECT_EQ(flat.pixel(1, 1), qRgb(128, 128, 128));
    // The short form uses the button colours of the palette.
    const QImage themed = CreateDisabledBitmap(bitmap, clWhite);
    EXPECT_EQ(themed.pixel(1, 1), rgb(clBtnShadow));
    EXPECT_EQ(themed.pixel(0, 0), rgb(clBtnFace));
}

TEST(CtlUtils, DisabledImageListImage)
{
    QImage icon(3, 3, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.setPixel(0, 0, qRgba(255, 0, 0, 255));
    QImage dest(5, 5, QImage::Format_RGB32);
    dest.fill(Qt::blue);
    {
        QPainter p(&dest);
        // The opaque red pixel at icon (0, 0) lands on (1, 1) in grey, and its white highlight on
        // (2, 2). Transparent icon pixels, such as the one landing on (3, 3), leave the blue
        // destination alone.
        ImageListDrawDisabled(p, icon, 1, 1, clWhite, clGray, true);
    }
    EXPECT_EQ(dest.pixel(1, 1), qRgb(128, 128, 128));
    EXPECT_EQ(dest.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(dest.pixel(3, 3), qRgb(0, 0, 255));
}

TEST(CtlUtils, ShortenStringUsesFontMetrics)
{
    const QFontMetrics fm(QApplication::font());
    const QString text = QStringLiteral("A rather long caption for a column");
    // A width exactly equal to the text's advance returns the text unchanged.
    EXPECT_EQ(ShortenString(text, fm, fm.horizontalAdvance(text)), text);
    const int limit = fm.horizontalAdvance(QStringLiteral("A rather..."));
    const QString shortened = ShortenString(text, fm, limit);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("...")));
    EXPECT_LE(fm.horizontalAdvance(shortened), limit);
    // One more character would not fit.
    const QString head = shortened.chopped(3);
    // Adding one more character to the kept head, plus the ellipsis, exceeds the limit, so the
    // longest head that fits was chosen.
    EXPECT_GT(fm.horizontalAdvance(text.left(head.size() + 1) + QStringLiteral("...")), limit);
    // When no character fits, the result is the bare ellipsis, even though it is wider than the
    // limit.
    EXPECT_EQ(ShortenString(text, fm, 1), QStringLiteral("..."));
}

TEST(CtlUtils, NotImplementedShowsTheTextAndAbortsSilently)
{
    // The recorder captures the message boxes raised while it is alive instead of showing them.
    MessageBoxRecorder boxes;
    // The wait cursor is set beforehand; the last check expects no override cursor to remain
    // afterwards.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    EXPECT_THROW(NotImplemented(), EAbort);
    EXPECT_EQ(boxes.texts, QStringList { QStringLiteral("Function not yet implemented") });
    for (const MessageBoxRecorder::Box& box : boxes.all)
        EXPECT_EQ(box.flags & MsgBox::kIconInformation, unsigned(MsgBox::kIconInformation));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CtlUtils, ResourcesAndCursors)
{
    EXPECT_THROW(LoadBitmapResource(QStringLiteral("NO_SUCH_BITMAP")), EResNotFound);
    EXPECT_EQ(ExConst::Cursor(ExConst::crHand).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ExConst::Cursor(ExConst::crDragHand).shape(), Qt::DragMoveCursor);
    EXPECT_TRUE(ExConst::HasCursor(ExConst::crHand));
    // An unknown cursor id falls back to the arrow rather than failing.
    EXPECT_EQ(ExConst::Cursor(-12345).shape(), Qt::ArrowCursor);
    EXPECT_FALSE(IsForegroundTask());
}

} // namespace
