// The line control draws exactly the chosen sides of its rectangle.
#include <gtest/gtest.h>

#include <QImage>

#include "controls/pelline/PelLine.h"

namespace {

// Renders the control on white and returns the image.
QImage render(TPelLine& line)
{
    // An RGB32 image filled white lets pixel() be compared directly with qRgb values.
    QImage image(line.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Only DrawChildren is passed, without DrawWindowBackground, so the only pixels that change
    // are the ones the control paints itself.
    line.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return image;
}

// True when every pixel of row y equals c.
bool rowIs(const QImage& img, int y, QRgb c)
{
    for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != c)
            return false;
    return true;
}

bool columnIs(const QImage& img, int x, QRgb c)
{
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x, y) != c)
            return false;
    return true;
}

} // namespace

TEST(PelLine, DrawsOnlyTheChosenSides)
{
    struct Case {
        TPelLine::TLinePositions lines;
        bool left, top, right, bottom;
    };
    // Each case lists the expected state of each side, checked on the outer column 0, row 0,
    // column 19 and row 9 of a 20 by 10 control.
    const Case cases[] = {
        { TPelLine::lpLeft | TPelLine::lpBottom, true, false, false, true },
        { TPelLine::lpTop, false, true, false, false },
        { TPelLine::lpRight, false, false, true, false },
        { TPelLine::lpLeft | TPelLine::lpTop | TPelLine::lpRight | TPelLine::lpBottom, true, true, true,
            true },
    };
    const QRgb red = qRgb(255, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    for (const Case& c : cases) {
        TPelLine line;
        line.resize(20, 10);
        line.setPenColor(Qt::red);
        line.setDrawLines(c.lines);
        const QImage img = render(line);
        EXPECT_EQ(columnIs(img, 0, red), c.left) << c.lines;
        EXPECT_EQ(rowIs(img, 0, red), c.top) << c.lines;
        EXPECT_EQ(columnIs(img, 19, red), c.right) << c.lines;
        EXPECT_EQ(rowIs(img, 9, red), c.bottom) << c.lines;
        // The inside stays untouched.
        EXPECT_EQ(img.pixel(10, 5), white);
    }
}

TEST(PelLine, LeftAndBottomMakeAnL)
{
    TPelLine line;
    line.resize(12, 8);
    line.setDrawLines(TPelLine::lpLeft | TPelLine::lpBottom);
    const QImage img = render(line);
    // No pen colour is set here, and the drawn pixels are expected to be black.
    const QRgb black = qRgb(0, 0, 0);
    // The bottom line reaches the left edge; the top right corner stays empty.
    EXPECT_EQ(img.pixel(0, 7), black);
    EXPECT_EQ(img.pixel(11, 7), black);
    EXPECT_EQ(img.pixel(0, 0), black);
    // The far end of the top row, at (11, 0), stays free of black because the top side is not
    // chosen.
    EXPECT_NE(img.pixel(11, 0), black);
}

TEST(PelLine, EmptySetDrawsNothing)
{
    TPelLine line;
    line.resize(10, 10);
    line.setDrawLines(0);
    const QImage img = render(line);
    // With the empty set, all 100 pixels must stay white.
    for (int y = 0; y < 10; ++y)
        EXPECT_TRUE(rowIs(img, y, qRgb(255, 255, 255))) << y;
    EXPECT_EQ(line.DrawLines(), 0u);
}

TEST(PelLine, SettersStoreAndDropUnknownBits)
{
    TPelLine line;
    // 0xF0 sets bits outside the known sides; only lpTop is kept.
    line.setDrawLines(0xF0 | TPelLine::lpTop);
    EXPECT_EQ(line.DrawLines(), TPelLine::TLinePositions(TPelLine::lpTop));
    line.setPenColor(QColor(73, 73, 67));
    EXPECT_EQ(line.PenColor(), QColor(73, 73, 67));
}
