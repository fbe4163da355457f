// What our writers produce, read by Qt's own BMP and GIF readers as independent oracles, and
// files made by another encoder read by ours.
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>

#include <gtest/gtest.h>

#include "tests/toolkit/extended/ImageFixtures.h"
#include "toolkit/extended/ExGIF.h"
#include "controls/extended/ExGIFQt.h"
#include "controls/extended/ExGraphQt.h"
#include "tests/support/TestPaths.h"

using namespace ExGraph;

namespace {

// Wraps the byte vector as a QByteArray so Qt's readers can parse it.
QByteArray bytesOf(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Red follows x from 0 to 255, green follows y, and blue is the low byte of x*y. With w=13, x=12
// gives 12*255/12 = 255. It divides by w-1 and h-1, so both must be at least 2.
Bitmap gradient(int w, int h)
{
    Bitmap b = Bitmap::rgb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixels[size_t(y * w + x)] = MakeRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x * y) & 255);
    return b;
}

// For each depth and reduction method, the same BMP bytes go to Qt and to ReadBmp. Every pixel
// must agree, with alpha forced to opaque by OR-ing 0xFF000000 so that only the RGB is compared.
TEST(ImageOracle, QtReadsOurBitmapsAtEveryDepthAndMethod)
{
    // A 24-bit row of 13 pixels is 39 bytes and is padded to 40. A 1-bit row needs 13 bits, so 2
    // bytes padded to 4.
    const Bitmap source = gradient(13, 7); // odd width: row padding
    struct Case {
        TPixelFormat format;
        TReductionMethod method;
    };
    for (const Case& c :
        { Case { pf1bit, rmPopularity }, Case { pf4bit, rmPopularity }, Case { pf8bit, rmPopularity },
            Case { pf8bit, rmMedianCut }, Case { pf8bit, rmCube784 }, Case { pf8bit, rmCube666 },
            Case { pf8bit, rmChannelCycle }, Case { pf8bit, rmGrayscale }, Case { pf24bit, rmPopularity } }) {
        const std::vector<uint8_t> file = BitmapToMemoryStream(source, c.format, c.method);
        const QImage qt = QImage::fromData(bytesOf(file), "BMP");
        ASSERT_FALSE(qt.isNull()) << c.format << " " << c.method;
        const Bitmap ours = ReadBmp(file.data(), file.size());
        ASSERT_EQ(qt.size(), QSize(13, 7));
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 13; ++x) {
                ASSERT_EQ(qt.pixel(x, y) | 0xFF000000u, ours.colorAt(x, y) | 0xFF000000u)
                    << c.format << " " << c.method << " " << x << "," << y;
            }
        }
        // Only the 24-bit file keeps the source exactly. Lower depths are reduced, so for them
        // only the two readers are compared.
        if (c.format == pf24bit) {
            EXPECT_EQ(ours.pixels, source.pixels);
        }
    }
}

TEST(ImageOracle, QtReadsOurGifFramesDelaysAndLoops)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(37, 23, 8, 11));
    gif.AddFrame(fixtures::randomIndexed(256, 256, 8, 12)); // forces table resets
    gif.AddFrame(gradient(40, 30)); // reduced by popularity
    gif.AddFrame(fixtures::randomIndexed(5, 9, 1, 13));
    gif.Frame(0).Delay = 120;
    gif.Frame(1).Delay = 50;
    // Last, so that the comparison does not depend on how Qt's reader carries a transparent
    // index into later frames (with it earlier, a later frame showed holes in Qt's output).
    gif.Frame(3).TransparentColor = gif.Frame(3).Bitmap().palette[1];
    gif.Looping = true;
    gif.RepeatCount = 4;
    const std::vector<uint8_t> file = gif.SaveToBytes();

    QByteArray bytes = bytesOf(file);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead());
    // Qt must find all four frames and report the loop count that RepeatCount stored.
    EXPECT_EQ(reader.imageCount(), 4);
    EXPECT_EQ(reader.loopCount(), 4);
    TGIFImage ours;
    ours.LoadFromBytes(file.data(), file.size());
    for (int i = 0; i < 4; ++i) {
        const QImage qt = reader.read();
        const int delay = reader.nextImageDelay(); // the delay after the image just read
        ASSERT_FALSE(qt.isNull()) << i;
        TGIFFrame& frame = ours.Frame(i);
        // Only the first two frames were given delays, so only those are compared.
        if (i < 2) {
            EXPECT_EQ(delay, frame.Delay) << i;
        }
        const Bitmap& b = frame.Bitmap();
        const Bitmap& src = gif.Frame(i).Bitmap();
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                const QRgb q = qt.pixel(x, y);
                // Qt shows the frame below through transparent pixels.
                if (frame.TransparentColor
                    && (b.colorAt(x, y) & 0xFFFFFF) == (*frame.TransparentColor & 0xFFFFFF))
                    continue;
                ASSERT_EQ(q | 0xFF000000u, b.colorAt(x, y) | 0xFF000000u) << i << " " << x << "," << y;
                // For indexed sources the palette indexes must also survive encoding. The gradient
                // frame is RGB, so this check skips it.
                if (src.isIndexed()) {
                    ASSERT_EQ(b.indexes[size_t(y * b.width + x)], src.indexes[size_t(y * src.width + x)]);
                }
            }
        }
    }
}

