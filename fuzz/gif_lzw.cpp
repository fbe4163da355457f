// Fuzz target for the raw LZW decoder: the first bytes give the minimum code size, the frame size
// (small), the depth, the interlace flag and tolerance; the rest is the sub-block data.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/extended/GifCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int width = data[1] % 64 + 1;
    const int height = data[2] % 64 + 1;
    const int bpp = data[3] % 8 + 1;
    const bool interlaced = data[4] & 1;
    const bool tolerant = data[4] & 2;
    std::vector<uint8_t> lzw(data + 4, data + size);
    lzw[0] = data[0];
    std::vector<uint8_t> out(size_t(width) * size_t(height));
    try {
        GifCore::DecodeLzw(lzw.data(), lzw.size(), width, height, bpp, interlaced, tolerant, out.data());
    } catch (const Exception&) {
        return 0;
    }
    for (uint8_t v : out)
        if (v >= (1u << bpp))
            std::abort();
    return 0;
}
