// LZW for GIF: variable-width codes (3 to 12 bits) packed least-significant bit first into
// sub-blocks. The decoder trusts nothing in the data: every code is checked against the table
// before it is unwound, and the bit reader stops at the end of the bytes actually present.
#include "toolkit/extended/GifCore.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace GifCore {

namespace {

    // Twelve-bit codes give 4096 table slots, and the decoder's nextFree never indexes past this.
    constexpr int kMaxCodes = 4096;

    // Reports progress only when the integer percentage changes.
    class Reporter {
    public:
        // The callback is held by reference, so the Progress passed in must outlive the Reporter.
        // Construction reports stage 0 at 0 percent.
        explicit Reporter(const Progress& progress)
            : m_progress(progress)
        {
            if (m_progress)
                m_progress(0, 0, {});
        }
        void step(uint64_t done, uint64_t total)
        {
            if (!m_progress || total == 0)
                return;
            // Example: 37 bytes done of 200 gives 18 percent, and later steps that still compute
            // 18 make no call. m_last starts at -1, so the first step always reports, even at 0.
            const int percent = int(done * 100 / total);
            if (percent != m_last) {
                m_last = percent;
                m_progress(1, percent, {});
            }
        }
        // Stage 2 always reports 100, including when message carries an error.
        void end(const std::string& message = {})
        {
            if (m_progress)
                m_progress(2, 100, message);
        }

    private:
        const Progress& m_progress;
        int m_last = -1;
    };

} // namespace

// Interlaced example: height 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The passes
// cover rows at 0 mod 8, 4 mod 8, 2 mod 4 and the odd rows, so each row comes once.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(std::max(0, height)));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    static constexpr int starts[4] = { 0, 4, 2, 1 };
    static constexpr int steps[4] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}

