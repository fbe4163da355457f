/*
 * Byte writers for image test fixtures, all little-endian. put16 and put32 append integers, and
 * append and cat join byte strings. The builders on top assemble DIB icon images, whole icon or
 * cursor files, RIFF chunks with ACON and anih bodies, and seeded random indexed bitmaps. Each
 * builder returns a fresh vector. icoFile writes the whole directory first and then the images in
 * the same order, with offsets counted from the start of the file.
 */
#pragma once

// Small writers for test fixtures: icon files of any depth, RIFF chunks, GIF blocks.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "toolkit/extended/ExGraph.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Keeps only the low 16 bits of v, low byte first.
inline void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Writes the low half and then the high half, so 0x12345678 becomes 78 56 34 12.
inline void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

inline void append(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}
inline void append(Bytes& b, const Bytes& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

// The byte strings joined.
template <typename... More> Bytes cat(Bytes first, const More&... more)
{
    (append(first, more), ...);
    return first;
}

struct IcoImage {
    int width = 16;
    int height = 16;
    int bits = 4;
    // Written as the directory's colour-count byte, independently of bits.
    int colorCountByte = 16;
    uint16_t word1 = 1; // planes, or hot spot x for a cursor
    uint16_t word2 = 4; // bit count, or hot spot y
    uint8_t index = 1; // every pixel's palette index (or grey level for 24/32 bit)
};

// A DIB image of an icon entry: header, palette (entry i = (i, 2i, 3i)), XOR rows, AND rows (all 0).
inline Bytes dibImage(const IcoImage& im)
{
    Bytes b;
    // A 40-byte header whose height is doubled, since an icon DIB counts the XOR and AND images
    // together.
    put32(b, 40);
    put32(b, uint32_t(im.width));
    put32(b, uint32_t(im.height * 2));
    put16(b, 1);
    put16(b, uint32_t(im.bits));
    // Compression and the remaining header fields are all zero.
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    if (im.bits <= 8) {
        // There are 2^bits palette entries, each written as blue, green, red, reserved; i = 5
        // gives 15, 10, 5, 0.
        for (int i = 0; i < (1 << im.bits); ++i) {
            b.push_back(uint8_t(3 * i));
            b.push_back(uint8_t(2 * i));
            b.push_back(uint8_t(i));
            b.push_back(0);
        }
    }
    // Rows are padded to 4 bytes: 16 pixels at 4 bits give (64 + 31) / 32 × 4 = 8 bytes.
    const int stride = ((im.width * im.bits + 31) / 32) * 4;
    for (int y = 0; y < im.height; ++y) {
        Bytes row(size_t(stride), 0);
        for (int x = 0; x < im.width; ++x) {
            if (im.bits <= 8) {
                const int pos = x * im.bits;
                // Indexes are packed from the high bits down; at 4 bits, pixel 0 shifts by 4 and
                // pixel 1 by 0.
                row[size_t(pos / 8)] = uint8_t(row[size_t(pos / 8)] | (im.index << (8 - im.bits - pos % 8)));
            } else {
                // At 24 or 32 bits every byte is the index, except byte 3 of a 32-bit pixel, the
                // alpha, which is 0xFF.
                for (int k = 0; k < im.bits / 8; ++k)
                    row[size_t(x * im.bits / 8 + k)] = k == 3 ? 0xFF : im.index;
            }
        }
        append(b, row);
    }
    // The mask uses one bit per pixel with the same 4-byte padding, so 16 pixels give 4 bytes per
    // row.
    const int andStride = ((im.width + 31) / 32) * 4;
    b.resize(b.size() + size_t(andStride * im.height), 0);
    return b;
}

// An icon (type 1) or cursor (type 2) file of the given images.
inline Bytes icoFile(const std::vector<IcoImage>& images, int type = 1)
{
    Bytes b;
    put16(b, 0);
    put16(b, uint32_t(type));
    put16(b, uint32_t(images.size()));
    std::vector<Bytes> data;
    // The first image starts after the 6-byte header and one 16-byte entry per image, so two
    // images start at 38.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const IcoImage& im : images) {
        data.push_back(dibImage(im));
        // The one-byte size fields store 256 as 0.
        b.push_back(uint8_t(im.width == 256 ? 0 : im.width));
        b.push_back(uint8_t(im.height == 256 ? 0 : im.height));
        b.push_back(uint8_t(im.colorCountByte));
        b.push_back(0);
        put16(b, im.word1);
        put16(b, im.word2);
        put32(b, uint32_t(data.back().size()));
        put32(b, offset);
        offset += uint32_t(data.back().size());
    }
    for (const Bytes& d : data)
        append(b, d);
    return b;
}

// A RIFF chunk, padded to even length (the pad not counted).
inline Bytes chunk(const std::string& id, const Bytes& body)
{
    Bytes b;
    append(b, id);
    put32(b, uint32_t(body.size()));
    append(b, body);
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

inline Bytes value32(uint32_t v)
{
    Bytes b;
    put32(b, v);
    return b;
}

// Nine 32-bit words: a header size of 36 (nine words × 4), the frame and step counts, four zero
// words, the rate and the flags.
inline Bytes anih(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags = 1)
{
    Bytes b;
    for (uint32_t v : { 36u, frames, steps, 0u, 0u, 0u, 0u, rate, flags })
        put32(b, v);
    return b;
}

inline Bytes riffAcon(const Bytes& chunks)
{
    Bytes b;
    append(b, std::string("RIFF"));
    // The RIFF size covers the ACON tag as well as the chunks, hence the added 4.
    put32(b, uint32_t(chunks.size() + 4));
    append(b, std::string("ACON"));
    append(b, chunks);
    return b;
}

// A LIST chunk whose body starts with its four-character type.
inline Bytes list(const std::string& type, const Bytes& subchunks)
{
    Bytes body;
    append(body, type);
    append(body, subchunks);
    return chunk("LIST", body);
}

// The same seed gives the same bitmap. Three draws are made per palette entry, and then each index
// is taken modulo 2^bits so it stays inside the palette.
inline ExGraph::Bitmap randomIndexed(int w, int h, int bits, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<ExGraph::Rgb> palette;
    for (int i = 0; i < (1 << bits); ++i)
        palette.push_back(ExGraph::MakeRgb(int(rng() & 255), int(rng() & 255), int(rng() & 255)));
    // Any bits value other than 1 or 4 gives an 8-bit bitmap.
    const ExGraph::TPixelFormat f = bits == 1 ? ExGraph::pf1bit
        : bits == 4                           ? ExGraph::pf4bit
                                              : ExGraph::pf8bit;
    ExGraph::Bitmap b = ExGraph::Bitmap::indexed(w, h, f, palette);
    for (uint8_t& i : b.indexes)
        i = uint8_t(rng() % (1u << bits));
    return b;
}

} // namespace fixtures
