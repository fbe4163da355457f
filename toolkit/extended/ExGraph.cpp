/*
 * Writes plain-memory bitmaps as uncompressed BMP files and reads such files back.
 * BitmapToMemoryStream first validates the bitmap. It then writes the bitmap in its own format,
 * translates it to 1 or 4 bits by nearest colour, captures every pixel as a 24-bit colour, or
 * reduces it to 8 bits through ReduceColors. Every path ends in writeBmp, which takes a per-pixel
 * callback, so palette indexes, colours and reduced indexes all share one writer. ReadBmp accepts
 * the 40-byte-header layout that writeBmp produces and checks every size against the buffer before
 * it allocates or reads pixels. A target format with no route shows a message box and raises
 * EAbort.
 */
#include "toolkit/extended/ExGraph.h"

#include <algorithm>
#include <climits>

#include <QCoreApplication>

#include "framework/MessageBox.h"

namespace ExGraph {

namespace {

    // The BMP size fields are 32-bit, so the whole file, headers included, must not exceed this.
    constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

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

    // Rows are padded to a multiple of 4 bytes. For example, width 5 at 4 bits is 20 bits, rounded
    // up to 32 bits, which gives 4 bytes; width 3 at 24 bits is 72 bits, rounded up to 96 bits,
    // which gives 12 bytes.
    uint64_t rowBytes(int width, int bits)
    {
        return ((uint64_t(width) * uint64_t(bits) + 31) & ~uint64_t(31)) / 8;
    }

    // Writes the file: headers, 2^bits palette entries (for up to 8 bits) and bottom-up padded rows.
    // pixelAt(x, y) gives the index (indexed) or the colour (24/32 bit) of top-down pixel (x, y).
    template <typename PixelAt>
    std::vector<uint8_t> writeBmp(int width, int height, int bits, const Rgb* palette, size_t paletteSize,
        uint32_t colorsUsed, PixelAt&& pixelAt)
    {
        const uint64_t stride = rowBytes(width, bits);
        const uint64_t image = stride * uint64_t(height);
        // Indexed files always carry 2^bits palette entries: 2 for 1 bit and 256 for 8 bits, so
        // pixel data starts at 54 + 1024 = 1078. True-colour files carry none, so their pixel data
        // starts at 54.
        const uint64_t tableEntries = bits <= 8 ? (uint64_t(1) << bits) : 0;
        const uint64_t offset = 14 + 40 + 4 * tableEntries;
        // The sum is checked in 64 bits before it is narrowed into the 32-bit header fields below.
        if (offset + image > kMaxFileSize)
            throw EInvalidGraphic(QStringLiteral("Bitmap image is too large"));
        std::vector<uint8_t> out;
        out.reserve(size_t(offset + image));
        out.push_back('B');
        out.push_back('M');
        // The header fields in order are: total size, reserved, pixel offset, header size 40,
        // width, positive height (which marks bottom-up rows), 1 plane, bits, compression, image
        // size, two zero resolutions, colours used, and important colours.
        put32(out, uint32_t(offset + image));
        put32(out, 0);
        put32(out, uint32_t(offset));
        put32(out, 40);
        put32(out, uint32_t(width));
        put32(out, uint32_t(height));
        put16(out, 1);
        put16(out, uint32_t(bits));
        put32(out, 0); // uncompressed
        put32(out, uint32_t(image));
        put32(out, 0);
        put32(out, 0);
        put32(out, colorsUsed);
        put32(out, 0);
        for (uint64_t i = 0; i < tableEntries; ++i) {
            // Table entries beyond the supplied palette are written as black. Each entry is stored
            // as blue, green, red, then a zero byte.
            const Rgb c = i < paletteSize ? palette[i] : 0;
            out.push_back(uint8_t(BlueOf(c)));
            out.push_back(uint8_t(GreenOf(c)));
            out.push_back(uint8_t(RedOf(c)));
            out.push_back(0);
        }
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            // File row 0 is the bottom row of the image. For example, with height 3, file rows 0,
            // 1 and 2 read y = 2, 1 and 0.
            const int y = height - 1 - fileRow;
            const size_t start = out.size();
            if (bits == 24 || bits == 32) {
                for (int x = 0; x < width; ++x) {
                    const Rgb c = Rgb(pixelAt(x, y));
                    out.push_back(uint8_t(BlueOf(c)));
                    out.push_back(uint8_t(GreenOf(c)));
                    out.push_back(uint8_t(RedOf(c)));
                    if (bits == 32)
                        out.push_back(uint8_t(c >> 24));
                }
            } else {
                // Pixels per byte are 8 at 1 bit, 2 at 4 bits and 1 at 8 bits, and the leftmost
                // pixel goes into the highest bits. At 4 bits, k = 0 shifts by 4 and k = 1 shifts
                // by 0. An index is masked to the bit depth, and slots past the row's end are
                // filled with 0.
                const int perByte = 8 / bits;
                for (int x = 0; x < width; x += perByte) {
                    uint8_t byte = 0;
                    for (int k = 0; k < perByte; ++k) {
                        const uint32_t v
                            = x + k < width ? uint32_t(pixelAt(x + k, y)) & ((1u << bits) - 1) : 0;
                        byte = uint8_t(byte | (v << (8 - bits * (k + 1))));
                    }
                    out.push_back(byte);
                }
            }
            // Each row is padded with zero bytes up to the stride that rowBytes computed.
            out.resize(start + size_t(stride), 0);
        }
        return out;
    }