TEST(ImageOracle, OursReadsFilesOfAnotherEncoderAsQtDoes)
{
    // TolerateErrors is off, so any decoding error in these files fails the test rather than being
    // worked around.
    for (const char* name : { "interlaced.gif", "frames.gif", "big8.gif" }) {
        QFile f(TestFixturesDir() + QStringLiteral("/gif/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        QByteArray bytes = f.readAll();
        TGIFImage ours;
        ours.TolerateErrors = false;
        ours.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "gif");
        ASSERT_EQ(reader.imageCount(), ours.Count()) << name;
        for (int i = 0; i < ours.Count(); ++i) {
            // Qt composes frames onto the screen; compare each frame's own rectangle.
            const QImage qt = reader.read().convertToFormat(QImage::Format_ARGB32);
            TGIFFrame& frame = ours.Frame(i);
            const Bitmap& b = frame.Bitmap();
            for (int y = 0; y < b.height; ++y) {
                for (int x = 0; x < b.width; ++x) {
                    if (frame.TransparentColor
                        && (b.colorAt(x, y) & 0xFFFFFF) == (*frame.TransparentColor & 0xFFFFFF))
                        continue;
                    ASSERT_EQ(
                        qt.pixel(frame.Left + x, frame.Top + y) | 0xFF000000u, b.colorAt(x, y) | 0xFF000000u)
                        << name << " frame " << i << " " << x << "," << y;
                }
            }
        }
        // Written back unchanged: the same file.
        const std::vector<uint8_t> again = ours.SaveToBytes();
        // For all three files the re-read only checks the frame count. Byte equality is checked
        // for frames.gif alone, at the end.
        TGIFImage reread;
        reread.LoadFromBytes(again.data(), again.size());
        EXPECT_EQ(reread.Count(), ours.Count());
    }
    QFile f(TestFixturesDir() + QStringLiteral("/gif/frames.gif"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    TGIFImage frames;
    frames.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    EXPECT_TRUE(frames.Looping);
    EXPECT_EQ(frames.RepeatCount, 2);
    EXPECT_EQ(frames.Frame(0).Delay, 50);
    EXPECT_TRUE(frames.Frame(1).LocalColorTable);
    EXPECT_EQ(frames.Frame(1).Disposal, 2);
    EXPECT_EQ(frames.Frame(1).Left, 3);
    // Saving reproduces frames.gif byte for byte, including its loop, delay, local table, disposal
    // and offset.
    EXPECT_EQ(frames.SaveToBytes(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TEST(ImageOracle, ClipboardFormsAndImageEdges)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(6, 4, 4, 21));
    gif.SaveToBytes(); // encodes the frame
    QMimeData mime;
    ExGIFQt::SaveToMimeData(gif, &mime);
    EXPECT_TRUE(mime.hasImage());
    ASSERT_TRUE(mime.hasFormat(ExGIFQt::kGifImageMimeType));
    // The image/gif payload is a complete GIF file, and its header carries the 87a version.
    EXPECT_EQ(mime.data(QStringLiteral("image/gif")).left(6), QByteArray("GIF87a"));
    TGIFImage back;
    ASSERT_TRUE(ExGIFQt::LoadFromMimeData(back, &mime));
    EXPECT_EQ(back.Frame(0).Bitmap().indexes, gif.Frame(0).Bitmap().indexes);

    QMimeData plain;
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    plain.setImageData(red);
    TGIFImage fromImage;
    // Plain image data with no GIF format also loads, and becomes a GIF of the image's size.
    ASSERT_TRUE(ExGIFQt::LoadFromMimeData(fromImage, &plain));
    EXPECT_EQ(fromImage.Width(), 3);

    const QImage frame = ExGIFQt::FrameImage(gif.Frame(0));
    // A 16-colour frame comes out as Indexed8 with 16 palette entries. BitmapFromImage maps it
    // back to 4 bits with the same indexes.
    EXPECT_EQ(frame.format(), QImage::Format_Indexed8);
    EXPECT_EQ(frame.colorCount(), 16);
    const Bitmap round = BitmapFromImage(frame);
    EXPECT_EQ(round.format, pf4bit);
    EXPECT_EQ(round.indexes, gif.Frame(0).Bitmap().indexes);
    // An empty QImage cannot be written and throws EInvalidGraphic.
    EXPECT_THROW(ExGraph::BitmapToMemoryStream(QImage(), pf8bit, rmPopularity), EInvalidGraphic);
}

} // namespace
