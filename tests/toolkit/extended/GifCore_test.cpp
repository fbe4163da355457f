#include "toolkit/extended/GifCore.h"

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "tests/support/ErrorText.h"

using namespace GifCore;
using fixtures::Bytes;

namespace {

std::vector<uint8_t> decode(const Bytes& lzw, int w, int h, int bpp, bool interlaced = false,
    bool tolerant = true, bool* corrupted = nullptr)
{
    std::vector<uint8_t> out(size_t(w) * size_t(h), 0xAA);
    const DecodeResult r = DecodeLzw(lzw.data(), lzw.size(), w, h, bpp, interlaced, tolerant, out.data());
    if (corrupted)
        *corrupted = r.corrupted;
    return out;
}

using TestErrors::messageOf;

// A GIF with a 2-colour global table and the given blocks after the screen descriptor.
Bytes gifWith(const Bytes& blocks, int w = 2, int h = 2)
{
    Bytes b;
    fixtures::append(b, std::string("GIF89a"));
    fixtures::put16(b, uint32_t(w));
    fixtures::put16(b, uint32_t(h));
    b.push_back(0x80);
    b.push_back(0);
    b.push_back(0);
    fixtures::append(b, Bytes { 0, 0, 0, 255, 255, 255 });
    fixtures::append(b, blocks);
    return b;
}

Bytes imageBlock(int w, int h, const Bytes& lzw, uint8_t packed = 0)
{
    Bytes b { ',' };
    fixtures::put16(b, 0);
    fixtures::put16(b, 0);
    fixtures::put16(b, uint32_t(w));
    fixtures::put16(b, uint32_t(h));
    b.push_back(packed);
    fixtures::append(b, lzw);
    return b;
}

TEST(GifLzw, RoundTripsAcrossCodeSizeBoundaries)
{
    // One-row images of every length up to 700 pixels cross each code-size step of the small
    // alphabets; an 8-bit run crosses 512 and 1024.
    for (int bpp : { 1, 2, 4, 8 }) {
        for (int n = 1; n <= 700; n += (n < 80 ? 1 : 37)) {
            const ExGraph::Bitmap b
                = fixtures::randomIndexed(n, 1, bpp == 2 ? 4 : bpp, unsigned(n * 31 + bpp));
            std::vector<uint8_t> idx = b.indexes;
            for (uint8_t& v : idx)
                v = uint8_t(v % (1 << bpp));
            const Bytes lzw = EncodeLzw(idx.data(), n, 1, bpp);
            ASSERT_EQ(decode(lzw, n, 1, bpp), idx) << bpp << " " << n;
        }
    }
}

TEST(GifLzw, RandomImageForcesTableResets)
{
    const ExGraph::Bitmap b = fixtures::randomIndexed(256, 256, 8, 7);
    const Bytes lzw = EncodeLzw(b.indexes.data(), 256, 256, 8);
    bool corrupted = true;
    EXPECT_EQ(decode(lzw, 256, 256, 8, false, false, &corrupted), b.indexes);
    EXPECT_FALSE(corrupted);
    // Long runs (few distinct strings, long codes) and a reset on the very last pixel.
    for (int n : { 4000, 4095, 4096, 100000 }) {
        std::vector<uint8_t> idx(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i)
            idx[size_t(i)] = uint8_t((i * 7919) % 13 == 0 ? 1 : 0);
        EXPECT_EQ(decode(EncodeLzw(idx.data(), n, 1, 1), n, 1, 1), idx) << n;
    }
}

TEST(GifLzw, InterlacedFramesOfEveryHeight)
{
    for (int h : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 17 }) {
        const ExGraph::Bitmap b = fixtures::randomIndexed(3, h, 4, unsigned(h));
        // Stored in interlace order: the file's row i is image row order[i].
        const std::vector<int> order = RowOrder(h, true);
        std::vector<uint8_t> stored;
        for (int row : order)
            stored.insert(stored.end(), b.indexes.begin() + row * 3, b.indexes.begin() + row * 3 + 3);
        const Bytes lzw = EncodeLzw(stored.data(), 3, h, 4);
        EXPECT_EQ(decode(lzw, 3, h, 4, true), b.indexes) << h;
    }
    EXPECT_EQ(RowOrder(10, true), (std::vector<int> { 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 }));
}

