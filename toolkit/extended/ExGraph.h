#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/Exceptions.h"

// Bitmaps in plain memory and their BMP files at a chosen colour depth, with the six colour
// reductions to 8 bits. No GUI: the QImage adapter lives in ExGraphQt.h. Every routine here is
// reentrant; the lookup tables are built once per process.
namespace ExGraph {

// A graphic that cannot be used (no pixels, a size out of range, a corrupt file).
class EInvalidGraphic final : public Exception {
public:
    using Exception::Exception;
};

// An operation a graphic cannot do (a GIF that cannot be read or written, a size that cannot be set).
class EInvalidGraphicOperation final : public Exception {
public:
    using Exception::Exception;
};

// Stored data that cannot be read ("Stream read error" and the like).
class EReadError final : public Exception {
public:
    using Exception::Exception;
};

// Pixel formats, numbered as the toolkit numbers them.
enum TPixelFormat : int {
    pfDevice = 0,
    pf1bit = 1,
    pf4bit = 2,
    pf8bit = 3,
    pf15bit = 4,
    pf16bit = 5,
    pf24bit = 6,
    pf32bit = 7,
    pfCustom = 8,
};

enum TReductionMethod : int {
    rmPopularity = 0,
    rmMedianCut = 1,
    rmCube784 = 2,
    rmCube666 = 3,
    rmChannelCycle = 4,
    rmGrayscale = 5,
};

constexpr TReductionMethod kDefaultReduction = rmPopularity;

// 2, 16 and 256 for the indexed formats, 0 for any other.
int PixelFormatToColors(TPixelFormat format);

// Colours are 0xAARRGGBB (the layout of QRgb).
using Rgb = uint32_t;
constexpr Rgb MakeRgb(int r, int g, int b)
{
    return 0xFF000000u | (Rgb(r & 0xFF) << 16) | (Rgb(g & 0xFF) << 8) | Rgb(b & 0xFF);
}
constexpr int RedOf(Rgb c)
{
    return int((c >> 16) & 0xFF);
}
constexpr int GreenOf(Rgb c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int BlueOf(Rgb c)
{
    return int(c & 0xFF);
}

// A bitmap with top-down rows. Indexed formats (1, 4, 8 bit) keep one palette index per pixel in
// indexes; the others keep one colour per pixel in pixels (alpha ignored except for pf32bit).
struct Bitmap {
    int width = 0;
    int height = 0;
    TPixelFormat format = pf24bit;
    std::vector<Rgb> palette;
    std::vector<uint8_t> indexes;
    std::vector<Rgb> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
    bool isIndexed() const { return format == pf1bit || format == pf4bit || format == pf8bit; }
    // The colour of pixel (x, y); an index outside the palette reads as black.
    Rgb colorAt(int x, int y) const;
    static Bitmap rgb(int width, int height, Rgb fill = MakeRgb(0, 0, 0));
    static Bitmap indexed(int width, int height, TPixelFormat format, std::vector<Rgb> palette);
};

// The outcome of a reduction to 8 bits: a 256-entry palette, one index per pixel (top-down rows)
// and the value for the colours-used field of the header.
struct Reduced {
    std::array<Rgb, 256> palette {};
    std::vector<uint8_t> indexes;
    uint32_t colorsUsed = 0;
};

// Reduces a true-colour bitmap (pixels) with the method; wanted is 2, 16 or 256 (popularity only).
Reduced ReduceColors(const Bitmap& bitmap, TReductionMethod method, int wanted = 256);

// Index of the nearest level of the 4, 6, 7 and 8 level tables for a byte value (ties: lower level).
int NearestLevel(int levels, int value);

// The BMP file of bitmap at format, reduced with method when the result is 8-bit (see the .cpp).
// An invalid bitmap raises EInvalidGraphic("Bitmap image is not valid"); a format that is not 1, 4,
// 8 or 24 bit (unless it is the bitmap's own) shows "Function not yet implemented" and raises EAbort.
std::vector<uint8_t> BitmapToMemoryStream(const Bitmap& bitmap, TPixelFormat format, TReductionMethod method);
// The same with the default method and the format chosen by colour count: up to 2 one bit, up to
// 16 four bits, more than 256 24 bits, else 8 bits.
std::vector<uint8_t> BitmapToMemory(const Bitmap& bitmap, int colors);

// The standard 16-colour table used by the 4-bit translation.
const std::array<Rgb, 16>& StandardColors16();

// Reads back a BMP file that this unit writes (uncompressed 1/4/8/24/32 bit, 40-byte header);
// anything else raises EInvalidGraphic. The result is indexed for up to 8 bits.
Bitmap ReadBmp(const uint8_t* data, size_t size);

} // namespace ExGraph
