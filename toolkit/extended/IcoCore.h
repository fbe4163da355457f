#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/extended/ExGraph.h"

// Icon files (ICO and CUR): the directory, the choice of image for a screen, decoding one image
// (DIB with AND mask, or PNG through Qt's image reader) and writing an icon from pixels.
// Every offset and size is checked against the data before it is used.
namespace IcoCore {

using ExGraph::Bitmap;

struct Entry {
    int width = 0; // 1-256 (a stored 0 means 256)
    int height = 0;
    int colorCount = 0; // as stored; 0 for 256 colours and more
    uint16_t planes = 0; // hot spot x for a cursor
    uint16_t bitCount = 0; // hot spot y for a cursor
    uint32_t size = 0;
    uint32_t offset = 0;
};

struct Directory {
    int type = 0; // 1 icon, 2 cursor
    std::vector<Entry> entries;
};

// Reads the 6-byte header and the entries. Raises EInvalidGraphic("Icon image is not valid") for
// a short header, a reserved word that is not 0, a type other than 1 or 2, no entries, or entries
// beyond the data. Entry data is checked when an entry is decoded.
Directory ParseDirectory(const uint8_t* data, size_t size);

// The image for a screen of screenColors colours (0 for true colour): the first entry with that
// colour count; else the first with at most that many, replaced by every later entry with more
// than the remembered count (the count itself is not updated); else the first entry.
// -1 when there are no entries.
int ChooseEntry(const std::vector<Entry>& entries, int screenColors);

// The bit count of an entry's image header (at offset + 14), or 0 when it is outside the data or
// the image is a PNG.
int EntryBitCount(const uint8_t* data, size_t size, const Entry& entry);

// True when the entry's data starts with the PNG signature.
bool IsPngEntry(const uint8_t* data, size_t size, const Entry& entry);

// Decodes one entry to a pf32bit bitmap with alpha (the AND mask gives alpha 0; 32-bit images
// keep their alpha when any pixel has some). Raises EInvalidGraphic for data outside the file,
// unsupported depths or compression, or dimensions over maxPixels.
Bitmap DecodeEntry(
    const uint8_t* data, size_t size, const Entry& entry, uint64_t maxPixels = uint64_t(1) << 24);

// A one-image icon file (32-bit DIB with an AND mask) of a bitmap up to 256 x 256.
std::vector<uint8_t> WriteIco(const Bitmap& bitmap);

} // namespace IcoCore
