/*
 * Checks TGIFImage through its byte form. Saving picks a signature, and graphic control extensions
 * carry delay, disposal and the transparent index. Colour tables are reduced and placed, comments
 * and the looping block round-trip, truncated or oversized input is tolerated or refused, and form
 * data is length-checked. Frames can also come from an animated cursor or another image. Inputs
 * come from image fixtures or hand-built GIF bytes; messageOf returns the text of the error a call
 * throws.
 */
#include "toolkit/extended/ExGIF.h"

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "toolkit/extended/AniFile.h"
#include "tests/support/ErrorText.h"

using namespace ExGraph;
using fixtures::Bytes;

namespace {

using TestErrors::messageOf;

// Red rises across x, green down y, and blue follows x xor y, so a 64 x 64 image has thousands of
// colours. std::max(1, ...) keeps a 1-pixel side from dividing by zero.
Bitmap photo(int w, int h)
{
    Bitmap b = Bitmap::rgb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixels[size_t(y * w + x)]
                = MakeRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x ^ y) & 255);
    return b;
}

TEST(ExGIF, SingleFrameIs87aAndTransparencyMakes89a)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(5, 4, 4, 1));
    Bytes file = gif.SaveToBytes();
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    // A 6-byte header, a 7-byte screen descriptor and a 16-entry table of 3 bytes each (48) put
    // the image separator at byte 61, so no extension is written.
    EXPECT_EQ(file[13 + 48], ','); // the image follows the 16-entry table directly

    TGIFImage transparent;
    transparent.Assign(fixtures::randomIndexed(5, 4, 4, 1));
    // The transparent colour is taken from palette entry 3, so the saved extension must point at
    // index 3.
    transparent.Frame(0).TransparentColor = transparent.Frame(0).Bitmap().palette[3];
    file = transparent.SaveToBytes();
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    // Extension introducer 0x21 and graphic control label 0xF9, block size 4, flags with only the
    // transparency bit, delay 0, index 3 and the block terminator.
    const uint8_t gce[] = { 0x21, 0xF9, 4, 0x01, 0, 0, 3, 0 };
    EXPECT_NE(std::search(file.begin(), file.end(), std::begin(gce), std::end(gce)), file.end());

    TGIFImage back;
    back.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(back.Frame(0).TransparentColor, transparent.Frame(0).TransparentColor);
    EXPECT_EQ(back.Frame(0).Bitmap().indexes, transparent.Frame(0).Bitmap().indexes);
}

TEST(ExGIF, TrueColourFrameIsReducedAndItsTableBecomesGlobal)
{
    TGIFImage gif;
    Bitmap few = Bitmap::rgb(6, 2);
    for (size_t i = 0; i < few.pixels.size(); ++i)
        few.pixels[i] = MakeRgb(int(i % 3) * 100, 50, 200);
    gif.Assign(few);
    // The second frame is true-colour with far more colours than a table holds, so saving has to
    // reduce it.
    gif.AddFrame(photo(64, 64)); // thousands of colours: popularity reduction
    const Bytes file = gif.SaveToBytes();
    TGIFImage back;
    back.LoadFromBytes(file.data(), file.size());
    ASSERT_EQ(back.Count(), 2);
    // The global table comes back with 256 entries, frame 0 uses it and frame 1 carries its own
    // table.
    EXPECT_EQ(back.Data()->colorTable.size(), 256u);
    EXPECT_FALSE(back.Frame(0).LocalColorTable);
    EXPECT_TRUE(back.Frame(1).LocalColorTable);
    const Bitmap& f0 = back.Frame(0).Bitmap();
    // Every pixel of the three-colour frame keeps its exact colour through saving and loading.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(f0.colorAt(i % 6, i / 6), few.pixels[size_t(i)]);
    const Bitmap& f1 = back.Frame(1).Bitmap();
    EXPECT_EQ(f1.width, 64);
    // The screen width follows the 64-pixel frame, not the 6-pixel first one.
    EXPECT_EQ(back.ScreenWidth, 64);
}

TEST(ExGIF, GraphicControlsDelayAndDisposal)
{
    const Bytes lzw = GifCore::EncodeLzw(Bytes { 1, 0 }.data(), 2, 1, 1);
    // 89a header for a 2 x 1 screen. Flag 0x80 declares a 2-entry global table: black, then white.
    Bytes file { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255 };
    // Two control extensions precede the image. The frame takes the delay of the first (20
    // hundredths, read as 200 ms) and the disposal (0x08 gives 2) and transparent index 1 of the
    // second.
    fixtures::append(file, Bytes { '!', 0xF9, 4, 0x04, 20, 0, 0, 0, '!', 0xF9, 4, 0x08 | 0x01, 5, 0, 1, 0 });
    fixtures::append(file, Bytes { ',', 0, 0, 0, 0, 2, 0, 1, 0, 0 });
    fixtures::append(file, lzw);
    file.push_back(';');
    TGIFImage gif;
    gif.LoadFromBytes(file.data(), file.size());
    EXPECT_EQ(gif.Frame(0).Delay, 200);
    EXPECT_EQ(gif.Frame(0).Disposal, 2);
    EXPECT_EQ(gif.Frame(0).TransparentColor, MakeRgb(255, 255, 255));
    EXPECT_TRUE(gif.Transparent());
}

