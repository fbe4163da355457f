// The picture clip and the real-size icons.
#include <QBuffer>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include "tests/toolkit/extended/ImageFixtures.h"
#include "controls/extended/ClipIcon.h"
#include "controls/extended/PicClip.h"

namespace {

// The pixel at (x, y) is rgb(x, y, (3x+y) & 255), so a cell's pixels reveal which source
// coordinates they came from.
QImage stripes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x, y, (x * 3 + y) & 255));
    return image;
}

TEST(PicClip, CellsCutTheGrid)
{
    TPicClip clip;
    clip.SetCols(18);
    clip.SetPicture(stripes(100, 10));
    // 100 / 18 = 5 pixels per cell, and 18 × 5 = 90, which leaves 10 columns over. Cell 17 starts
    // at 17 × 5 = 85.
    EXPECT_EQ(clip.Width(), 5); // the last 10 pixels are never used
    EXPECT_EQ(clip.CellCount(), 18);
    const QImage& cell = clip.GetCell(17);
    ASSERT_EQ(cell.size(), QSize(5, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(cell.pixel(x, y), stripes(100, 10).pixel(85 + x, y));
    try {
        // Index 18 equals the cell count, so it is out of range. The message names the bad index.
        clip.GetCell(18);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (18)"));
    }
    // A grid of 2^31 - 1 by 2^31 - 1: the count and the bounds check stay right in 64 bits.
    clip.SetCols(2147483647);
    clip.SetRows(2147483647);
    EXPECT_EQ(clip.CellCount(), qint64(2147483647) * 2147483647);
    // 100 / 2147483647 gives a cell width of 0, so the last valid cell is a null image.
    EXPECT_TRUE(clip.GetCell(qint64(2147483647) * 2147483647 - 1).isNull()); // a zero-width cell
    EXPECT_THROW(clip.GetCell(qint64(2147483647) * 2147483647), EInvalidOperation);
    // Setting the cell width recomputes the column count: 100 / 25 = 4.
    clip.SetWidth(25);
    EXPECT_EQ(clip.Cols(), 4);
}

TEST(PicClip, MaskColourAndChanges)
{
    TPicClip clip;
    int changes = 0;
    QObject::connect(&clip, &TPicClip::OnChange, &clip, [&] { ++changes; });
    QImage image = stripes(20, 10);
    image.setPixel(0, 9, qRgb(1, 2, 3));
    clip.SetPicture(image);
    EXPECT_EQ(changes, 1);
    // Until one is set, the mask colour is taken from the picture's bottom-left pixel, (0, 9), and
    // counts as not stored.
    EXPECT_EQ(clip.MaskColor(), RGB(1, 2, 3)); // the bottom-left pixel
    EXPECT_FALSE(clip.IsMaskColorStored());
    // Setting the value it already has fires no change, but a different colour does and becomes
    // stored.
    clip.SetMaskColor(RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);
    clip.SetMaskColor(clRed);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(clip.IsMaskColorStored());
    clip.SetGraphic(QIcon(QPixmap::fromImage(image)), QSize(20, 10));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(clip.MaskColor(), clOlive);
    // Two columns over 20 pixels give 10 × 10 cells.
    clip.SetCols(2);
    const QImage& cell = clip.GetCell(1);
    EXPECT_EQ(cell.size(), QSize(10, 10));
}

TEST(PicClip, FillsAnImageList)
{
    TPicClip clip;
    clip.SetCols(4);
    clip.SetRows(2);
    QImage image = stripes(40, 20);
    image.setPixel(0, 19, qRgb(9, 9, 9));
    image.setPixel(15, 3, qRgb(9, 9, 9));
    // The 4 × 2 grid on 40 × 20 gives eight 10 × 10 cells. (0, 19) fixes the mask colour, and (15,
    // 3) falls in cell 1 at local position (5, 3).
    clip.SetPicture(image);
    TPicClipImageList list;
    int changes = 0;
    QObject::connect(&list, &TPicClipImageList::OnChange, &list, [&] { ++changes; });
    clip.AssignTo(list);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(list.Count(), 8);
    EXPECT_EQ(list.Width, 10);
    EXPECT_EQ(list.Height, 10);
    // The pixel in the mask colour becomes transparent, while its neighbour at (4, 3) stays
    // opaque.
    EXPECT_EQ(qAlpha(list.Images[1].pixel(5, 3)), 0); // the mask colour is transparent
    EXPECT_EQ(qAlpha(list.Images[1].pixel(4, 3)), 255);
    // With Masked off, the list is unmasked and the same pixel stays opaque.
    clip.Masked = false;
    clip.AssignTo(list);
    EXPECT_FALSE(list.Masked);
    EXPECT_EQ(qAlpha(list.Images[1].pixel(5, 3)), 255);
    TPicClip empty;
    // A clip with no picture cannot fill a list.
    EXPECT_THROW(empty.AssignTo(list), EConvertError);
    TPicClip copy;
    copy.Assign(clip);
    EXPECT_EQ(copy.Cols(), 4);
    EXPECT_EQ(copy.GetCell(7).pixel(0, 0), clip.GetCell(7).pixel(0, 0));
}

TEST(ClipIcon, RealSizeIconsSizesAndClipboard)
{
    fixtures::IcoImage small;
    small.width = small.height = 16;
    small.bits = 4;
    small.colorCountByte = 16;
    fixtures::IcoImage large = small;
    large.width = large.height = 48;
    large.bits = 8;
    large.colorCountByte = 0;
    TIcon icon;
    const fixtures::Bytes file = fixtures::icoFile({ small, large });
    icon.LoadFromBytes(file.data(), file.size());
    // The second argument chooses between the entries: 0 gives the 48-pixel one, and 256 gives the
    // 16-pixel one.
    EXPECT_EQ(ClipIcon::CreateRealSizeIcon(icon, 0).size(), QSize(48, 48));
    EXPECT_EQ(ClipIcon::CreateRealSizeIcon(icon, 256).size(), QSize(16, 16));
    EXPECT_FALSE(ClipIcon::CreateRealSizeIcon(TIcon {}).isNull()); // the standard icon

    // A null image defaults to 32 × 32, and other images keep their own size.
    EXPECT_EQ(ClipIcon::GetIconSize(QImage()), QSize(32, 32));
    EXPECT_EQ(ClipIcon::GetIconSize(QImage(20, 24, QImage::Format_ARGB32)), QSize(20, 24));
    // A monochrome image has its height halved: 16 × 32 gives 16 × 16.
    EXPECT_EQ(ClipIcon::GetIconSize(QImage(16, 32, QImage::Format_Mono)), QSize(16, 16));

    QMimeData mime;
    ClipIcon::IconToMimeData(icon, &mime);
    TIcon back;
    ASSERT_TRUE(ClipIcon::IconFromMimeData(&mime, back));
    // The clipboard round trip returns the icon file byte for byte. Junk under the same MIME type
    // is rejected.
    EXPECT_EQ(back.Data(), file);
    mime.setData(ClipIcon::kIconMimeType, "junk");
    EXPECT_FALSE(ClipIcon::IconFromMimeData(&mime, back));
}

TEST(ClipIcon, PngEntriesDecodeThroughQt)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    fixtures::Bytes file;
    // These write the ICO header: reserved 0, type 1, and one entry.
    fixtures::put16(file, 0);
    fixtures::put16(file, 1);
    fixtures::put16(file, 1);
    // The directory entry: 20 × 20, 0 colours, reserved, 1 plane, 32 bits per pixel, followed by
    // the data size and offset.
    fixtures::append(file, fixtures::Bytes { 20, 20, 0, 0, 1, 0, 32, 0 });
    fixtures::put32(file, uint32_t(png.size()));
    // The data starts at 22, after the 6-byte header and the 16-byte entry.
    fixtures::put32(file, 22);
    file.insert(file.end(), png.begin(), png.end());
    TIcon icon;
    icon.LoadFromBytes(file.data(), file.size());
    const QPixmap pixmap = ClipIcon::CreateRealSizeIcon(icon, 0);
    ASSERT_EQ(pixmap.size(), QSize(20, 20));
    // The PNG entry is decoded and keeps its exact colour.
    EXPECT_EQ(pixmap.toImage().pixel(3, 3), qRgba(10, 20, 30, 255));
}

} // namespace
