#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/extended/ExGraph.h"

// The GIF file format without any graphic object: the block walk into a plain document, the
// writer, and the LZW decoder and encoder. TGIFImage (ExGIF.h) gives the document its meaning.
// Errors raise ExGraph::EInvalidGraphicOperation with the texts below.
namespace GifCore {

using ExGraph::Rgb;

extern const char* const kUnknownVersion; // "Unknown GIF version"
extern const char* const kEncodingError; // "GIF image encoding error"
extern const char* const kCorrupt; // "GIF encoded data is corrupt"
extern const char* const kCodeSize; // "GIF code size not in range 2 to 9"
extern const char* const kWrongColors; // "Wrong number of colors; must be a power of 2"
extern const char* const kNoData; // "No GIF Data to write"
extern const char* const kCannotResize; // "Cannot change the Size of a GIF image"
extern const char* const kReadError; // "Stream read error"
extern const char* const kTooLarge; // "GIF image too large to decode"

[[noreturn]] void Fail(const char* message);

enum : uint8_t {
    kLabelGraphicControl = 0xF9,
    kLabelPlainText = 0x01,
    kLabelApplication = 0xFF,
    kLabelComment = 0xFE,
};

// One extension block: its label, the fixed part as stored (block-size byte and that many bytes;
// empty for a comment) and the data sub-blocks.
struct Extension {
    uint8_t label = 0;
    std::vector<uint8_t> fixed;
    std::vector<std::string> blocks;
};

struct Frame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    uint8_t packed = 0; // descriptor byte: bit 7 local table, bit 6 interlaced, bits 0-2 table bits - 1
    std::vector<Rgb> localTable; // 2^bits entries when packed bit 7 is set
    std::vector<uint8_t> lzw; // the minimum code size, the sub-blocks and the terminator
    std::vector<Extension> extensions;
    bool corrupted = false; // a sub-block ran past the end of the data
    bool interlaced() const { return packed & 0x40; }
    bool hasLocalTable() const { return packed & 0x80; }
};

struct Document {
    int revision = 0; // 1 "87a", 2 "89a"
    int screenWidth = 0;
    int screenHeight = 0;
    uint8_t packed = 0;
    uint8_t background = 0;
    uint8_t aspect = 0;
    std::vector<Rgb> globalTable;
    bool looping = false;
    int repeatCount = 1;
    std::vector<std::string> comment; // one line per comment sub-block, bytes as stored
    std::vector<Frame> frames;
};

// What decoding a whole image may cost at most; a file past either cap is refused (kTooLarge), since a
// few hundred bytes can describe frames of gigabytes. 64 Mi pixels decode to 64 MiB of indexes (one
// byte a pixel) and hold, for example, 32 full-HD frames, 218 frames of 640 x 480 or 1,024 of
// 256 x 256: more than animations are made of. 10,000 frames run 100 s at the shortest delay.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
constexpr size_t kMaxFrames = 10000;

struct ParseOptions {
    bool tolerant = true;
    // Width x height summed over every frame.
    uint64_t maxPixels = kMaxPixels;
    size_t maxFrames = kMaxFrames;
};

constexpr int kMaxRepeat = 30000;

// Reads a whole file. Nothing is read outside [data, data + size). An empty input gives an empty
// document. A frame of width or height 0 takes the screen's; one still empty after that is dropped.
// Raises the messages above (kTooLarge past the caps of options); "Unrecognized extension block:
// %.2X" for unknown labels.
Document Parse(const uint8_t* data, size_t size, const ParseOptions& options = {});

// Writes a document whose frames all hold LZW data. Bytes are exactly the fields of the document.
std::vector<uint8_t> Write(const Document& document);

// Progress of a long operation: stage 0 starting, 1 running, 2 ending; percent 0-100; message set
// when it ended with an error.
using Progress = std::function<void(int stage, int percent, const std::string& message)>;

struct DecodeResult {
    bool corrupted = false;
};

// Decodes lzw (as stored in Frame::lzw) into width x height indexes, top-down, masked to bpp
// bits (1-8). Rows not reached stay 0. Corrupt data marks the result corrupted when tolerant and
// raises otherwise. out must hold width x height bytes.
DecodeResult DecodeLzw(const uint8_t* lzw, size_t size, int width, int height, int bpp, bool interlaced,
    bool tolerant, uint8_t* out, const Progress& progress = {});

// Encodes width x height indexes (top-down, values below 2^bpp) as stored LZW data.
std::vector<uint8_t> EncodeLzw(
    const uint8_t* indexes, int width, int height, int bpp, const Progress& progress = {});

// The file row of each decoded row, in decoding order (the four interlace passes when interlaced).
std::vector<int> RowOrder(int height, bool interlaced);

// Bits needed for a table of count entries (1-8); 0 when count is not a power of two from 2 to 256.
int BitsForCount(size_t count);

} // namespace GifCore
