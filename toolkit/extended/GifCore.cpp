// The GIF block walk and writer. The walk reads through a cursor that refuses any read past the
// end of the data, so a truncated or hostile file ends in an error or a corrupted frame, never in
// a read outside the buffer.
#include "toolkit/extended/GifCore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace GifCore {

const char* const kUnknownVersion = "Unknown GIF version";
const char* const kEncodingError = "GIF image encoding error";
const char* const kCorrupt = "GIF encoded data is corrupt";
const char* const kCodeSize = "GIF code size not in range 2 to 9";
const char* const kWrongColors = "Wrong number of colors; must be a power of 2";
const char* const kNoData = "No GIF Data to write";
const char* const kCannotResize = "Cannot change the Size of a GIF image";
const char* const kReadError = "Stream read error";
const char* const kTooLarge = "GIF image too large to decode";

// Every parse and write failure leaves through this throw. No partial Document or byte vector is
// returned.
void Fail(const char* message)
{
    throw ExGraph::EInvalidGraphicOperation(QString::fromLatin1(message));
}

// Gives the exponent only for an exact power of two from 2 to 256. For example, 16 gives 4, while
// 1, 3 and 512 give 0.
int BitsForCount(size_t count)
{
    for (int bits = 1; bits <= 8; ++bits) {
        if (count == (size_t(1) << bits))
            return bits;
    }
    return 0;
}

namespace {

    class Cursor {
    public:
        Cursor(const uint8_t* data, size_t size)
            : m_data(data)
            , m_size(size)
        {
        }
        size_t left() const { return m_size - m_pos; }
        bool atEnd() const { return m_pos >= m_size; }
        size_t pos() const { return m_pos; }
        // Does no bounds check, so callers test atEnd() before peeking.
        uint8_t peek() const { return m_data[m_pos]; }
        // Every bounded read goes through take. A refused read leaves the position unchanged.
        bool take(size_t n, const uint8_t*& at)
        {
            if (n > left())
                return false;
            at = m_data + m_pos;
            m_pos += n;
            return true;
        }
        bool byte(uint8_t& b)
        {
            const uint8_t* at = nullptr;
            if (!take(1, at))
                return false;
            b = *at;
            return true;
        }
        // Turns a short read into kReadError. It is used where a missing part leaves nothing to
        // keep.
        const uint8_t* need(size_t n)
        {
            const uint8_t* at = nullptr;
            if (!take(n, at))
                Fail(kReadError);
            return at;
        }
        void skipToEnd() { m_pos = m_size; }
        const uint8_t* base() const { return m_data; }

    private:
        const uint8_t* m_data;
        size_t m_size;
        size_t m_pos = 0;
    };

    uint16_t le16(const uint8_t* p)
    {
        // Little-endian: the first byte is the low byte.
        return uint16_t(p[0] | (p[1] << 8));
    }

    std::vector<Rgb> readTable(Cursor& in, int bits)
    {
        // Holds 2^bits entries of 3 bytes each. For example, bits 4 gives 16 colours read from 48
        // bytes.
        const size_t count = size_t(1) << bits;
        const uint8_t* p = in.need(3 * count);
        std::vector<Rgb> table(count);
        for (size_t i = 0; i < count; ++i)
            table[i] = ExGraph::MakeRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        return table;
    }

    // Reads sub-blocks up to the zero terminator. False when the data ends first.
    bool readBlocks(Cursor& in, std::vector<std::string>* blocks)
    {
        for (;;) {
            uint8_t len = 0;
            if (!in.byte(len))
                return false;
            if (len == 0)
                return true;
            const uint8_t* at = nullptr;
            if (!in.take(len, at))
                return false;
            // A null blocks pointer only walks past the data, as readFrame does for the LZW
            // stream.
            if (blocks)
                blocks->emplace_back(reinterpret_cast<const char*>(at), len);
        }
    }