    // The bitmap with every pixel as a colour (the 24-bit capture).
    Bitmap capture24(const Bitmap& b)
    {
        // Every pixel is made fully opaque. An indexed pixel whose index lies outside the palette
        // becomes black through colorAt.
        Bitmap rgb = Bitmap::rgb(b.width, b.height);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                rgb.pixels[size_t(y) * size_t(b.width) + size_t(x)] = b.colorAt(x, y) | 0xFF000000u;
        return rgb;
    }

    // Writes the bitmap as it stands, with no reduction and a colours-used field of 0. Only the
    // first 2^bits palette entries reach the file. pf32bit keeps its alpha byte, and any other
    // non-indexed format is written as 24 bits.
    std::vector<uint8_t> ownForm(const Bitmap& b)
    {
        if (b.isIndexed()) {
            const int bits = b.format == pf1bit ? 1 : b.format == pf4bit ? 4 : 8;
            return writeBmp(b.width, b.height, bits, b.palette.data(), b.palette.size(), 0,
                [&](int x, int y) { return b.indexes[size_t(y) * size_t(b.width) + size_t(x)]; });
        }
        const int bits = b.format == pf32bit ? 32 : 24;
        return writeBmp(b.width, b.height, bits, nullptr, 0, 0,
            [&](int x, int y) { return b.pixels[size_t(y) * size_t(b.width) + size_t(x)]; });
    }

