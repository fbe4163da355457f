/*
 * Reads and writes Windows icon and cursor files. ParseDirectory reads the 16-byte entries that
 * follow a 6-byte header, and ChooseEntry picks one of them. IsPngEntry and EntryBitCount look
 * inside that entry's data. DecodeEntry turns either a PNG or a bottom-up DIB with an AND mask
 * into a top-down pf32bit bitmap, with alpha in the top byte of each pixel. WriteIco goes the
 * other way and builds a single-entry 32-bit icon. Each offset is checked against size before
 * bytes are read, and data that fails a check raises EInvalidGraphic.
 */
#include "toolkit/extended/IcoCore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include <QImage>

namespace IcoCore {

namespace {

    uint16_t le16(const uint8_t* p)
    {
        return uint16_t(p[0] | (p[1] << 8));
    }
    uint32_t le32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    [[noreturn]] void invalid()
    {
        throw ExGraph::EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    }

    // A PNG entry through Qt's own PNG reader, as a pf32bit bitmap; nothing for data it cannot read.
    std::optional<Bitmap> decodePng(const uint8_t* data, size_t size)
    {
        // QImage::fromData takes its length as an int.
        if (size > size_t(std::numeric_limits<int>::max()))
            return std::nullopt;
        const QImage image = QImage::fromData(data, int(size), "PNG");
        if (image.isNull())
            return std::nullopt;
        // Each ARGB32 pixel is one QRgb, 0xAARRGGBB, and is copied into pixels unchanged, row by
        // row.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        const int w = argb.width(), h = argb.height();
        Bitmap b = Bitmap::rgb(w, h);
        b.format = ExGraph::pf32bit;
        for (int y = 0; y < h; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            std::copy_n(row, w, b.pixels.begin() + ptrdiff_t(y) * w);
        }
        return b;
    }

    constexpr uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

    bool entryInside(size_t size, const Entry& e)
    {
        // The sum is 64-bit, so a large offset plus size cannot wrap.
        return uint64_t(e.offset) + uint64_t(e.size) <= size;
    }

    void put16(std::vector<uint8_t>& out, uint32_t v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }

    void put32(std::vector<uint8_t>& out, uint32_t v)
    {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    }

} // namespace

// Example: a count of 3 needs 6 + 48 = 54 bytes. A width or height byte of 0 stands for 256.
Directory ParseDirectory(const uint8_t* data, size_t size)
{
    if (size < 6 || le16(data) != 0)
        invalid();
    Directory dir;
    dir.type = le16(data + 2);
    const size_t count = le16(data + 4);
    // count is at most 65535, so 6 + 16 * count cannot overflow.
    if ((dir.type != 1 && dir.type != 2) || count == 0 || 6 + 16 * count > size)
        invalid();
    dir.entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 6 + 16 * i;
        Entry e;
        e.width = p[0] ? p[0] : 256;
        e.height = p[1] ? p[1] : 256;
        e.colorCount = p[2];
        e.planes = le16(p + 4);
        e.bitCount = le16(p + 6);
        e.size = le32(p + 8);
        e.offset = le32(p + 12);
        dir.entries.push_back(e);
    }
    return dir;
}

// Example: screenColors 16 with colour counts 2, 0, 8. Nothing matches exactly, entry 0 becomes
// the candidate with 2 remembered, 0 is not above 2, and 8 is, so it returns 2.
int ChooseEntry(const std::vector<Entry>& entries, int screenColors)
{
    if (entries.empty())
        return -1;
    int candidate = -1;
    int remembered = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int colors = entries[i].colorCount;
        if (colors == screenColors)
            return int(i);
        if (candidate < 0) {
            if (colors <= screenColors) {
                candidate = int(i);
                remembered = colors;
            }
        } else if (colors > remembered) {
            candidate = int(i);
        }
    }
    return candidate >= 0 ? candidate : 0;
}