    // Reads an extension after its "!". False when the data ended inside it (counts as the trailer).
    bool readExtension(Cursor& in, Extension& ext)
    {
        if (!in.byte(ext.label))
            return false;
        switch (ext.label) {
        case kLabelGraphicControl:
        case kLabelPlainText:
        case kLabelApplication: {
            // The block-size byte says how long the fixed part is; trusting a fixed length instead
            // would lose the walk on a malformed block.
            uint8_t n = 0;
            const uint8_t* at = nullptr;
            if (!in.byte(n) || !in.take(n, at))
                return false;
            // fixed keeps the size byte itself ahead of its n bytes, so Write can copy fixed out
            // verbatim after the label.
            ext.fixed.assign(1, n);
            ext.fixed.insert(ext.fixed.end(), at, at + n);
            return readBlocks(in, &ext.blocks);
        }
        case kLabelComment:
            return readBlocks(in, &ext.blocks);
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Unrecognized extension block: %.2X", unsigned(ext.label));
            throw ExGraph::EInvalidGraphicOperation(QString::fromLatin1(text));
        }
        }
    }

    void inspectLooping(const Extension& ext, Document& doc)
    {
        if (ext.fixed.size() < 12 || ext.blocks.empty())
            return;
        // fixed[0] is the size byte, so the 11-byte application identifier starts at offset 1.
        const std::string id(reinterpret_cast<const char*>(ext.fixed.data() + 1), 11);
        if (id != "NETSCAPE2.0" && id != "ANIMEXTS1.0")
            return;
        const std::string& b = ext.blocks.front();
        if (b.size() < 3 || b[0] != 1)
            return;
        doc.looping = true;
        // The loop sub-block holds the id 1 and then a little-endian count. The count is capped at
        // kMaxRepeat.
        doc.repeatCount = std::min<int>(kMaxRepeat, uint8_t(b[1]) | (uint8_t(b[2]) << 8));
    }

    void readFrame(Cursor& in, Document& doc, Frame& frame, const ParseOptions& options, uint64_t& pixels)
    {
        const uint8_t* d = in.need(9);
        frame.left = le16(d);
        frame.top = le16(d + 2);
        frame.width = le16(d + 4);
        frame.height = le16(d + 6);
        frame.packed = d[8];
        // The local table size is also 2^((packed&7)+1): low bits 7 give 256 entries.
        if (frame.hasLocalTable())
            frame.localTable = readTable(in, (frame.packed & 7) + 1);
        // A width or height of 0 takes the logical screen's size.
        if (frame.width == 0)
            frame.width = doc.screenWidth;
        if (frame.height == 0)
            frame.height = doc.screenHeight;
        // The whole image's decoded size, frame by frame (each side is at most 65535: no overflow).
        pixels += uint64_t(frame.width) * uint64_t(frame.height);
        if (pixels > options.maxPixels)
            Fail(kTooLarge);
        // Copy the code size byte and the sub-blocks exactly as they are; a sub-block that runs past
        // the end of the data keeps what is there and marks the frame corrupted.
        const size_t start = in.pos();
        uint8_t minCode = 0;
        const bool complete = in.byte(minCode) && readBlocks(in, nullptr);
        if (!complete)
            in.skipToEnd();
        frame.corrupted = !complete;
        if (frame.corrupted && !options.tolerant)
            Fail(kReadError);
        // lzw holds the minimum code size byte followed by the raw sub-blocks, including the
        // terminator when present.
        frame.lzw.assign(in.base() + start, in.base() + in.pos());
    }

} // namespace