TEST(GifLzw, HostileCodes)
{
    struct Case {
        const char* name;
        Bytes lzw;
    };
    // Min code size 2: clear 4, end 5, 3-bit codes.
    const Case cases[] = {
        { "code beyond next free", { 2, 2, 0x4C, 0x07, 0 } }, // clear, 1, 7
        { "first code not literal", { 2, 1, 0x34, 0 } }, // clear, 6
        { "no data", { 2, 0 } },
        { "length byte past the end", { 2, 200, 0x4C } },
    };
    for (const Case& c : cases) {
        bool corrupted = false;
        const std::vector<uint8_t> out = decode(c.lzw, 4, 4, 8, false, true, &corrupted);
        EXPECT_TRUE(corrupted) << c.name;
        EXPECT_EQ(messageOf([&] { decode(c.lzw, 4, 4, 8, false, false); }), kCorrupt) << c.name;
    }
    EXPECT_EQ(messageOf([&] { decode({ 12, 1, 0, 0 }, 1, 1, 8, false, false); }), kCodeSize);
    bool corrupted = false;
    decode({ 12, 1, 0, 0 }, 1, 1, 8, false, true, &corrupted);
    EXPECT_TRUE(corrupted);
    // Every pixel is masked to the depth: a 1-bit frame whose data says 3.
    const uint8_t three[] = { 3, 3, 3 };
    const Bytes lzw = EncodeLzw(three, 3, 1, 2);
    EXPECT_EQ(decode(lzw, 3, 1, 1), (std::vector<uint8_t> { 1, 1, 1 }));
}

TEST(GifLzw, TruncatedDataKeepsTheRowsRead)
{
    const ExGraph::Bitmap b = fixtures::randomIndexed(40, 40, 8, 3);
    Bytes lzw = EncodeLzw(b.indexes.data(), 40, 40, 8);
    lzw.resize(lzw.size() / 2);
    bool corrupted = false;
    const std::vector<uint8_t> out = decode(lzw, 40, 40, 8, false, true, &corrupted);
    EXPECT_TRUE(corrupted);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 40, b.indexes.begin())); // the first row
    EXPECT_EQ(out.back(), 0); // never reached
}

TEST(GifLzw, ProgressReportsEachPercentOnce)
{
    const ExGraph::Bitmap b = fixtures::randomIndexed(300, 200, 8, 5);
    const Bytes lzw = EncodeLzw(b.indexes.data(), 300, 200, 8);
    std::vector<std::pair<int, int>> calls;
    std::vector<uint8_t> out(b.indexes.size());
    DecodeLzw(lzw.data(), lzw.size(), 300, 200, 8, false, true, out.data(),
        [&](int stage, int percent, const std::string&) { calls.emplace_back(stage, percent); });
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(0, 0));
    EXPECT_EQ(calls.back().first, 2);
    for (size_t i = 2; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].first, 1);
        EXPECT_GT(calls[i].second, calls[i - 1].second); // only when the percentage changes
    }
    EXPECT_LE(calls.size(), 103u);
}

TEST(GifParse, LoopingAndRepeatCount)
{
    const Bytes frame = imageBlock(1, 1, EncodeLzw(Bytes { 1 }.data(), 1, 1, 1));
    for (auto [count, expected] : { std::pair { 0, 0 }, std::pair { 5, 5 }, std::pair { 40000, 30000 } }) {
        Bytes app { '!', 0xFF, 11 };
        fixtures::append(app, std::string("NETSCAPE2.0"));
        fixtures::append(app, Bytes { 3, 1, uint8_t(count), uint8_t(count >> 8), 0 });
        const Bytes file = gifWith(fixtures::cat(app, frame, Bytes { ';' }));
        const Document d = Parse(file.data(), file.size());
        EXPECT_TRUE(d.looping);
        EXPECT_EQ(d.repeatCount, expected);
        EXPECT_EQ(d.frames.size(), 1u);
    }
}

