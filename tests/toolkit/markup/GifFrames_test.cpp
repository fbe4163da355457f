#include "toolkit/markup/GifFrames.h"

#include <gtest/gtest.h>

#include "tests/toolkit/markup/GifFixture.h"

TEST(GifFrames, CountsAndTrimsFrames)
{
    const QByteArray gif = GifFixture::threeFrames();
    EXPECT_TRUE(GifFrames::isGif(gif));
    EXPECT_EQ(GifFrames::frameCount(gif), 3);
    const GifFrames::Trimmed t2 = GifFrames::trimToFrame(gif, 2);
    EXPECT_EQ(t2.screen, QSize(10, 10));
    EXPECT_EQ(t2.frame, QRect(2, 3, 4, 4));
    EXPECT_EQ(GifFrames::frameCount(t2.data), 2); // frame 1 was cut out
    EXPECT_TRUE(t2.data.startsWith(gif.left(13 + 12)));
    const GifFrames::Trimmed t1 = GifFrames::trimToFrame(gif, 1);
    EXPECT_EQ(t1.data, gif);
    EXPECT_EQ(t1.frame, QRect(0, 0, 10, 10));
    // A frame number outside the animation passes the data whole.
    EXPECT_EQ(GifFrames::trimToFrame(gif, 4).data, gif);
    EXPECT_EQ(GifFrames::trimToFrame(gif, 0).data, gif);
}

TEST(GifFrames, ShortOrForeignDataIsNotAGif)
{
    EXPECT_FALSE(GifFrames::isGif(QByteArray("GIF8")));
    EXPECT_FALSE(GifFrames::isGif(QByteArray("GIF89a\x01\x00\x01\x00", 10))); // header cut short
    EXPECT_EQ(GifFrames::frameCount(QByteArray("GIF8")), -1);
    EXPECT_EQ(GifFrames::frameCount(QByteArray("\x89PNG\r\n\x1a\n0000000000", 18)), -1);
    // A graphic control extension at the very end is no frame start, and nothing is read past it.
    QByteArray cut = GifFixture::threeFrames().left(13 + 12 + 8);
    EXPECT_EQ(GifFrames::frameCount(cut), 0);
    const GifFrames::Trimmed t = GifFrames::trimToFrame(cut, 1);
    EXPECT_EQ(t.data, cut);
    EXPECT_TRUE(t.frame.isNull());
}
