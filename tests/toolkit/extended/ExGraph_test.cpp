/*
 * Exercises colour reduction, BMP writing and BMP reading through their public calls. Each test
 * builds a small RGB or indexed bitmap and runs ReduceColors, BitmapToMemory or
 * BitmapToMemoryStream on it. It then checks the palette, the index vector or raw header bytes.
 * ReadBmp turns written bytes back into a bitmap, so pixel colours can be compared after a round
 * trip. Header fields are read at the fixed little-endian offsets of the 54-byte BMP file and info
 * headers.
 */
#include "toolkit/extended/ExGraph.h"

#include <gtest/gtest.h>

#include "framework/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ExGraph;

namespace {

// Reads a little-endian 32-bit field starting at byte at; bytes 36 00 00 00 give 54. The caller
// keeps at + 3 inside the vector.
uint32_t field32(const std::vector<uint8_t>& f, size_t at)
{
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

// colors replaces the pixels row-major, index y * w + x, so it should hold w * h entries.
Bitmap fromColors(int w, int h, const std::vector<Rgb>& colors)
{
    Bitmap b = Bitmap::rgb(w, h);
    b.pixels = colors;
    return b;
}

constexpr Rgb kGrey = MakeRgb(128, 128, 128);

TEST(ExGraph, PopularityTakesColoursByCountThenGrey)
{
    const Rgb a = MakeRgb(200, 10, 10), b = MakeRgb(10, 200, 10), c = MakeRgb(10, 10, 200);
    // a appears five times, b three times and c once, so the palette follows that order and the
    // single c pixel takes index 2.
    const Bitmap bm = fromColors(3, 3, { c, a, a, b, a, b, a, b, a });
    const Reduced r = ReduceColors(bm, rmPopularity);
    EXPECT_EQ(r.palette[0], a);
    EXPECT_EQ(r.palette[1], b);
    EXPECT_EQ(r.palette[2], c);
    for (size_t i = 3; i < 256; ++i)
        EXPECT_EQ(r.palette[i], kGrey) << i;
    EXPECT_EQ(r.colorsUsed, 0u);
    EXPECT_EQ(r.indexes, (std::vector<uint8_t> { 2, 0, 0, 1, 0, 1, 0, 1, 0 }));
}

TEST(ExGraph, PopularityTieKeepsSlotOrder)
{
    // (0, 0, 1) hashes to slot 0, (1, 1, 1) to slot 8: the first slot wins the tie whatever the
    // pixel order.
    const Rgb low = MakeRgb(0, 0, 1), high = MakeRgb(1, 1, 1);
    const Reduced r = ReduceColors(fromColors(2, 1, { high, low }), rmPopularity);
    EXPECT_EQ(r.palette[0], low);
    EXPECT_EQ(r.palette[1], high);
}

TEST(ExGraph, PopularityWithFewerEntriesThanColoursMapsTheRestToTheNearestChosen)
{
    // Two entries for four colours: the two most frequent are chosen; the others take the nearer of
    // those two, never one of the grey entries after them (the near-grey colour would take grey).
    const Rgb a = MakeRgb(200, 0, 0), b = MakeRgb(0, 0, 200);
    const Rgb nearA = MakeRgb(180, 20, 0), nearGrey = MakeRgb(130, 120, 110);
    const Reduced r = ReduceColors(fromColors(7, 1, { nearGrey, b, a, nearA, a, b, a }), rmPopularity, 2);
    EXPECT_EQ(r.palette[0], a);
    EXPECT_EQ(r.palette[1], b);
    for (size_t i = 2; i < 256; ++i)
        EXPECT_EQ(r.palette[i], kGrey) << i;
    EXPECT_EQ(r.indexes, (std::vector<uint8_t> { 0, 1, 0, 0, 0, 1, 0 }));
}

TEST(ExGraph, PopularityCoarsensBlueFirstBeyond2049Colours)
{
    Bitmap bm = Bitmap::rgb(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            bm.pixels[size_t(y * 64 + x)] = MakeRgb(x * 4, y * 4, (x * 7 + y * 3) & 255);
    const Reduced r = ReduceColors(bm, rmPopularity);
    bool oddRed = false;
    for (Rgb c : r.palette) {
        EXPECT_EQ(BlueOf(c) & 1, 0);
        oddRed = oddRed || (RedOf(c) & 1);
    }
    EXPECT_FALSE(oddRed); // 4096 colours need a second pass: red loses its low bit next
}

TEST(ExGraph, MedianCutBoxes)
{
    const Rgb one = MakeRgb(0x10, 0x20, 0x30), two = MakeRgb(0xF0, 0xE0, 0xD0);
    // Each entry is the top of its 16-wide cell in every channel: 0x10 lies in cell 1, giving 1 *
    // 16 + 15 = 31. The first box holds one even though it is the second pixel, and unused entries
    // are black.
    Reduced r = ReduceColors(fromColors(2, 1, { two, one }), rmMedianCut);
    EXPECT_EQ(r.colorsUsed, 2u);
    EXPECT_EQ(r.palette[0], MakeRgb(1 * 16 + 15, 2 * 16 + 15, 3 * 16 + 15));
    EXPECT_EQ(r.palette[1], MakeRgb(15 * 16 + 15, 14 * 16 + 15, 13 * 16 + 15));
    EXPECT_EQ(r.palette[2], MakeRgb(0, 0, 0));
    EXPECT_EQ(r.indexes, (std::vector<uint8_t> { 1, 0 }));

    r = ReduceColors(
        fromColors(2, 2, { MakeRgb(0, 0, 0), MakeRgb(5, 5, 5), MakeRgb(0, 0, 0), MakeRgb(15, 0, 15) }),
        rmMedianCut);
    EXPECT_EQ(r.colorsUsed, 1u); // a single cell is one box
    EXPECT_EQ(r.palette[0], MakeRgb(0, 0, 0)); // (15, 15, 15) is at most 16: black
}

TEST(ExGraph, MedianCutSplitsUntilEveryCellIsABox)
{
    // 200 distinct cells: every cell ends in a box of its own.
    Bitmap bm = Bitmap::rgb(200, 1);
    for (int x = 0; x < 200; ++x)
        bm.pixels[size_t(x)] = MakeRgb((x % 16) * 16, (x / 16) * 16, 0);
    Reduced r = ReduceColors(bm, rmMedianCut);
    EXPECT_EQ(r.colorsUsed, 200u);
    for (int x = 0; x < 200; ++x) {
        Rgb expected = MakeRgb((x % 16) * 16 + 15, (x / 16) * 16 + 15, 15);
        // Only x = 0 meets this: its tops are (15, 15, 15), like the single-cell case above.
        if (RedOf(expected) <= 16 && GreenOf(expected) <= 16)
            expected = MakeRgb(0, 0, 0);
        EXPECT_EQ(r.palette[r.indexes[size_t(x)]], expected) << x;
    }
    // 300 cells: the box count stops at 256.
    bm = Bitmap::rgb(300, 1);
    for (int x = 0; x < 300; ++x)
        bm.pixels[size_t(x)] = MakeRgb((x % 16) * 16, (x / 16) * 16, 0);
    r = ReduceColors(bm, rmMedianCut);
    EXPECT_EQ(r.colorsUsed, 256u);
}

TEST(ExGraph, CubesAndLevelTables)
{
    const Bitmap bw = fromColors(2, 1, { MakeRgb(255, 255, 255), MakeRgb(0, 0, 0) });
    // Six levels per channel, index r * 36 + g * 6 + b: white is 5 * 36 + 5 * 6 + 5 = 215, and
    // entries from 216 on are grey.
    Reduced r = ReduceColors(bw, rmCube666);
    EXPECT_EQ(r.indexes, (std::vector<uint8_t> { 215, 0 }));
    EXPECT_EQ(r.palette[215], MakeRgb(255, 255, 255));
    EXPECT_EQ(r.palette[216], kGrey);
    EXPECT_EQ(r.colorsUsed, 216u);
    // Seven red, eight green and four blue levels, index r * 32 + g * 4 + b: white is 6 * 32 + 7 *
    // 4 + 3 = 223, and entry (1, 2, 3) is 255 / 6, 2 * 255 / 7 and 3 * 255 / 3, each rounded.
    r = ReduceColors(bw, rmCube784);
    EXPECT_EQ(r.indexes, (std::vector<uint8_t> { 223, 0 }));
    EXPECT_EQ(r.palette[1 * 32 + 2 * 4 + 3], MakeRgb(43, 73, 255));
    EXPECT_EQ(r.colorsUsed, 224u);

    struct Case {
        int levels, value, index;
    };
    // Each pair sits either side of half a level step: eight levels lie 255 / 7 ≈ 36.4 apart, so
    // 18 stays at level 0 and 19 goes to 1. The other splits are 42.5 for four levels, 25.5 for
    // six and 21.25 for seven.
    for (const Case& c : { Case { 8, 18, 0 }, Case { 8, 19, 1 }, Case { 4, 42, 0 }, Case { 4, 43, 1 },
             Case { 6, 25, 0 }, Case { 6, 26, 1 }, Case { 7, 21, 0 }, Case { 7, 22, 1 }, Case { 7, 255, 6 } })
        EXPECT_EQ(NearestLevel(c.levels, c.value), c.index) << c.levels << " " << c.value;
}

TEST(ExGraph, ChannelCycleAndGrayscale)
{
    const Bitmap bm = Bitmap::rgb(3, 3, MakeRgb(200, 100, 40));
    Reduced r = ReduceColors(bm, rmChannelCycle);
    // File rows are bottom-up: top row y is file row 2 - y.
    const uint8_t red = 50, green = 64 + 25, blue = 128 + 10;
    const uint8_t pick[3] = { red, green, blue };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(r.indexes[size_t(y * 3 + x)], pick[(2 - y + x) % 3]) << x << "," << y;
    // A band entry is its level times four in one channel, so 63 * 4 = 252. Entry 200 lies past
    // the three bands and is black.
    EXPECT_EQ(r.palette[63], MakeRgb(252, 0, 0));
    EXPECT_EQ(r.palette[64 + 1], MakeRgb(0, 4, 0));
    EXPECT_EQ(r.palette[200], MakeRgb(0, 0, 0));

    r = ReduceColors(fromColors(2, 1, { MakeRgb(255, 255, 255), MakeRgb(100, 50, 25) }), rmGrayscale);
    EXPECT_EQ(r.indexes, (std::vector<uint8_t> { 255, 62 }));
    EXPECT_EQ(r.palette[62], MakeRgb(62, 62, 62));
}

TEST(ExGraph, BitmapToMemoryChoosesTheFormat)
{
    const Bitmap bm = Bitmap::rgb(5, 2, MakeRgb(0x80, 0, 0));
    struct Case {
        int colors, bits;
    };
    // The colour count sets the depth at header byte 28: up to 2 gives 1 bit (0 included), up to
    // 16 gives 4, up to 256 gives 8, and more gives 24.
    for (const Case& c : { Case { 0, 1 }, Case { 2, 1 }, Case { 3, 4 }, Case { 16, 4 }, Case { 17, 8 },
             Case { 256, 8 }, Case { 257, 24 } }) {
        const std::vector<uint8_t> f = BitmapToMemory(bm, c.colors);
        EXPECT_EQ(f[28], c.bits) << c.colors;
    }
    // 16 colours: the translation onto the standard table, no reduction (maroon is entry 1).
    const std::vector<uint8_t> f = BitmapToMemory(bm, 16);
    const Bitmap back = ReadBmp(f.data(), f.size());
    EXPECT_EQ(back.format, pf4bit);
    EXPECT_EQ(back.indexes[0], 1);
    EXPECT_EQ(back.palette[15], MakeRgb(255, 255, 255));
}

TEST(ExGraph, HeaderSizesAndPadding)
{
    struct Case {
        int width;
        TPixelFormat format;
        uint32_t stride, offset;
    };
    // Rows pad to four bytes: width 5 is 15 bytes padded to 16 at 24 bits, 8 at 8 bits and 4 at 4
    // bits, and 33 one-bit pixels take 8. The offset adds four bytes per palette entry to 54.
    for (const Case& c : { Case { 1, pf24bit, 4, 54 }, Case { 3, pf24bit, 12, 54 },
             Case { 5, pf24bit, 16, 54 }, Case { 1, pf8bit, 4, 54 + 1024 }, Case { 5, pf8bit, 8, 54 + 1024 },
             Case { 5, pf4bit, 4, 54 + 64 }, Case { 33, pf1bit, 8, 54 + 8 } }) {
        const std::vector<uint8_t> f = BitmapToMemoryStream(Bitmap::rgb(c.width, 3), c.format, rmCube666);
        EXPECT_EQ(f[0], 'B');
        EXPECT_EQ(f[1], 'M');
        EXPECT_EQ(field32(f, 2), f.size());
        EXPECT_EQ(field32(f, 10), c.offset) << c.width;
        EXPECT_EQ(field32(f, 14), 40u);
        EXPECT_EQ(field32(f, 34), c.stride * 3) << c.width << " " << c.format;
        EXPECT_EQ(f.size(), c.offset + c.stride * 3);
    }
    // The colours-used field follows the method while the table keeps 256 entries.
    const std::vector<uint8_t> f = BitmapToMemoryStream(Bitmap::rgb(2, 2), pf8bit, rmCube784);
    EXPECT_EQ(field32(f, 46), 224u);
    EXPECT_EQ(field32(f, 10), 54u + 1024u);
}

TEST(ExGraph, RoundTripAtEveryDepth)
{
    Bitmap bm = Bitmap::rgb(7, 5);
    // Three colours fit a 4-bit table under popularity, so every depth should reproduce each pixel
    // exactly.
    for (size_t i = 0; i < bm.pixels.size(); ++i)
        bm.pixels[i] = (i % 3 == 0) ? MakeRgb(255, 0, 0)
            : (i % 3 == 1)          ? MakeRgb(0, 0, 255)
                                    : MakeRgb(255, 255, 255);
    for (TPixelFormat f : { pf4bit, pf8bit, pf24bit }) {
        const std::vector<uint8_t> file = BitmapToMemoryStream(bm, f, rmPopularity);
        const Bitmap back = ReadBmp(file.data(), file.size());
        ASSERT_EQ(back.width, 7);
        ASSERT_EQ(back.height, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(back.colorAt(x, y) | 0xFF000000u, bm.pixels[size_t(y * 7 + x)])
                    << f << " " << x << "," << y;
    }
    // An 8-bit bitmap with the popularity method: its own saved form, palette and indexes as they are.
    Bitmap indexed = Bitmap::indexed(3, 1, pf8bit, { MakeRgb(1, 2, 3), MakeRgb(4, 5, 6) });
    indexed.indexes = { 1, 0, 1 };
    const std::vector<uint8_t> own = BitmapToMemoryStream(indexed, pf8bit, rmPopularity);
    const Bitmap back = ReadBmp(own.data(), own.size());
    EXPECT_EQ(back.indexes, indexed.indexes);
    EXPECT_EQ(back.palette[1], MakeRgb(4, 5, 6));
}

TEST(ExGraph, InvalidAndUnsupported)
{
    try {
        BitmapToMemoryStream(Bitmap {}, pf8bit, rmPopularity);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Bitmap image is not valid"));
    }
    // The recorder keeps message-box texts while it lives, showing that the 32-bit request raises
    // one box before EAbort.
    MessageBoxRecorder boxes;
    EXPECT_THROW(BitmapToMemoryStream(Bitmap::rgb(2, 2), pf32bit, rmPopularity), EAbort);
    EXPECT_EQ(boxes.texts, QStringList { QStringLiteral("Function not yet implemented") });
}

TEST(ExGraph, ReadBmpRefusesHostileHeaders)
{
    std::vector<uint8_t> f = BitmapToMemoryStream(Bitmap::rgb(4, 4), pf24bit, rmPopularity);
    struct Patch {
        size_t at;
        uint32_t value;
    };
    // Each patch overwrites one field of a valid 4 x 4 file: width or height set huge, height set
    // to the most negative 32-bit value, pixel offset far past the end, info size maxed, or width
    // zero.
    for (const Patch& p : { Patch { 18, 0x7FFFFFFF }, Patch { 22, 0x7FFFFFFF }, Patch { 22, 0x80000000 },
             Patch { 10, 0xFFFFFFF0 }, Patch { 14, 0xFFFFFFFF }, Patch { 18, 0 } }) {
        std::vector<uint8_t> bad = f;
        for (int i = 0; i < 4; ++i)
            bad[p.at + size_t(i)] = uint8_t(p.value >> (8 * i));
        EXPECT_THROW(ReadBmp(bad.data(), bad.size()), EInvalidGraphic) << p.at;
    }
    // Cutting the last pixel byte or the header is refused too.
    EXPECT_THROW(ReadBmp(f.data(), f.size() - 1), EInvalidGraphic);
    EXPECT_THROW(ReadBmp(f.data(), 20), EInvalidGraphic);
}

} // namespace