TEST(GifParse, ExtensionsCommentsAndIntroducers)
{
    const Bytes lzw = EncodeLzw(Bytes { 1, 0, 0, 1 }.data(), 2, 2, 1);
    const Bytes gce1 { '!', 0xF9, 4, 0x01, 10, 0, 1, 0 };
    const Bytes gce2 { '!', 0xF9, 4, 0x08, 3, 0, 0, 0 };
    const Bytes comment1 { '!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0 };
    const Bytes plain { '!', 0x01, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'x', 0 };
    // Zero bytes between blocks are skipped; comments outside frames become the image comment.
    Bytes file = gifWith(fixtures::cat(comment1, Bytes { 0, 0 }, gce1, gce2, imageBlock(2, 2, lzw), plain,
        imageBlock(2, 2, lzw), Bytes { ';' }));
    Document d = Parse(file.data(), file.size());
    ASSERT_EQ(d.frames.size(), 2u);
    ASSERT_EQ(d.frames[0].extensions.size(), 3u); // comment and two graphic controls
    EXPECT_TRUE(d.frames[1].extensions.empty()); // the plain text dropped what was gathered
    EXPECT_TRUE(d.comment.empty());

    file = gifWith(fixtures::cat(imageBlock(2, 2, lzw), comment1, Bytes { ';' }));
    d = Parse(file.data(), file.size());
    EXPECT_EQ(d.comment, (std::vector<std::string> { "abc", "de" }));

    file = gifWith(fixtures::cat(Bytes { '!', 0x7A, 0 }, imageBlock(2, 2, lzw)));
    EXPECT_EQ(messageOf([&] { Parse(file.data(), file.size()); }), "Unrecognized extension block: 7A");
    file = gifWith(fixtures::cat(comment1, Bytes { 'Q' }));
    EXPECT_EQ(messageOf([&] { Parse(file.data(), file.size()); }), kReadError);
    // A malformed graphic control (block size 2) keeps the walk in step.
    file = gifWith(fixtures::cat(Bytes { '!', 0xF9, 2, 0, 0, 0 }, imageBlock(2, 2, lzw), Bytes { ';' }));
    d = Parse(file.data(), file.size());
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0].extensions[0].fixed, (Bytes { 2, 0, 0 }));
}

TEST(GifParse, HostileFiles)
{
    const Bytes lzw = EncodeLzw(Bytes { 1, 0, 0, 1 }.data(), 2, 2, 1);
    const Bytes good = gifWith(fixtures::cat(imageBlock(2, 2, lzw), Bytes { ';' }));
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    Bytes bomb = gifWith(imageBlock(65535, 65535, lzw));
    Bytes bad87 = good;
    bad87[4] = '8';
    const Case cases[] = {
        { "short header", Bytes { 'G', 'I', 'F', '8' }, kUnknownVersion },
        { "other revision", bad87, kUnknownVersion },
        { "not a GIF", Bytes { 'P', 'N', 'G', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0 }, kUnknownVersion },
        { "screen descriptor cut", Bytes(good.begin(), good.begin() + 10), kReadError },
        { "global table cut", Bytes(good.begin(), good.begin() + 15), kReadError },
        { "descriptor cut", Bytes(good.begin(), good.begin() + 22), kReadError },
        { "allocation bomb", bomb, kTooLarge },
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf([&] { Parse(c.file.data(), c.file.size()); }), c.message) << c.name;
    // Lower-case revision letters are accepted.
    Bytes lower = good;
    lower[0] = 'g';
    lower[5] = 'A';
    EXPECT_EQ(Parse(lower.data(), lower.size()).frames.size(), 1u);
    // A cut in the LZW data: corrupted when tolerated, an error when not.
    const Bytes cut(good.begin(), good.end() - 3);
    const Document d = Parse(cut.data(), cut.size());
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_TRUE(d.frames[0].corrupted);
    ParseOptions strict;
    strict.tolerant = false;
    EXPECT_EQ(messageOf([&] { Parse(cut.data(), cut.size(), strict); }), kReadError);
    // A 0 x 0 frame on a 0 x 0 screen is read past; a 0 x 0 frame on a screen takes its size.
    const Bytes empty = gifWith(
        fixtures::cat(imageBlock(0, 0, Bytes { 2, 0 }), imageBlock(1, 1, lzw), Bytes { ';' }), 0, 0);
    const Document e = Parse(empty.data(), empty.size());
    ASSERT_EQ(e.frames.size(), 1u);
    EXPECT_EQ(e.frames[0].width, 1);
    const Bytes sized = gifWith(fixtures::cat(imageBlock(0, 0, Bytes { 2, 0 }), Bytes { ';' }), 7, 5);
    const Document s = Parse(sized.data(), sized.size());
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_EQ(s.frames[0].width, 7);
    EXPECT_EQ(s.frames[0].height, 5);
}

