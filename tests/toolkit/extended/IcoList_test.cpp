/*
 * Tests the icon list and the icon reader using byte fixtures. A list streams as a 32-bit slot
 * count, then a size and the bytes for each slot. It reads back the same way and must refuse
 * malformed input without changing. Other tests cover change events under nested updates, the rule
 * that picks an entry for a screen colour count, decoding a chosen entry size, bounds checks on
 * directory entries, and PNG entries decoded without a GUI layer.
 */
#include "toolkit/extended/IcoList.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "ImageFixtures.h"

using fixtures::Bytes;
using fixtures::IcoImage;

namespace {

// Returns the loaded icon by value, so it belongs to no list until one adds it.
TIcon iconOf(const Bytes& file)
{
    TIcon icon;
    icon.LoadFromBytes(file.data(), file.size());
    return icon;
}

// Writes the same depth into word2, the entry's bit-count field, as into the DIB header, so
// directory and image agree. countByte goes to the directory's colour-count byte, where the 8-bit
// fixtures below store 0 for 256 colours.
IcoImage image(int size, int bits, int countByte)
{
    IcoImage im;
    im.width = im.height = size;
    im.bits = bits;
    im.colorCountByte = countByte;
    im.word2 = uint16_t(bits);
    return im;
}

TEST(IcoList, StoredFormWithAnEmptySlotRoundTrips)
{
    const Bytes a = fixtures::icoFile({ image(16, 4, 16) });
    const Bytes b = fixtures::icoFile({ image(32, 8, 0) });
    TIconList list;
    list.Add(iconOf(a));
    list.Put(1, TIcon {}); // an empty icon streams as size 0
    list.Add(iconOf(b));
    const Bytes stored = list.SaveToStream();
    // The expected stored form is a little-endian count of 3, then each slot's byte size followed
    // by its bytes. The empty slot is written as size 0 with nothing after it.
    Bytes expected;
    fixtures::put32(expected, 3);
    fixtures::put32(expected, uint32_t(a.size()));
    fixtures::append(expected, a);
    fixtures::put32(expected, 0);
    fixtures::put32(expected, uint32_t(b.size()));
    fixtures::append(expected, b);
    EXPECT_EQ(stored, expected);

    TIconList back;
    back.LoadFromStream(stored.data(), stored.size());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Icons(0)->Data(), a);
    // A slot of size 0 reads back as no icon at all, not as an empty icon, and saving again
    // reproduces the exact bytes.
    EXPECT_EQ(back.Icons(1), nullptr);
    EXPECT_EQ(back.Icons(2)->Data(), b);
    EXPECT_EQ(back.SaveToStream(), stored);
}

TEST(IcoList, HostileStoredFormsLeaveTheListAsItWas)
{
    const Bytes a = fixtures::icoFile({ image(16, 4, 16) });
    TIconList list;
    list.Add(iconOf(a));
    // This valid stream is the reference that every rejected case below must leave intact.
    const Bytes before = list.SaveToStream();
    // Writes each word as 32-bit little-endian, then the raw tail bytes.
    auto form = [&](std::initializer_list<uint32_t> words, const Bytes& tail = {}) {
        Bytes b;
        for (uint32_t w : words)
            fixtures::put32(b, w);
        fixtures::append(b, tail);
        return b;
    };
    const Bytes cases[] = {
        Bytes { 1, 0 }, // short count
        form({ 0xFFFFFFFF }), // negative count
        form({ 0x7FFFFFFF, 0 }), // a count that cannot fit
        form({ 1, 0xFFFFFFF0 }), // negative size
        form({ 1, 0x7FFFFFFF }, a), // size beyond the stream
        form({ 2, uint32_t(a.size()) }, a), // second slot missing
        form({ 1, 6 }, Bytes { 0, 0, 1, 0, 0, 0 }), // an icon file with no entries
        form({ 1, 4 }, Bytes { 1, 2, 3, 4 }), // not an icon
    };
    // Each case must throw, and the list must still save byte-for-byte as before.
    for (const Bytes& c : cases) {
        EXPECT_THROW(list.LoadFromStream(c.data(), c.size()), Exception);
        EXPECT_EQ(list.SaveToStream(), before);
    }
}

