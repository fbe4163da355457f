/*
 * Checks the animated cursor loader against RIFF ACON files assembled in memory with the fixture
 * helpers chunk, list, cat and riffAcon. Most tests load bytes into a fresh TAnimatedCursorImage
 * and check frames, steps, rates, hot spots and INFO strings. Further tests cover the refusals
 * that surface as "Stream read error", the clearing after a failed load, and the strip, icon list
 * and single icon built from the loaded frames.
 */
#include "toolkit/extended/AniFile.h"

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "framework/MessageBox.h"
#include "tests/support/ErrorText.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace fixtures;

namespace {

IcoImage im(int size, int bits, uint8_t index = 1)
{
    IcoImage i;
    i.width = i.height = size;
    i.bits = bits;
    // Below 8 bits the colour count byte is 2 to the power of bits, so 4 bits give 16; from 8 bits
    // on it is 0.
    i.colorCountByte = bits >= 8 ? 0 : 1 << bits;
    i.word2 = uint16_t(bits);
    i.index = index;
    return i;
}

TAnimatedCursorImage load(const Bytes& file)
{
    // An exception from LoadFromBytes passes through to the caller.
    TAnimatedCursorImage a;
    a.LoadFromBytes(file.data(), file.size());
    return a;
}

using TestErrors::messageOf;

TEST(AniFile, SequenceMapsStepsToIcons)
{
    const Bytes icon0 = icoFile({ im(16, 4, 3) });
    const Bytes icon1 = icoFile({ im(16, 4, 9) });
    // Both seq chunks name icon 0, and the two rate chunks cover the first two steps; no step
    // names the second icon.
    const Bytes file = riffAcon(cat(chunk("anih", anih(2, 2, 6)), chunk("seq ", value32(0)),
        chunk("seq ", value32(0)), chunk("rate", value32(30)), chunk("rate", Bytes { 0x34, 0x12 }),
        list("fram", cat(chunk("icon", icon0), chunk("icon", icon1)))));
    const TAnimatedCursorImage a = load(file);
    ASSERT_EQ(a.FrameCount(), 3); // both steps show icon 0; icon 1 is an extra frame
    EXPECT_EQ(a.Frame(0).Icon().Data(), icon0);
    EXPECT_EQ(a.Frame(1).Icon().Data(), icon0);
    EXPECT_EQ(a.Frame(2).Icon().Data(), icon1);
    EXPECT_EQ(a.Frame(2).Seq, -1);
    EXPECT_EQ(a.Frame(0).Rate, 30u);
    EXPECT_EQ(a.Frame(1).Rate, 0x1234u); // a chunk shorter than 4 bytes gives a partial value
    EXPECT_EQ(a.Frame(2).Rate, 6u); // the header's rate
    // The step count includes the extra frame, so it reads 3 although the header gave 2.
    EXPECT_EQ(a.Header().nSteps, 3u);
    EXPECT_EQ(a.ColorCount(), 16);
}

TEST(AniFile, HotSpotsTitlesAndColourCounts)
{
    IcoImage cursorImage = im(32, 1);
    cursorImage.word1 = 5;
    cursorImage.word2 = 7;
    // Type 2 makes a cursor file; word1 and word2, set to 5 and 7 above, come back as its hot
    // spot, while the icon frame's hot spot is the centre of its 32 pixels.
    const Bytes cursor = icoFile({ cursorImage }, 2);
    const Bytes icon = icoFile({ im(32, 8) });
    Bytes title(300, 'T');
    // One different byte at index 10 shows the title keeps the chunk's text, cut after 255 of its
    // 300 bytes.
    title[10] = 'x';
    const Bytes file = riffAcon(cat(chunk("anih", anih(2, 2, 6)),
        list("INFO", cat(chunk("INAM", title), chunk("IART", Bytes { 'm', 'e', 0, 'z' }))),
        list("fram", cat(chunk("icon", cursor), chunk("icon", icon)))));
    const TAnimatedCursorImage a = load(file);
    ASSERT_EQ(a.FrameCount(), 2);
    EXPECT_FALSE(a.Frame(0).IsIcon);
    EXPECT_EQ(a.Frame(0).HotSpotX, 5);
    EXPECT_EQ(a.Frame(0).HotSpotY, 7);
    EXPECT_EQ(a.Frame(0).Icon().Data()[2], 1); // type 2 rewritten to 1
    EXPECT_TRUE(a.Frame(1).IsIcon);
    EXPECT_EQ(a.Frame(1).HotSpotX, 16);
    EXPECT_EQ(a.Frame(1).HotSpotY, 16);
    EXPECT_EQ(a.Title().size(), 255);
    EXPECT_EQ(a.Title()[10], QLatin1Char('x'));
    EXPECT_EQ(a.Creator(), QStringLiteral("me")); // stopped at the NUL
    // The 8-bit icon gives 256 colours although the cursor frame has 1 bit.
    EXPECT_EQ(a.ColorCount(), 256);
}

TEST(AniFile, LongHeaderTruncationAndRefusals)
{
    const Bytes icon = icoFile({ im(16, 4) });
    Bytes longHeader = anih(1, 1, 6);
    longHeader.resize(41, 0xEE); // 41 bytes: padded to 42
    const Bytes good = riffAcon(cat(chunk("anih", longHeader), chunk("JUNK", Bytes { 1, 2, 3 }),
        list("fram", cat(chunk("icon", icon), chunk("icon", icon)))));
    EXPECT_EQ(load(good).FrameCount(), 2);
    // Cut inside the second icon: the first survives.
    const Bytes cut(good.begin(), good.end() - 20);
    EXPECT_EQ(load(cut).FrameCount(), 1);

    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        { "short", Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O' } },
        { "form type", cat(Bytes { 'R', 'I', 'F', 'F', 4, 0, 0, 0 }, Bytes { 'A', 'V', 'I', ' ' }) },
        { "flags without icons",
            riffAcon(cat(chunk("anih", anih(1, 1, 6, 0)), list("fram", chunk("icon", icon)))) },
        { "no steps", riffAcon(cat(chunk("anih", anih(1, 0, 6)), list("fram", chunk("icon", icon)))) },
        { "no usable icon",
            riffAcon(
                cat(chunk("anih", anih(1, 1, 6)), list("fram", chunk("icon", Bytes { 0, 0, 3, 0, 1, 0 })))) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf([&] { load(c.file); }), "Stream read error") << c.name;

    // Hostile sizes: a huge frame count, a LIST shorter than its type, chunk sizes near 4 GB.
    Bytes bomb = riffAcon(cat(chunk("anih", anih(0xFFFFFFFF, 1, 6)), list("fram", chunk("icon", icon))));
    // The header's frame count of 0xFFFFFFFF does not set the result: one icon chunk gives one
    // frame.
    EXPECT_EQ(load(bomb).FrameCount(), 1);
    // A trailing chunk claiming 0xFFFFFFFF bytes with two present, or a LIST whose size 2 cannot
    // hold its 4-byte type, ends the walk without losing the frame read earlier.
    Bytes hugeChunk = riffAcon(cat(chunk("anih", anih(1, 1, 6)), list("fram", chunk("icon", icon)),
        Bytes { 'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2 }));
    EXPECT_EQ(load(hugeChunk).FrameCount(), 1);
    Bytes shortList = riffAcon(cat(chunk("anih", anih(1, 1, 6)), list("fram", chunk("icon", icon)),
        Bytes { 'L', 'I', 'S', 'T', 2, 0, 0, 0, 'f', 'r' }));
    EXPECT_EQ(load(shortList).FrameCount(), 1);
}

TEST(AniFile, FailedLoadLeavesTheImageCleared)
{
    const Bytes icon = icoFile({ im(16, 4) });
    TAnimatedCursorImage a
        = load(riffAcon(cat(chunk("anih", anih(1, 1, 6)), list("fram", chunk("icon", icon)))));
    ASSERT_EQ(a.FrameCount(), 1);
    const Bytes bad = riffAcon(chunk("anih", anih(1, 0, 6)));
    // The failed load throws and also empties what the earlier load left.
    EXPECT_THROW(a.LoadFromBytes(bad.data(), bad.size()), ExGraph::EReadError);
    EXPECT_EQ(a.FrameCount(), 0);
    EXPECT_TRUE(a.Title().isEmpty());
    EXPECT_THROW(a.LoadFromFile(QStringLiteral("/nonexistent/x.ani")), EFOpenError);
}

TEST(AniFile, StripsIconsAndLists)
{
    const Bytes red = icoFile({ im(32, 8, 40) });
    const Bytes file = riffAcon(cat(chunk("anih", anih(3, 3, 6)),
        list("fram", cat(chunk("icon", red), chunk("icon", red), chunk("icon", red)))));
    const TAnimatedCursorImage a = load(file);
    const ExGraph::Bitmap strip = a.FrameStrip(ExGraph::MakeRgb(0, 0, 0), false, true);
    // Three 32-pixel frames side by side make 96 by 32; the other flag pair stacks them, giving a
    // height of 96.
    EXPECT_EQ(strip.width, 96);
    EXPECT_EQ(strip.height, 32);
    EXPECT_EQ(strip.format, ExGraph::pf8bit); // 256 colours met: reduced to 8 bits
    EXPECT_EQ(strip.colorAt(95, 31), ExGraph::MakeRgb(40, 80, 120));
    EXPECT_EQ(a.FrameStrip(0, true, false).height, 96);
    TIconList list;
    int changes = 0;
    QObject::connect(&list, &TIconList::OnChange, &list, [&] { ++changes; });
    a.AssignTo(list);
    EXPECT_EQ(list.Count(), 3);
    // Assigning three icons raises OnChange once, not once per icon.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(a.ToIcon().Data(), red);
    TAnimatedCursorImage empty;
    EXPECT_TRUE(empty.FrameStrip(0, false, true).isNull());
    EXPECT_TRUE(empty.ToIcon().Empty());
    TAnimatedCursorImage copy(a);
    EXPECT_EQ(copy.FrameCount(), 3);

    MessageBoxRecorder boxes;
    EXPECT_THROW(a.SaveToStream(), EAbort);
    // The recorder captures the message box that SaveToStream shows before it throws EAbort.
    EXPECT_EQ(boxes.texts, QStringList { QStringLiteral("Function not yet implemented") });
}

} // namespace
