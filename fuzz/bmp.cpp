// Fuzz target for the BMP reader and writer: what reads is written at every depth and read back
// with the same size.
#include <cstdint>
#include <cstdlib>

#include "toolkit/extended/ExGraph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ExGraph::Bitmap b;
    try {
        b = ExGraph::ReadBmp(data, size);
    } catch (const Exception&) {
        return 0;
    }
    if (uint64_t(b.width) * uint64_t(b.height) > (uint64_t(1) << 20))
        return 0;
    for (ExGraph::TPixelFormat f : { ExGraph::pf1bit, ExGraph::pf4bit, ExGraph::pf8bit, ExGraph::pf24bit }) {
        const std::vector<uint8_t> file
            = ExGraph::BitmapToMemoryStream(b, f, ExGraph::TReductionMethod(size % 6));
        const ExGraph::Bitmap back = ExGraph::ReadBmp(file.data(), file.size());
        if (back.width != b.width || back.height != b.height)
            std::abort();
    }
    return 0;
}