bool IsPngEntry(const uint8_t* data, size_t size, const Entry& entry)
{
    // memcmp runs only after the entry is known to lie inside the data with at least 8 bytes.
    return entryInside(size, entry) && entry.size >= 8
        && std::memcmp(data + entry.offset, kPngSignature, 8) == 0;
}

int EntryBitCount(const uint8_t* data, size_t size, const Entry& entry)
{
    // Offset + 16 covers the bit-count word at bytes 14 and 15.
    if (uint64_t(entry.offset) + 16 > size || IsPngEntry(data, size, entry))
        return 0;
    return le16(data + entry.offset + 14);
}

Bitmap DecodeEntry(const uint8_t* data, size_t size, const Entry& entry, uint64_t maxPixels)
{
    if (!entryInside(size, entry))
        invalid();
    const uint8_t* p = data + entry.offset;
    const size_t n = entry.size;
    if (IsPngEntry(data, size, entry)) {
        const std::optional<Bitmap> png = decodePng(p, n);
        if (!png || png->isNull() || uint64_t(png->width) * uint64_t(png->height) > maxPixels)
            invalid();
        return *png;
    }
    // The 40 bytes are the BITMAPINFOHEADER that the fields below are read from.
    if (n < 40)
        invalid();
    const uint32_t headerSize = le32(p);
    const int32_t width = int32_t(le32(p + 4));
    const int32_t storedHeight = int32_t(le32(p + 8));
    const int bits = le16(p + 14);
    const uint32_t compression = le32(p + 16);
    uint32_t used = le32(p + 32);
    // The stored height counts the mask too, so above 1 it leaves a height of at least 1. The caps
    // bound an image to 4096 x 4096.
    if (headerSize < 40 || headerSize > n || width <= 0 || width > 4096 || storedHeight <= 1
        || storedHeight > 8192 || compression != 0
        || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        invalid();
    const int height = storedHeight / 2; // the colour image and the mask below it
    if (uint64_t(width) * uint64_t(height) > maxPixels)
        invalid();
    uint64_t at = headerSize;
    std::vector<ExGraph::Rgb> palette;
    if (bits <= 8) {
        // A used count of 0, or one above 2^bits, means a full palette. Each entry is 4 bytes in
        // blue, green, red order.
        const uint32_t room = 1u << bits;
        if (used == 0 || used > room)
            used = room;
        if (at + 4ull * used > n)
            invalid();
        for (uint32_t i = 0; i < used; ++i)
            palette.push_back(ExGraph::MakeRgb(p[at + 4 * i + 2], p[at + 4 * i + 1], p[at + 4 * i]));
        at += 4ull * used;
    }
    // Rows are padded to 4 bytes. Example: width 20 at 4 bits is 80 bits, so 12 bytes, and its
    // mask row is 4 bytes.
    const uint64_t xorStride = ((uint64_t(width) * uint64_t(bits) + 31) / 32) * 4;
    const uint64_t andStride = ((uint64_t(width) + 31) / 32) * 4;
    const uint64_t xorAt = at;
    const uint64_t andAt = xorAt + xorStride * uint64_t(height);
    // A mask cut short leaves the image without mask transparency. Checking andAt against n keeps
    // every colour row inside the data.
    const bool hasMask = andAt + andStride * uint64_t(height) <= n;
    if (andAt > n)
        invalid();
    Bitmap b;
    b.width = width;
    b.height = height;
    b.format = ExGraph::pf32bit;
    b.pixels.assign(size_t(width) * size_t(height), 0);
    bool anyAlpha = false;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* row = p + xorAt + uint64_t(fileRow) * xorStride;
        // DIB rows are stored bottom-up.
        const size_t y = size_t(height - 1 - fileRow);
        for (int x = 0; x < width; ++x) {
            ExGraph::Rgb c;
            if (bits <= 8) {
                const int bitPos = x * bits;
                // Pixels are packed most-significant bit first. At 4 bits, x 3 gives bitPos 12, so
                // byte 1 with shift 0, its low nibble.
                const int index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1 << bits) - 1);
                c = size_t(index) < palette.size() ? palette[size_t(index)] : ExGraph::MakeRgb(0, 0, 0);
            } else {
                // Pixels are stored as blue, green, red, then alpha for 32 bits. 24-bit pixels get
                // alpha 255.
                const uint8_t* q = row + size_t(x) * size_t(bits / 8);
                c = (bits == 32 ? ExGraph::Rgb(q[3]) << 24 : 0xFF000000u) | ExGraph::Rgb(q[2]) << 16
                    | ExGraph::Rgb(q[1]) << 8 | q[0];
                anyAlpha = anyAlpha || (bits == 32 && q[3] != 0);
            }
            b.pixels[y * size_t(width) + size_t(x)] = c;
        }
    }
    // A 32-bit image whose alpha is all 0 is treated as opaque, and the mask then decides
    // transparency.
    if (bits == 32 && !anyAlpha) {
        for (ExGraph::Rgb& c : b.pixels)
            c |= 0xFF000000u;
    }
    if (hasMask && !(bits == 32 && anyAlpha)) {
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            const uint8_t* row = p + andAt + uint64_t(fileRow) * andStride;
            const size_t y = size_t(height - 1 - fileRow);
            for (int x = 0; x < width; ++x) {
                // A set mask bit clears alpha and keeps the colour.
                if (row[x / 8] & (0x80 >> (x % 8)))
                    b.pixels[y * size_t(width) + size_t(x)] &= 0x00FFFFFFu;
            }
        }
    }
    return b;
}