Document Parse(const uint8_t* data, size_t size, const ParseOptions& options)
{
    Document doc;
    if (size == 0)
        return doc;
    Cursor in(data, size);
    const uint8_t* h = nullptr;
    // "GIF" is compared without regard to case.
    if (!in.take(6, h) || std::toupper(h[0]) != 'G' || std::toupper(h[1]) != 'I' || std::toupper(h[2]) != 'F')
        Fail(kUnknownVersion);
    // Only the last version character is lowercased, so "87A" is accepted but "8Ta" is not.
    const char rev[4] = { char(h[3]), char(h[4]), char(std::tolower(h[5])), 0 };
    if (std::strcmp(rev, "87a") == 0)
        doc.revision = 1;
    else if (std::strcmp(rev, "89a") == 0)
        doc.revision = 2;
    else
        Fail(kUnknownVersion);
    const uint8_t* s = in.need(7);
    doc.screenWidth = le16(s);
    doc.screenHeight = le16(s + 2);
    doc.packed = s[4];
    doc.background = s[5];
    doc.aspect = s[6];
    // Bit 0x80 of the screen's packed byte marks a global colour table.
    if (doc.packed & 0x80)
        doc.globalTable = readTable(in, (doc.packed & 7) + 1);

    std::vector<Extension> gathered;
    uint64_t pixels = 0;
    bool trailer = false;
    while (!trailer && !in.atEnd()) {
        // Gather the extensions before the next image.
        while (!in.atEnd() && (in.peek() == '!' || in.peek() == 0)) {
            uint8_t intro = 0;
            in.byte(intro);
            if (intro == 0)
                continue; // zero bytes between blocks are skipped
            Extension ext;
            if (!readExtension(in, ext)) {
                // Data that ends inside an extension ends the walk as if a trailer had been read,
                // keeping the frames read so far.
                trailer = true;
                break;
            }
            // A plain text extension is dropped together with the extensions gathered before it.
            // An application extension only feeds the looping fields and is not kept. Graphic
            // control and comment extensions wait for the next frame.
            if (ext.label == kLabelPlainText)
                gathered.clear();
            else if (ext.label == kLabelApplication)
                inspectLooping(ext, doc);
            else
                gathered.push_back(std::move(ext));
        }
        uint8_t intro = 0;
        const bool haveIntro = !trailer && in.byte(intro);
        if (haveIntro && intro == ',') {
            Frame frame;
            frame.extensions = std::move(gathered);
            gathered.clear();
            readFrame(in, doc, frame, options, pixels);
            // A frame still without width or height (its screen has none either) shows nothing,
            // and no file can hold it again: it is read past and dropped.
            if (frame.width > 0 && frame.height > 0) {
                // Only frames that are kept count toward maxFrames.
                if (doc.frames.size() >= options.maxFrames)
                    Fail(kTooLarge);
                doc.frames.push_back(std::move(frame));
            }
            // An unknown byte after a frame ends the walk quietly, and the frames read so far are
            // returned.
            if (!in.atEnd() && in.peek() != '!' && in.peek() != ',' && in.peek() != ';' && in.peek() != 0)
                break;
            continue;
        }
        // Extensions not followed by an image: their comments become the image comment.
        if (doc.comment.empty()) {
            for (const Extension& ext : gathered)
                if (ext.label == kLabelComment)
                    doc.comment.insert(doc.comment.end(), ext.blocks.begin(), ext.blocks.end());
        }
        gathered.clear();
        if (!haveIntro || intro == ';')
            break;
        // Any byte other than ',' or ';' at this point is an error.
        Fail(kReadError);
    }
    return doc;
}

namespace {

    void put16(std::vector<uint8_t>& out, int v)
    {
        // Low byte first, to match le16.
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }

    void putTable(std::vector<uint8_t>& out, const std::vector<Rgb>& table, int bits)
    {
        const size_t count = size_t(1) << bits;
        for (size_t i = 0; i < count; ++i) {
            // Entries past the table's end are written as 0, so the table always has 2^bits
            // entries.
            const Rgb c = i < table.size() ? table[i] : 0;
            out.push_back(uint8_t(ExGraph::RedOf(c)));
            out.push_back(uint8_t(ExGraph::GreenOf(c)));
            out.push_back(uint8_t(ExGraph::BlueOf(c)));
        }
    }

    void putBlocks(std::vector<uint8_t>& out, const std::vector<std::string>& blocks)
    {
        for (const std::string& block : blocks) {
            // Each string is split into chunks of at most 255 bytes. A single terminator follows
            // all the blocks, so 600 bytes go out as 255, 255 and 90.
            for (size_t at = 0; at < block.size(); at += 255) {
                const size_t n = std::min<size_t>(255, block.size() - at);
                out.push_back(uint8_t(n));
                out.insert(out.end(), block.begin() + ptrdiff_t(at), block.begin() + ptrdiff_t(at + n));
            }
        }
        out.push_back(0);
    }