TEST(ExGIF, TransparentIndexKeptWhenTheTableHoldsTheColourTwice)
{
    // Entries 1 and 3 are both black; the file says 3 is transparent.
    Bytes file { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x91, 0, 0 };
    // Flag 0x91 declares a 4-entry global table, and entries 1 and 3 are both black.
    fixtures::append(file, Bytes { 9, 9, 9, 0, 0, 0, 7, 7, 7, 0, 0, 0 });
    fixtures::append(file, Bytes { '!', 0xF9, 4, 0x01, 0, 0, 3, 0, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0 });
    fixtures::append(file, GifCore::EncodeLzw(Bytes { 1, 3 }.data(), 2, 1, 2));
    file.push_back(';');
    TGIFImage gif;
    gif.LoadFromBytes(file.data(), file.size());
    // A byte-for-byte re-save shows the transparent index stays 3, not the first matching black
    // entry.
    EXPECT_EQ(gif.SaveToBytes(), file);
}

TEST(ExGIF, SettersEqualityAndCopyOnWrite)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(3, 3, 1, 2));
    // Resizing throws kCannotResize and leaves the width at 3.
    EXPECT_EQ(messageOf([&] { gif.SetWidth(4); }), GifCore::kCannotResize);
    EXPECT_EQ(messageOf([&] { gif.SetHeight(4); }), GifCore::kCannotResize);
    EXPECT_EQ(gif.Width(), 3);
    TGIFImage copy(gif);
    EXPECT_TRUE(copy.Equals(gif));
    // Changing the copy's comment leaves the original without one, so the copy shares data only
    // until it is written.
    copy.SetComment({ "changed" });
    EXPECT_FALSE(copy.Equals(gif));
    EXPECT_TRUE(gif.Comment().empty());
    EXPECT_EQ(copy.CommentText(), "changed");
    TGIFImage empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Width(), 0);
    // Saving with no frames throws kNoData.
    EXPECT_EQ(messageOf([&] { empty.SaveToBytes(); }), GifCore::kNoData);
}

TEST(ExGIF, CommentIsStableAcrossReadAndWrite)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(2, 2, 1, 3));
    // Three lines: plain text, Latin-1 bytes and an empty line. Reading back joins them with CRLF
    // and drops the empty last line.
    gif.SetComment({ "first line", std::string("\xE9t\xE9", 3), "" });
    Bytes file = gif.SaveToBytes();
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    // Three load-and-save rounds must each reproduce the same bytes.
    for (int round = 0; round < 3; ++round) {
        TGIFImage back;
        back.LoadFromBytes(file.data(), file.size());
        EXPECT_EQ(back.CommentText(), std::string("first line\r\n\xE9t\xE9"));
        const Bytes again = back.SaveToBytes();
        EXPECT_EQ(again, file);
        file = again;
    }
}

TEST(ExGIF, LoopingWrittenOnlyForSeveralFrames)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(2, 2, 1, 4));
    gif.Looping = true;
    gif.RepeatCount = 3;
    Bytes file = gif.SaveToBytes();
    const std::string netscape = "NETSCAPE2.0";
    // With only one frame, no looping block is written even though Looping is set.
    EXPECT_EQ(std::search(file.begin(), file.end(), netscape.begin(), netscape.end()), file.end());
    gif.AddFrame(fixtures::randomIndexed(2, 2, 1, 5));
    file = gif.SaveToBytes();
    const Bytes loop
        = { '!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 3, 0, 0 };
    EXPECT_NE(std::search(file.begin(), file.end(), loop.begin(), loop.end()), file.end());
    TGIFImage back;
    back.LoadFromBytes(file.data(), file.size());
    EXPECT_TRUE(back.Looping);
    EXPECT_EQ(back.RepeatCount, 3);
}

TEST(ExGIF, TruncatedFrameTolerantOrStrict)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(30, 30, 8, 6));
    Bytes file = gif.SaveToBytes();
    // Dropping the last 200 bytes cuts into the frame's image data.
    file.resize(file.size() - 200);
    TGIFImage tolerant;
    tolerant.LoadFromBytes(file.data(), file.size());
    // The tolerant load marks the frame corrupted but keeps the pixels decoded before the cut.
    EXPECT_TRUE(tolerant.Frame(0).Corrupted);
    EXPECT_EQ(tolerant.Frame(0).Bitmap().indexes[0], gif.Frame(0).Bitmap().indexes[0]);
    TGIFImage strict;
    // With TolerateErrors off, the same bytes throw kReadError.
    strict.TolerateErrors = false;
    EXPECT_EQ(messageOf([&] { strict.LoadFromBytes(file.data(), file.size()); }), GifCore::kReadError);
}