// Writes a 6-byte header and one 16-byte entry, so the image starts at offset 22. Then come the
// 40-byte header with doubled height, the bottom-up BGRA rows and a 1-bit mask. Example 16 x 16:
// andStride 4 and imageSize 40 + 1024 + 64 = 1128.
std::vector<uint8_t> WriteIco(const Bitmap& bitmap)
{
    if (bitmap.isNull() || bitmap.width > 256 || bitmap.height > 256)
        throw ExGraph::EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    const int w = bitmap.width, h = bitmap.height;
    const uint32_t andStride = uint32_t(((w + 31) / 32) * 4);
    const uint32_t imageSize = 40 + uint32_t(w * h * 4) + andStride * uint32_t(h);
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // A size of 256 is stored as 0.
    out.push_back(uint8_t(w == 256 ? 0 : w));
    out.push_back(uint8_t(h == 256 ? 0 : h));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, imageSize);
    put32(out, 22);
    put32(out, 40);
    put32(out, uint32_t(w));
    put32(out, uint32_t(2 * h));
    put16(out, 1);
    put16(out, 32);
    // Six zero dwords fill the 40-byte header after its first 16 bytes: no compression, and no
    // sizes, resolutions or colour counts.
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    // A bitmap that is not pf32bit is written opaque, with an empty mask.
    const bool keepAlpha = bitmap.format == ExGraph::pf32bit;
    for (int fileRow = 0; fileRow < h; ++fileRow) {
        const int y = h - 1 - fileRow;
        for (int x = 0; x < w; ++x) {
            ExGraph::Rgb c = bitmap.colorAt(x, y);
            if (!keepAlpha)
                c |= 0xFF000000u;
            out.push_back(uint8_t(ExGraph::BlueOf(c)));
            out.push_back(uint8_t(ExGraph::GreenOf(c)));
            out.push_back(uint8_t(ExGraph::RedOf(c)));
            out.push_back(uint8_t(c >> 24));
        }
    }
    for (int fileRow = 0; fileRow < h; ++fileRow) {
        const int y = h - 1 - fileRow;
        std::vector<uint8_t> row(andStride, 0);
        for (int x = 0; x < w; ++x) {
            const ExGraph::Rgb c = bitmap.colorAt(x, y);
            // Only pixels with alpha 0 get a mask bit.
            if (keepAlpha && (c >> 24) == 0)
                row[size_t(x / 8)] = uint8_t(row[size_t(x / 8)] | (0x80 >> (x % 8)));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace IcoCore
