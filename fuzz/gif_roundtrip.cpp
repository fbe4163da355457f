// Fuzz target for the LZW encoder: a random indexed image (up to 256 x 256, depth 1 to 8) is
// encoded and decoded again, and must come back identical. Catches code-size timing and table
// reset faults.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/extended/GifCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int width = data[0] + 1;
    const int height = data[1] + 1;
    const int bpp = data[2] % 8 + 1;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    // The rest of the input repeated; runs and noise both come out of it.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = size > 3 ? uint8_t(data[3 + i % (size - 3)] & ((1u << bpp) - 1)) : 0;
    const std::vector<uint8_t> lzw = GifCore::EncodeLzw(pixels.data(), width, height, bpp);
    std::vector<uint8_t> back(pixels.size());
    const GifCore::DecodeResult r
        = GifCore::DecodeLzw(lzw.data(), lzw.size(), width, height, bpp, false, false, back.data());
    if (r.corrupted || back != pixels)
        std::abort();
    return 0;
}
