// Fuzz target for GIF files: the first byte chooses tolerant or strict reading; every frame is
// decoded (so LZW runs on each), then the image is written and read again, which must give the
// same number of frames. Library errors are expected outcomes; anything else is a bug.
#include <cstdint>
#include <cstdlib>

#include "toolkit/extended/ExGIF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TGIFImage gif;
    gif.TolerateErrors = (data[0] & 1) != 0;
    gif.MaxPixels = uint64_t(1) << 20; // keeps big-frame inputs fast
    try {
        gif.LoadFromBytes(data + 1, size - 1);
    } catch (const Exception&) {
        return 0;
    }
    bool decoded = true;
    for (int i = 0; i < gif.Count(); ++i) {
        try {
            gif.Frame(i).Bitmap();
        } catch (const Exception&) {
            decoded = false;
        }
    }
    if (gif.Count() == 0 || !decoded)
        return 0;
    std::vector<uint8_t> file;
    try {
        file = gif.SaveToBytes();
    } catch (const Exception&) {
        return 0;
    }
    TGIFImage again;
    again.MaxPixels = gif.MaxPixels;
    again.LoadFromBytes(file.data(), file.size(), false);
    if (again.Count() != gif.Count())
        std::abort();
    return 0;
}