    // The LZW data as stored, made well-formed: a sub-block cut short by the end of the data (a
    // corrupted frame) gets its real length and the terminator, so the file stays readable.
    void putLzw(std::vector<uint8_t>& out, const std::vector<uint8_t>& lzw)
    {
        // Needs a non-empty lzw. Write checks this before calling.
        out.push_back(lzw[0]);
        size_t pos = 1;
        while (pos < lzw.size()) {
            const size_t len = lzw[pos];
            if (len == 0)
                break;
            // Clamps a length to the bytes actually left. For example, a length byte of 200 with
            // 50 bytes after it writes 50.
            const size_t take = std::min(len, lzw.size() - pos - 1);
            if (take == 0)
                break;
            out.push_back(uint8_t(take));
            out.insert(out.end(), lzw.begin() + ptrdiff_t(pos + 1), lzw.begin() + ptrdiff_t(pos + 1 + take));
            pos += 1 + take;
        }
        out.push_back(0);
    }

    int tableBits(size_t count)
    {
        int bits = 1;
        // Smallest power of two, from 2 to 256, that holds count. For example, 5 gives 3 (8
        // entries), 0 gives 1, and any count above 256 gives 8.
        while (bits < 8 && (size_t(1) << bits) < count)
            ++bits;
        return bits;
    }

} // namespace

std::vector<uint8_t> Write(const Document& doc)
{
    if (doc.frames.empty())
        Fail(kNoData);
    // Revision 2 writes "89a". Any other revision writes "87a".
    std::vector<uint8_t> out { 'G', 'I', 'F', '8', uint8_t(doc.revision == 2 ? '9' : '7'), 'a' };
    put16(out, doc.screenWidth);
    put16(out, doc.screenHeight);
    const bool global = !doc.globalTable.empty();
    const int globalBits = tableBits(doc.globalTable.size());
    out.push_back(
        global ? uint8_t(0x80 | ((globalBits - 1) << 4) | (globalBits - 1)) : uint8_t(doc.packed & 0x70));
    out.push_back(doc.background);
    out.push_back(doc.aspect);
    if (global)
        putTable(out, doc.globalTable, globalBits);
    // The loop block is rebuilt here rather than kept from the source, and a single frame never
    // gets one.
    if (doc.looping && doc.frames.size() > 1) {
        static const uint8_t loop[]
            = { '!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1 };
        out.insert(out.end(), std::begin(loop), std::end(loop));
        put16(out, std::clamp(doc.repeatCount, 0, kMaxRepeat));
        out.push_back(0);
    }
    for (const Frame& f : doc.frames) {
        if (f.lzw.empty())
            Fail(kNoData);
        for (const Extension& ext : f.extensions) {
            out.push_back('!');
            out.push_back(ext.label);
            out.insert(out.end(), ext.fixed.begin(), ext.fixed.end());
            putBlocks(out, ext.blocks);
        }
        out.push_back(',');
        put16(out, f.left);
        put16(out, f.top);
        put16(out, f.width);
        put16(out, f.height);
        const bool local = !f.localTable.empty();
        const int localBits = tableBits(f.localTable.size());
        // Only the interlace bit (0x40) survives from the stored packed byte. The local table flag
        // and size follow the table actually written.
        out.push_back(uint8_t((f.packed & 0x40) | (local ? 0x80 | (localBits - 1) : 0)));
        if (local)
            putTable(out, f.localTable, localBits);
        putLzw(out, f.lzw);
    }
    // The comment is written only if some line is non-empty. It is placed after all frames.
    bool hasComment = false;
    for (const std::string& line : doc.comment)
        hasComment = hasComment || !line.empty();
    if (hasComment) {
        out.push_back('!');
        out.push_back(kLabelComment);
        putBlocks(out, doc.comment);
    }
    out.push_back(';');
    return out;
}

} // namespace GifCore
