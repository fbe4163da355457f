/*
 * Tests the picture container and its pictures: name lookup among the container's items, loading
 * still images and GIFs whose frames are decoded one at a time, and copying through Assign. It
 * also covers loading by source string and the cache that keeps one picture per source. Signal
 * spies count OnChange, fired when a picture's bytes change, separately from OnFrameChange, fired
 * when another frame is selected. Sources are checked to read only resources and regular files, so
 * a FIFO or a device yields an empty picture.
 */
#include "toolkit/htmltext/PictureContainer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "tests/toolkit/markup/GifFixture.h"

using namespace Qt::Literals::StringLiterals;

TEST(PictureContainer, PictureByNameIgnoresCase)
{
    TPictureContainer c;
    EXPECT_EQ(c.Version(), u"1.0.0.0"_s);
    EXPECT_EQ(c.GetVersionNumber(), 0x01000000);
    c.Add().Name = u"other"_s;
    TPictureItem& logo = c.Add();
    logo.Name = u"logo"_s;
    logo.Tag = 7;
    c.Add().Name = u"LOGO"_s;
    // Both logo and LOGO match, and the earlier item is returned.
    EXPECT_EQ(c.PictureByName(u"LOGO"_s), &logo.Picture); // the first match
    EXPECT_EQ(c.PictureByName(u"nothing"_s), nullptr);
    TPictureItem copy;
    logo.Picture.LoadFromBytes(GifFixture::threeFrames());
    // Assign copies name, tag and the picture's original bytes.
    copy.Assign(logo);
    EXPECT_EQ(copy.Name, u"logo"_s);
    EXPECT_EQ(copy.Tag, 7);
    EXPECT_EQ(copy.Picture.SaveToBytes(), GifFixture::threeFrames());
}

TEST(PictureContainer, GifFramesDecodeOneAtATime)
{
    THTMLPicture pic;
    QSignalSpy changes(&pic, &THTMLPicture::OnChange);
    QSignalSpy frameChanges(&pic, &THTMLPicture::OnFrameChange);
    ASSERT_TRUE(pic.LoadFromBytes(GifFixture::threeFrames()));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(frameChanges.size(), 0);
    EXPECT_FALSE(pic.Empty());
    EXPECT_EQ(pic.FrameCount(), 3);
    EXPECT_EQ(pic.Image().size(), QSize(10, 10));
    EXPECT_EQ(pic.Image().pixelColor(5, 5), QColor(Qt::red));
    // Image returns only the selected frame's own area, and FrameRect places it within the 10 by
    // 10 animation.
    pic.SetFrame(2);
    EXPECT_EQ(frameChanges.size(), 1);
    EXPECT_EQ(changes.size(), 1); // a frame is no change of the bytes
    EXPECT_EQ(pic.FrameRect(), QRect(2, 3, 4, 4));
    EXPECT_EQ(pic.AnimationSize(), QSize(10, 10));
    ASSERT_EQ(pic.Image().size(), QSize(4, 4));
    EXPECT_EQ(pic.Image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(pic.Image().pixelColor(3, 3), QColor(Qt::green));
    pic.SetFrame(3);
    EXPECT_EQ(pic.FrameRect(), QRect(5, 5, 3, 2));
    ASSERT_EQ(pic.Image().size(), QSize(3, 2));
    EXPECT_EQ(pic.Image().pixelColor(1, 1), QColor(Qt::blue));
    // Drawing puts the frame at the rectangle's top-left at its natural size.
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Frame 3 is 3 by 2, so drawn at (4, 4) it covers x = 4 to 6 and x = 7 stays white;
    // FrameRect's offset plays no part.
    pic.Draw(&painter, QRect(4, 4, 10, 10));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(7, 4), QColor(Qt::white));
    // Assign copies the bytes and fires OnChange.
    THTMLPicture other;
    QSignalSpy otherChanges(&other, &THTMLPicture::OnChange);
    other.Assign(&pic);
    EXPECT_EQ(otherChanges.size(), 1);
    EXPECT_EQ(other.SaveToBytes(), GifFixture::threeFrames());
    other.Assign(nullptr);
    EXPECT_TRUE(other.Empty());
    EXPECT_TRUE(other.SaveToBytes().isEmpty());
    // Without bytes a frame is only remembered.
    QSignalSpy otherFrames(&other, &THTMLPicture::OnFrameChange);
    other.SetFrame(2);
    EXPECT_EQ(otherFrames.size(), 0);
    EXPECT_EQ(other.Frame(), 2);
}

TEST(PictureContainer, NonGifAndBadData)
{
    THTMLPicture pic;
    // A truncated GIF header fails, records the error text, and leaves no frames (-1) and no
    // image.
    EXPECT_FALSE(pic.LoadFromBytes(QByteArray("GIF8")));
    EXPECT_EQ(pic.FrameCount(), -1);
    EXPECT_TRUE(pic.Image().isNull());
    EXPECT_EQ(pic.LastError(), u"Could not load image. Invalid format"_s);
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::cyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    // Non-GIF formats load as a single image and report -1 frames.
    EXPECT_TRUE(pic.LoadFromBytes(bytes));
    EXPECT_EQ(pic.FrameCount(), -1);
    EXPECT_EQ(pic.Width(), 3);
    EXPECT_EQ(pic.Height(), 2);
}

TEST(PictureContainer, SourcesLoadOnlyResourcesAndRegularFiles)
{
    THTMLPicture pic;
    pic.LoadFromSource(u"RES://missing"_s);
    EXPECT_TRUE(pic.Empty());
    pic.LoadFromSource(u"FILE:///no/such/file.gif"_s);
    EXPECT_TRUE(pic.Empty());
    pic.LoadFromSource(u"http://example.invalid/a.png"_s);
    EXPECT_TRUE(pic.Empty());
    // Network sources are not fetched, and the URL is only remembered.
    EXPECT_EQ(pic.URL(), u"http://example.invalid/a.png"_s);

    QTemporaryDir dir;
    const QString gif = dir.filePath(u"a.gif"_s);
    QFile f(gif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GifFixture::threeFrames());
    f.close();
    pic.LoadFromSource(u"file://"_s + gif);
    EXPECT_FALSE(pic.Empty());
    EXPECT_EQ(pic.FrameCount(), 3);
    // A FIFO or a device must not hang the list: only regular files are read.
    const QString fifo = dir.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    THTMLPicture fromFifo;
    fromFifo.LoadFromSource(u"FILE://"_s + fifo);
    EXPECT_TRUE(fromFifo.Empty());
    THTMLPicture fromDevice;
    // /dev/zero is a character device and is refused through LoadFromFile as well.
    fromDevice.LoadFromFile(u"/dev/zero"_s);
    EXPECT_TRUE(fromDevice.Empty());
    // The cache finds an entry by its exact source.
    THTMLPictureCache cache;
    THTMLPicture* a = cache.picture(u"FILE://"_s + gif);
    EXPECT_FALSE(a->Empty());
    EXPECT_EQ(cache.picture(u"FILE://"_s + gif), a);
    // Keys are compared as exact strings, so a differently cased scheme makes a second entry and a
    // second load.
    EXPECT_NE(cache.picture(u"file://"_s + gif), a);
    EXPECT_EQ(cache.count(), 2);
}