// The output is zeroed first, the sub-block payload is gathered into one buffer, and codes are
// read least-significant bit first. Each table entry is a prefix code plus a suffix byte. A code
// is unwound onto the stack in reverse and popped into rows in RowOrder order. Decoding stops at
// the end code, at the end of the data, when the last row fills, or at the first inconsistent
// code.
DecodeResult DecodeLzw(const uint8_t* lzw, size_t size, int width, int height, int bpp, bool interlaced,
    bool tolerant, uint8_t* out, const Progress& progress)
{
    DecodeResult result;
    Reporter report(progress);
    const uint64_t total = uint64_t(std::max(0, width)) * uint64_t(std::max(0, height));
    if (total)
        std::memset(out, 0, size_t(total));
    // When tolerant, it only records the corruption, and the caller decides whether to stop.
    // Otherwise it ends the progress with the message and raises.
    auto corrupt = [&](const char* message) {
        if (!tolerant) {
            report.end(message);
            Fail(message);
        }
        result.corrupted = true;
    };
    if (total == 0) {
        report.end();
        return result;
    }
    if (size == 0) {
        corrupt(kCorrupt);
        report.end();
        return result;
    }
    // A bad code size is clamped, so a tolerant decode still has clear between 4 and 512.
    int minCode = lzw[0];
    if (minCode < 2 || minCode > 9) {
        corrupt(kCodeSize);
        minCode = std::clamp(minCode, 2, 9);
    }
    // Gather the sub-block bytes; a length byte that claims more than is present is cut short.
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    size_t pos = 1;
    while (pos < size) {
        const size_t len = lzw[pos++];
        if (len == 0)
            break;
        // Example: with size 10, a length byte of 200 at pos 1 takes only the 8 bytes left.
        const size_t take = std::min(len, size - pos);
        bytes.insert(bytes.end(), lzw + pos, lzw + pos + take);
        pos += take;
    }
    const uint8_t pixelMask = uint8_t((1u << std::clamp(bpp, 1, 8)) - 1);
    const std::vector<int> rows = RowOrder(height, interlaced);
    size_t rowIndex = 0;
    int x = 0;
    // rows is not empty here, since total above 0 means height is at least 1.
    uint8_t* row = out + size_t(rows[0]) * size_t(width);

    std::array<uint16_t, kMaxCodes> prefix {};
    std::array<uint8_t, kMaxCodes> suffix {};
    std::array<uint8_t, kMaxCodes + 1> stack {};
    // With minCode 8, clear is 256, the end code 257 and the first free code 258, and codes start
    // 9 bits wide.
    const int clear = 1 << minCode;
    const int endCode = clear + 1;
    int codeSize = minCode + 1;
    int nextFree = clear + 2;
    int prev = -1;
    uint8_t first = 0;

    uint64_t acc = 0;
    int accBits = 0;
    size_t bytePos = 0;
    bool done = false;
    while (!done) {
        // At most 7 bits are left over from an earlier code, plus two bytes for a code of at most
        // 12 bits, so the 64-bit accumulator cannot overflow.
        while (accBits < codeSize && bytePos < bytes.size()) {
            acc |= uint64_t(bytes[bytePos++]) << accBits;
            accBits += 8;
        }
        if (accBits < codeSize)
            break; // the data ended
        const int code = int(acc & ((1u << codeSize) - 1));
        acc >>= codeSize;
        accBits -= codeSize;
        if (code == clear) {
            codeSize = minCode + 1;
            nextFree = clear + 2;
            // prev -1 means no entry is added for the next code, which must be a literal.
            prev = -1;
            continue;
        }
        if (code == endCode)
            break;
        int depth = 0;
        if (prev < 0) {
            if (code > clear) { // the first code after a clear must be a literal
                corrupt(kCorrupt);
                break;
            }
            stack[depth++] = uint8_t(code);
        } else {
            // A code equal to nextFree is the string of prev followed by its own first byte. It is
            // refused once the table is full, because no entry can then be created for it.
            if (code > nextFree || (code == nextFree && nextFree >= kMaxCodes)) {
                corrupt(kCorrupt);
                break;
            }
            int cur = code;
            if (code == nextFree) {
                stack[depth++] = first;
                cur = prev;
            }
            // Codes above endCode are entries. Their suffixes are pushed until a literal is
            // reached, and depth is capped so the push after the loop still fits the kMaxCodes + 1
            // stack.
            while (cur > endCode) {
                if (depth >= kMaxCodes) {
                    corrupt(kCorrupt);
                    done = true;
                    break;
                }
                stack[depth++] = suffix[size_t(cur)];
                cur = prefix[size_t(cur)];
            }
            if (done)
                break;
            if (cur >= clear) { // an entry that leads to a control code: never written by an encoder
                corrupt(kCorrupt);
                break;
            }
            stack[depth++] = uint8_t(cur);
            // Once all 4096 entries exist, nothing is added and codes stay 12 bits until the data
            // sends a clear.
            if (nextFree < kMaxCodes) {
                prefix[size_t(nextFree)] = uint16_t(prev);
                suffix[size_t(nextFree)] = uint8_t(cur);
                ++nextFree;
                // Example with minCode 8: adding entry 511 makes nextFree 512, so the following
                // codes are read 10 bits wide.
                if (nextFree == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }
        }
        // The top of the stack is the string's first byte, which the next code needs if it equals
        // nextFree.
        first = stack[size_t(depth - 1)];
        prev = code;
        while (depth > 0) {
            // Popping from the top writes the string in order. The mask keeps each index below
            // 2^bpp.
            row[x++] = uint8_t(stack[size_t(--depth)] & pixelMask);
            if (x == width) {
                x = 0;
                if (++rowIndex == rows.size()) {
                    done = true;
                    break;
                }
                row = out + size_t(rows[rowIndex]) * size_t(width);
            }
        }
        // Percent follows the gathered bytes consumed, not the pixels written.
        report.step(bytePos, bytes.size());
    }
    if (rowIndex < rows.size() && !result.corrupted) {
        // The data ended before the image was full: the rows read so far stay, the rest is 0.
        result.corrupted = true;
        if (!tolerant) {
            report.end(kCorrupt);
            Fail(kCorrupt);
        }
    }
    report.end(result.corrupted ? std::string(kCorrupt) : std::string());
    return result;
}

namespace {

    // Packs codes least-significant bit first into sub-blocks of at most 255 bytes. A length byte
    // is reserved when a block opens and filled in when the block reaches 255 bytes or at finish.
    class BitWriter {
    public:
        explicit BitWriter(std::vector<uint8_t>& out)
            : m_out(out)
        {
        }
        void put(int code, int bits)
        {
            // Codes are at most 12 bits and fewer than 8 bits stay behind after each put, so the
            // accumulator stays under 20 bits.
            m_acc |= uint64_t(code) << m_bits;
            m_bits += bits;
            while (m_bits >= 8) {
                byte(uint8_t(m_acc));
                m_acc >>= 8;
                m_bits -= 8;
            }
        }
        void finish()
        {
            // The unused high bits of the last partial byte are 0.
            if (m_bits > 0)
                byte(uint8_t(m_acc));
            if (m_blockLen > 0) {
                m_out[m_blockStart] = uint8_t(m_blockLen);
            }
            // The zero-length sub-block that terminates the data.
            m_out.push_back(0);
        }

    private:
        void byte(uint8_t b)
        {
            if (m_blockLen == 0) {
                m_blockStart = m_out.size();
                m_out.push_back(0);
            }
            m_out.push_back(b);
            if (++m_blockLen == 255) {
                m_out[m_blockStart] = 255;
                m_blockLen = 0;
            }
        }
        std::vector<uint8_t>& m_out;
        uint64_t m_acc = 0;
        int m_bits = 0;
        size_t m_blockStart = 0;
        int m_blockLen = 0;
    };

    // The table is reset before about 4093 codes, so the slots stay under a quarter full and
    // linear probing always reaches an empty slot. The key (prefix << 8) | pixel is unique because
    // pixel is below 256.
    constexpr int kHashSlots = 17777;

} // namespace

std::vector<uint8_t> EncodeLzw(
    const uint8_t* indexes, int width, int height, int bpp, const Progress& progress)
{
    Reporter report(progress);
    // GIF needs a minimum code size of at least 2, so bpp 1 gives initialSize 3, minCode 2 and
    // clear 4.
    const int initialSize = std::max(3, std::clamp(bpp, 1, 8) + 1);
    const int minCode = initialSize - 1;
    const int clear = 1 << minCode;
    const int endCode = clear + 1;
    std::vector<uint8_t> out;
    out.push_back(uint8_t(minCode));
    BitWriter bits(out);
    // The string table: a hash of (prefix code, pixel) with linear probing.
    std::vector<int32_t> keys(kHashSlots, -1);
    std::vector<uint16_t> codes(kHashSlots, 0);
    int codeSize = initialSize;
    int nextCode = clear + 2;
    bits.put(clear, codeSize);
    int prefix = -1;
    const uint8_t pixelMask = uint8_t(clear - 1);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = indexes + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int pixel = row[x] & pixelMask;
            // The first pixel, and the first after a reset, starts the current string without
            // writing anything.
            if (prefix < 0) {
                prefix = pixel;
                continue;
            }
            const int32_t key = (prefix << 8) | pixel;
            int h = int((uint32_t(prefix) * 257u + uint32_t(pixel) * 31u + 903u) % kHashSlots);
            while (keys[size_t(h)] >= 0 && keys[size_t(h)] != key)
                h = h + 1 == kHashSlots ? 0 : h + 1;
            // The string plus pixel is already known, so the string is extended and nothing is
            // written yet.
            if (keys[size_t(h)] == key) {
                prefix = codes[size_t(h)];
                continue;
            }
            // Writes the code of the longest known string, then records that string plus pixel
            // under nextCode.
            bits.put(prefix, codeSize);
            keys[size_t(h)] = key;
            codes[size_t(h)] = uint16_t(nextCode++);
            // Example with minCode 8: assigning code 512 makes nextCode 513, which is above 512,
            // so the codes written after it are 10 bits.
            if (nextCode > (1 << codeSize) && codeSize < 12) {
                // The decoder adds its entry one code later, so it widens exactly here.
                ++codeSize;
            } else if (nextCode > 4093) {
                // Near the end of the table, the pending pixel is written as a literal at the
                // current width, then a clear. Encoder and decoder both start afresh, and the next
                // pixel opens a new string.
                bits.put(pixel, codeSize);
                bits.put(clear, codeSize);
                std::fill(keys.begin(), keys.end(), -1);
                codeSize = initialSize;
                nextCode = clear + 2;
                prefix = -1;
                continue;
            }
            prefix = pixel;
        }
        // Progress is reported per row finished.
        report.step(uint64_t(y + 1), uint64_t(height));
    }
    // Flushes the last string. An image of width or height 0 writes only the clear and end codes.
    if (prefix >= 0)
        bits.put(prefix, codeSize);
    bits.put(endCode, codeSize);
    bits.finish();
    report.end();
    return out;
}

} // namespace GifCore