TEST(IcoList, UpdatesAndChangeEvents)
{
    const TIcon a = iconOf(fixtures::icoFile({ image(16, 4, 16) }));
    const TIcon b = iconOf(fixtures::icoFile({ image(32, 4, 16) }));
    TIconList list;
    int changes = 0;
    // Counts OnChange signals; the list itself is the context object, so the connection ends with
    // the list.
    QObject::connect(&list, &TIconList::OnChange, &list, [&] { ++changes; });
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(a);
    list.Add(b);
    list.EndUpdate();
    // The two nested BeginUpdate calls hold back events until the outermost EndUpdate, which sends
    // one change for both adds.
    EXPECT_EQ(changes, 0);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);

    // Exchange and Move keep each held icon's identity, which IndexOf confirms at its new index.
    TIcon* first = list.Icons(0);
    list.Exchange(0, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.IndexOf(first), 1);
    list.Move(1, 0);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.IndexOf(first), 0);
    list.Put(2, a); // index == count appends
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(changes, 4);
    list.Icons(2)->Assign(b); // an icon's own change reaches the list
    EXPECT_EQ(changes, 5);
    TIcon copy = *list.Icons(2); // a copy belongs to no list
    copy.Clear();
    EXPECT_EQ(changes, 5);
    EXPECT_FALSE(list.Icons(2)->Empty());
    *list.Icons(1) = a; // an assignment to a held icon is a change of the list
    EXPECT_EQ(changes, 6);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    // The count is reset so that Clear is shown to send exactly one change.
    changes = 0;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(changes, 1);
    // An index out of range throws, while an empty slot in range returns null.
    EXPECT_THROW(list.Icons(0), EInvalidOperation);
    // With no ancestor, an empty list needs no storing and a non-empty one does; against an empty
    // ancestor the non-empty list needs storing too.
    EXPECT_FALSE(list.NeedsStore(nullptr));
    list.Add(a);
    EXPECT_TRUE(list.NeedsStore(nullptr));
    TIconList ancestor;
    EXPECT_TRUE(list.NeedsStore(&ancestor));
}

TEST(IcoList, ImageChoice)
{
    using IcoCore::Entry;
    // The entries differ only in colour count, so each choice rests on that field alone.
    auto entries = [](std::initializer_list<int> counts) {
        std::vector<Entry> e;
        for (int c : counts) {
            Entry x;
            x.colorCount = c;
            e.push_back(x);
        }
        return e;
    };
    struct Case {
        std::vector<Entry> entries;
        int screen, chosen;
    };
    const Case cases[] = {
        { entries({ 16, 0 }), 0, 1 }, // the 256-colour entry stores 0 and matches true colour
        { entries({ 16, 0 }), 256, 0 }, // 16 is the candidate; 0 does not replace it
        { entries({ 2, 16, 8 }), 256, 2 }, // every later entry above the remembered 2 replaces it
        { entries({ 16, 16 }), 2, 0 }, // no candidate: the first entry
        { entries({ 2, 16, 16 }), 16, 1 },
        { {}, 0, -1 },
    };
    // ChooseEntry returns an index into the entries for a screen colour count, or -1 when there
    // are none.
    for (const Case& c : cases)
        EXPECT_EQ(IcoCore::ChooseEntry(c.entries, c.screen), c.chosen);
}