    // The deterministic translation to 1 or 4 bits: the bitmap's own palette when it fits, else
    // black/white or the 16 standard colours; each pixel takes the nearest entry (ties: lower index).
    std::vector<uint8_t> translate(const Bitmap& b, int bits)
    {
        // The bitmap's own palette is kept only when it fits. For example, a 3-colour 8-bit bitmap
        // keeps its 3 colours at 4 bits but falls back to black and white at 1 bit. The nearest
        // entry is found by squared RGB distance, at most 3 × 255² = 195075, which fits an int.
        // Because the comparison is strict, the lower index wins a tie.
        const size_t room = size_t(1) << bits;
        std::vector<Rgb> palette;
        if (b.isIndexed() && !b.palette.empty() && b.palette.size() <= room)
            palette = b.palette;
        else if (bits == 1)
            palette = { MakeRgb(0, 0, 0), MakeRgb(255, 255, 255) };
        else
            palette.assign(StandardColors16().begin(), StandardColors16().end());
        auto nearest = [&](Rgb c) {
            size_t best = 0;
            int bestD = INT32_MAX;
            for (size_t i = 0; i < palette.size(); ++i) {
                const int dr = RedOf(c) - RedOf(palette[i]), dg = GreenOf(c) - GreenOf(palette[i]),
                          db = BlueOf(c) - BlueOf(palette[i]);
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            return uint8_t(best);
        };
        return writeBmp(b.width, b.height, bits, palette.data(), palette.size(), 0,
            [&](int x, int y) { return nearest(b.colorAt(x, y)); });
    }

    // A null bitmap raises here, and so does a bitmap whose per-pixel store (indexes or pixels,
    // depending on the format) does not hold exactly width × height entries. The palette is not
    // checked.
    void checkValid(const Bitmap& b)
    {
        const uint64_t count = b.isNull() ? 0 : uint64_t(b.width) * uint64_t(b.height);
        const size_t have = b.isIndexed() ? b.indexes.size() : b.pixels.size();
        if (b.isNull() || have != count)
            throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    }

    uint32_t get32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint16_t get16(const uint8_t* p)
    {
        return uint16_t(p[0] | p[1] << 8);
    }

    // Shows an information box with an OK button, then raises EAbort to abandon the operation.
    [[noreturn]] void notImplemented()
    {
        MsgBox::show(QStringLiteral("Function not yet implemented"), QCoreApplication::applicationName(),
            MsgBox::kOk | MsgBox::kIconInformation);
        throw EAbort();
    }

} // namespace

int PixelFormatToColors(TPixelFormat format)
{
    switch (format) {
    case pf1bit:
        return 2;
    case pf4bit:
        return 16;
    case pf8bit:
        return 256;
    default:
        return 0;
    }
}

Rgb Bitmap::colorAt(int x, int y) const
{
    const size_t at = size_t(y) * size_t(width) + size_t(x);
    if (!isIndexed())
        return pixels[at];
    const uint8_t i = indexes[at];
    return i < palette.size() ? palette[i] : MakeRgb(0, 0, 0);
}

// Negative sizes produce an empty pixel store but are kept in width and height, so isNull reports
// the result as null.
Bitmap Bitmap::rgb(int width, int height, Rgb fill)
{
    Bitmap b;
    b.width = width;
    b.height = height;
    b.format = pf24bit;
    b.pixels.assign(size_t(std::max(0, width)) * size_t(std::max(0, height)), fill);
    return b;
}

Bitmap Bitmap::indexed(int width, int height, TPixelFormat format, std::vector<Rgb> palette)
{
    Bitmap b;
    b.width = width;
    b.height = height;
    b.format = format;
    b.palette = std::move(palette);
    b.indexes.assign(size_t(std::max(0, width)) * size_t(std::max(0, height)), 0);
    return b;
}

const std::array<Rgb, 16>& StandardColors16()
{
    static const std::array<Rgb, 16> colors {
        MakeRgb(0, 0, 0),
        MakeRgb(0x80, 0, 0),
        MakeRgb(0, 0x80, 0),
        MakeRgb(0x80, 0x80, 0),
        MakeRgb(0, 0, 0x80),
        MakeRgb(0x80, 0, 0x80),
        MakeRgb(0, 0x80, 0x80),
        MakeRgb(0xC0, 0xC0, 0xC0),
        MakeRgb(0x80, 0x80, 0x80),
        MakeRgb(0xFF, 0, 0),
        MakeRgb(0, 0xFF, 0),
        MakeRgb(0xFF, 0xFF, 0),
        MakeRgb(0, 0, 0xFF),
        MakeRgb(0xFF, 0, 0xFF),
        MakeRgb(0, 0xFF, 0xFF),
        MakeRgb(0xFF, 0xFF, 0xFF),
    };
    return colors;
}

// A bitmap already in the target format is written as it is, except when grayscale is requested.
// In that case an 8-bit bitmap still goes through the reduction below.
std::vector<uint8_t> BitmapToMemoryStream(const Bitmap& bitmap, TPixelFormat format, TReductionMethod method)
{
    checkValid(bitmap);
    if (bitmap.format == format && method != rmGrayscale)
        return ownForm(bitmap);
    switch (format) {
    case pf1bit:
        return translate(bitmap, 1);
    case pf4bit:
        return translate(bitmap, 4);
    case pf24bit: {
        const Bitmap rgb = capture24(bitmap);
        return writeBmp(rgb.width, rgb.height, 24, nullptr, 0, 0,
            [&](int x, int y) { return rgb.pixels[size_t(y) * size_t(rgb.width) + size_t(x)]; });
    }
    case pf8bit: {
        // Size check before the work: an 8-bit file of this size must fit.
        if (14 + 40 + 1024 + rowBytes(bitmap.width, 8) * uint64_t(bitmap.height) > kMaxFileSize)
            throw EInvalidGraphic(QStringLiteral("Bitmap image is too large"));
        // A pf24bit bitmap is reduced directly; an indexed or 32-bit bitmap is first captured as
        // opaque 24-bit colour. For pf8bit, PixelFormatToColors yields 256, which the reduction
        // receives as wanted.
        const Bitmap rgb = bitmap.isIndexed() || bitmap.format != pf24bit ? capture24(bitmap) : bitmap;
        const Reduced r = ReduceColors(rgb, method, PixelFormatToColors(format));
        return writeBmp(rgb.width, rgb.height, 8, r.palette.data(), r.palette.size(), r.colorsUsed,
            [&](int x, int y) { return r.indexes[size_t(y) * size_t(rgb.width) + size_t(x)]; });
    }
    // This branch is reached for pf32bit when the bitmap is not already 32-bit, and for the
    // device, 15-bit, 16-bit and custom formats.
    default:
        notImplemented();
    }
}

// Colour counts map to formats as follows: 0 to 2, or any negative count, gives 1 bit; 3 to 16
// gives 4 bits; 17 to 256 gives 8 bits; and 257 or more gives 24 bits.
std::vector<uint8_t> BitmapToMemory(const Bitmap& bitmap, int colors)
{
    TPixelFormat format = pf8bit;
    if (colors <= 2)
        format = pf1bit;
    else if (colors <= 16)
        format = pf4bit;
    else if (colors > 256)
        format = pf24bit;
    return BitmapToMemoryStream(bitmap, format, kDefaultReduction);
}

Bitmap ReadBmp(const uint8_t* data, size_t size)
{
    auto bad = [] { return EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); };
    if (size < 54 || data[0] != 'B' || data[1] != 'M')
        throw bad();
    const uint32_t offBits = get32(data + 10);
    const uint32_t headerSize = get32(data + 14);
    if (headerSize < 40 || uint64_t(14) + headerSize > size)
        throw bad();
    const int32_t width = int32_t(get32(data + 18));
    const int32_t rawHeight = int32_t(get32(data + 22));
    const int bits = get16(data + 28);
    const uint32_t compression = get32(data + 30);
    uint32_t used = get32(data + 46);
    // INT32_MIN is refused because it cannot be negated into a row count. A negative height marks
    // top-down rows.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || compression != 0
        || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        throw bad();
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    const uint64_t stride = rowBytes(width, bits);
    // The row check divides instead of multiplying, so it cannot overflow; the stride is non-zero
    // because width is positive. For example, with a 24-bit width of 3 (stride 12) and 30 bytes
    // after offBits, at most 2 rows fit.
    if (offBits > size || uint64_t(height) > (size - offBits) / stride)
        throw bad();
    Bitmap b;
    b.width = width;
    b.height = int(height);
    const uint64_t tableAt = 14 + uint64_t(headerSize);
    if (bits <= 8) {
        b.format = bits == 1 ? pf1bit : bits == 4 ? pf4bit : pf8bit;
        // A colours-used value of 0, or one larger than the bit depth allows, means the full
        // 2^bits table. The table must end before the pixel data starts.
        const uint32_t room = 1u << bits;
        if (used == 0 || used > room)
            used = room;
        if (tableAt + 4ull * used > offBits)
            throw bad();
        for (uint32_t i = 0; i < used; ++i) {
            const uint8_t* e = data + tableAt + 4 * i;
            b.palette.push_back(MakeRgb(e[2], e[1], e[0]));
        }
        b.indexes.resize(size_t(uint64_t(width) * uint64_t(height)));
    } else {
        b.format = bits == 32 ? pf32bit : pf24bit;
        b.pixels.resize(size_t(uint64_t(width) * uint64_t(height)));
    }
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* row = data + offBits + uint64_t(fileRow) * stride;
        const size_t y = size_t(topDown ? fileRow : height - 1 - fileRow);
        for (int x = 0; x < width; ++x) {
            const size_t at = y * size_t(width) + size_t(x);
            if (bits <= 8) {
                const int bitPos = x * bits;
                const uint8_t byte = row[bitPos / 8];
                // For example, at 4 bits with x = 1, bitPos is 4, the shift is 8 − 4 − 4 = 0, and
                // so the pixel is the low nibble of the byte.
                b.indexes[at] = uint8_t((byte >> (8 - bits - bitPos % 8)) & ((1 << bits) - 1));
            } else {
                const uint8_t* p = row + size_t(x) * size_t(bits / 8);
                // 24-bit pixels become opaque, while 32-bit pixels take their alpha from the
                // fourth byte.
                b.pixels[at]
                    = (bits == 32 ? Rgb(p[3]) << 24 : 0xFF000000u) | Rgb(p[2]) << 16 | Rgb(p[1]) << 8 | p[0];
            }
        }
    }
    return b;
}

} // namespace ExGraph