TEST(ExGIF, AnAnimationWithinTheCapsLoadsWholeAndOnePastThemIsRefused)
{
    // An animation of 200 frames of 80 x 60, every frame decoded.
    TGIFImage gif;
    for (int i = 0; i < 200; ++i)
        gif.AddFrame(fixtures::randomIndexed(80, 60, 8, unsigned(i + 1)));
    const Bytes file = gif.SaveToBytes();
    TGIFImage back;
    back.LoadFromBytes(file.data(), file.size());
    ASSERT_EQ(back.Count(), 200);
    // Every 37th frame is compared, a sample of the whole animation.
    for (int i = 0; i < back.Count(); i += 37)
        EXPECT_EQ(back.Frame(i).Bitmap().indexes, gif.Frame(i).Bitmap().indexes) << i;
    // The same file past a smaller cap, in pixels or in frames: refused, nothing loaded.
    TGIFImage capped;
    // Total pixels over all frames: one frame's worth too few refuses the file, and Count 0 shows
    // nothing was kept.
    capped.MaxPixels = 80 * 60 * 199;
    EXPECT_EQ(messageOf([&] { capped.LoadFromBytes(file.data(), file.size()); }), GifCore::kTooLarge);
    EXPECT_EQ(capped.Count(), 0);
    // The pixel cap goes back to its default, so only the frame cap of 199 refuses the file.
    capped.MaxPixels = GifCore::kMaxPixels;
    capped.MaxFrames = 199;
    EXPECT_EQ(messageOf([&] { capped.LoadFromBytes(file.data(), file.size()); }), GifCore::kTooLarge);
    EXPECT_EQ(capped.Count(), 0);
}

TEST(ExGIF, FormDataChecksItsLength)
{
    TGIFImage gif;
    gif.Assign(fixtures::randomIndexed(2, 2, 1, 8));
    Bytes form = gif.SaveToFormData();
    TGIFImage back;
    back.LoadFromFormData(form.data(), form.size());
    EXPECT_EQ(back.Count(), 1);
    form[3] = 0x7F; // claims 2 GB
    EXPECT_EQ(messageOf([&] { back.LoadFromFormData(form.data(), form.size()); }), GifCore::kReadError);
    // A buffer of only three bytes is refused with the same error.
    EXPECT_EQ(messageOf([&] { back.LoadFromFormData(form.data(), 3); }), GifCore::kReadError);
}

TEST(ExGIF, AssignFromAnimatedCursor)
{
    fixtures::IcoImage im;
    const Bytes icon = fixtures::icoFile({ im });
    // An animated cursor with a rate chunk and a list of two icon frames, both the same icon.
    const Bytes file = fixtures::riffAcon(fixtures::cat(fixtures::chunk("anih", fixtures::anih(2, 2, 10)),
        fixtures::chunk("rate", fixtures::value32(7)),
        fixtures::list("fram", fixtures::cat(fixtures::chunk("icon", icon), fixtures::chunk("icon", icon)))));
    TAnimatedCursorImage cursor;
    cursor.LoadFromBytes(file.data(), file.size());
    TGIFImage gif;
    gif.Assign(cursor, MakeRgb(255, 255, 255));
    ASSERT_EQ(gif.Count(), 2);
    // Cursor delays, in sixtieths of a second, become milliseconds as value * 100 / 6: 7 gives 116
    // and 10 gives 166.
    EXPECT_EQ(gif.Frame(0).Delay, 7 * 100 / 6);
    EXPECT_EQ(gif.Frame(1).Delay, 10 * 100 / 6);
    EXPECT_EQ(gif.Frame(0).Bitmap().width, 16);
    // The colour passed to Assign becomes the background colour.
    EXPECT_EQ(gif.BackgroundColor, MakeRgb(255, 255, 255));
}

TEST(ExGIF, AssignFramesAndImages)
{
    TGIFImage a;
    a.Assign(fixtures::randomIndexed(4, 4, 4, 9));
    a.AddFrame(fixtures::randomIndexed(3, 5, 4, 10));
    const Bytes file = a.SaveToBytes();
    TGIFImage loaded;
    loaded.LoadFromBytes(file.data(), file.size());
    TGIFImage single;
    // Assigning one frame gives a one-frame image with that frame's indexes.
    single.Assign(loaded.Frame(1));
    EXPECT_EQ(single.Count(), 1);
    EXPECT_EQ(single.Revision, 1); // unset after the clear: 87a
    EXPECT_EQ(single.Frame(0).Bitmap().indexes, a.Frame(1).Bitmap().indexes);
    TGIFImage copy;
    copy.Assign(loaded);
    // Assigning a whole loaded image saves to the same bytes as the original file.
    EXPECT_EQ(copy.SaveToBytes(), file);
}

} // namespace