TEST(IcoList, RealSizeDecodingAndHostileDirectories)
{
    IcoImage small = image(16, 4, 16);
    // Palette entry 5 is stored as blue 15, green 10, red 5, so the decoded pixel reads as
    // MakeRgb(5, 10, 15).
    small.index = 5;
    const Bytes file = fixtures::icoFile({ small, image(48, 8, 0) });
    const TIcon icon = iconOf(file);
    // Width with no argument comes from the 48-pixel entry, while Height(256) picks the 16-colour,
    // 16-pixel entry for a 256-colour screen, as in ImageChoice.
    EXPECT_EQ(icon.Width(), 48);
    EXPECT_EQ(icon.Height(256), 16);
    const ExGraph::Bitmap b16 = icon.ToBitmap(std::nullopt, 256);
    EXPECT_EQ(b16.width, 16);
    EXPECT_EQ(b16.height, 16);
    EXPECT_EQ(b16.pixels[0], ExGraph::MakeRgb(5, 10, 15));
    EXPECT_EQ(icon.ToBitmap().width, 48);

    const IcoCore::Directory dir = IcoCore::ParseDirectory(file.data(), file.size());
    IcoCore::Entry outside = dir.entries[0];
    // With an offset near the 32-bit limit the entry lies outside the file, so decoding must throw
    // and the bit count reads as 0.
    outside.offset = 0xFFFFFFF0;
    EXPECT_THROW(IcoCore::DecodeEntry(file.data(), file.size(), outside), ExGraph::EInvalidGraphic);
    EXPECT_EQ(IcoCore::EntryBitCount(file.data(), file.size(), outside), 0);
    Bytes huge = file;
    const size_t at = dir.entries[0].offset;
    // Offset 4 of the DIB header is the little-endian width field.
    huge[at + 4] = 0xFF;
    huge[at + 5] = 0xFF;
    huge[at + 6] = 0xFF; // width 16 million
    EXPECT_THROW(IcoCore::DecodeEntry(huge.data(), huge.size(), dir.entries[0]), ExGraph::EInvalidGraphic);
    Bytes shortDir = file;
    // Two entries need 6 + 2 × 16 = 38 directory bytes, so 20 bytes cut the directory short.
    shortDir.resize(20);
    EXPECT_THROW(IcoCore::ParseDirectory(shortDir.data(), shortDir.size()), ExGraph::EInvalidGraphic);

    // Our own writer: a 32-bit image with an AND mask, read back with its transparency.
    ExGraph::Bitmap px = ExGraph::Bitmap::rgb(3, 2, ExGraph::MakeRgb(1, 2, 3));
    // Clearing pixel 1 to 0 also clears its alpha byte. After the round trip through the icon's
    // own writer, the top byte of back.pixels[1] must still be 0.
    px.format = ExGraph::pf32bit;
    px.pixels[1] = 0;
    TIcon made;
    made.AssignBitmap(px);
    const ExGraph::Bitmap back = made.ToBitmap();
    EXPECT_EQ(back.pixels[0], ExGraph::MakeRgb(1, 2, 3));
    EXPECT_EQ(back.pixels[1] >> 24, 0u);
}

// PNG entries decode in the logic library itself, with no application object and nothing to
// install first: colours and alpha come through, and a damaged PNG is refused.
TEST(IcoList, PngEntryDecodesWithoutAGuiLayer)
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(4, 3, qRgba(200, 100, 50, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    Bytes file;
    // The directory is written by hand: reserved 0, type 1, one entry. The entry gives 20 by 10,
    // colour count 0, one plane, 32 bits, the PNG's size and offset 22, which is 6 header bytes
    // plus one 16-byte entry.
    fixtures::put16(file, 0);
    fixtures::put16(file, 1);
    fixtures::put16(file, 1);
    fixtures::append(file, Bytes { 20, 10, 0, 0, 1, 0, 32, 0 });
    fixtures::put32(file, uint32_t(png.size()));
    fixtures::put32(file, 22);
    file.insert(file.end(), png.begin(), png.end());

    const IcoCore::Directory dir = IcoCore::ParseDirectory(file.data(), file.size());
    ASSERT_EQ(dir.entries.size(), 1u);
    ASSERT_TRUE(IcoCore::IsPngEntry(file.data(), file.size(), dir.entries[0]));
    const ExGraph::Bitmap b = IcoCore::DecodeEntry(file.data(), file.size(), dir.entries[0]);
    ASSERT_EQ(b.width, 20);
    ASSERT_EQ(b.height, 10);
    EXPECT_EQ(b.format, ExGraph::pf32bit);
    EXPECT_EQ(b.pixels[0], ExGraph::Rgb(qRgba(10, 20, 30, 255)));
    // Pixels are row-major, so row 3, column 4 is index 3 × 20 + 4 = 64. The 200 pixels of this
    // image exceed the limit of 199 passed next.
    EXPECT_EQ(b.pixels[3 * 20 + 4], ExGraph::Rgb(qRgba(200, 100, 50, 128)));
    // Too many pixels for the caller's limit.
    EXPECT_THROW(
        IcoCore::DecodeEntry(file.data(), file.size(), dir.entries[0], 199), ExGraph::EInvalidGraphic);

    Bytes damaged = file;
    damaged.resize(damaged.size() - png.size() / 2);
    IcoCore::Entry cut = dir.entries[0];
    // The size is shrunk to what remains, so the entry stays inside the file and the refusal must
    // come from the damaged PNG itself.
    cut.size = uint32_t(damaged.size() - cut.offset);
    EXPECT_THROW(IcoCore::DecodeEntry(damaged.data(), damaged.size(), cut), ExGraph::EInvalidGraphic);
}

} // namespace