// Regression: only each frame's size was capped, so a few hundred bytes of many large frames
// decoded to gigabytes (or aborted for want of memory).
TEST(GifParse, WholeImageAndFrameCountAreCapped)
{
    const Bytes lzw = EncodeLzw(Bytes { 1, 0, 0, 1 }.data(), 2, 2, 1);
    auto frames = [&](int count, int w, int h) {
        Bytes blocks;
        for (int i = 0; i < count; ++i)
            fixtures::append(blocks, imageBlock(w, h, lzw));
        blocks.push_back(';');
        return gifWith(blocks);
    };
    // 16 frames of 4096 x 1024 are 64 Mi pixels: the cap itself.
    const Bytes atCap = frames(16, 4096, 1024);
    EXPECT_EQ(Parse(atCap.data(), atCap.size()).frames.size(), 16u);
    Bytes past = atCap;
    past.pop_back();
    fixtures::append(past, fixtures::cat(imageBlock(1, 1, lzw), Bytes { ';' }));
    EXPECT_EQ(messageOf([&] { Parse(past.data(), past.size()); }), kTooLarge);
    // Frames each under the old per-frame cap that add up to gigabytes, in under a kilobyte.
    const Bytes many = frames(40, 65535, 4000);
    ASSERT_LT(many.size(), 1024u);
    EXPECT_EQ(messageOf([&] { Parse(many.data(), many.size()); }), kTooLarge);
    // As many frames as the cap allow, and not one more.
    const Bytes lots = frames(int(kMaxFrames), 1, 1);
    EXPECT_EQ(Parse(lots.data(), lots.size()).frames.size(), kMaxFrames);
    const Bytes tooMany = frames(int(kMaxFrames) + 1, 1, 1);
    EXPECT_EQ(messageOf([&] { Parse(tooMany.data(), tooMany.size()); }), kTooLarge);
    // The caps are options.
    ParseOptions small;
    small.maxPixels = 8;
    small.maxFrames = 2;
    const Bytes two = frames(2, 2, 2);
    EXPECT_EQ(Parse(two.data(), two.size(), small).frames.size(), 2u);
    const Bytes three = frames(3, 1, 1);
    EXPECT_EQ(messageOf([&] { Parse(three.data(), three.size(), small); }), kTooLarge);
    const Bytes nine = frames(1, 3, 3);
    EXPECT_EQ(messageOf([&] { Parse(nine.data(), nine.size(), small); }), kTooLarge);
}

TEST(GifWrite, ByteExactRoundTrip)
{
    const Bytes lzw = EncodeLzw(Bytes { 1, 0, 0, 1 }.data(), 2, 2, 1);
    Bytes app { '!', 0xFF, 11 };
    fixtures::append(app, std::string("NETSCAPE2.0"));
    fixtures::append(app, Bytes { 3, 1, 7, 0, 0 });
    const Bytes file = gifWith(fixtures::cat(app, Bytes { '!', 0xF9, 4, 0x05, 10, 0, 1, 0 },
        imageBlock(2, 2, lzw), imageBlock(2, 2, lzw, 0x40), Bytes { '!', 0xFE, 2, 'h', 'i', 0, ';' }));
    const Document d = Parse(file.data(), file.size());
    EXPECT_EQ(Write(d), file);
}

} // namespace
