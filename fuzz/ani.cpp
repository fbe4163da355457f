// Fuzz target for animated cursor files: load, then the frame strip and the icon list.
// Library errors are expected outcomes; anything else is a bug.
#include <cstdint>
#include <cstdlib>

#include "toolkit/extended/AniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TAnimatedCursorImage image;
    try {
        image.LoadFromBytes(data, size);
    } catch (const Exception&) {
        if (image.FrameCount() != 0)
            std::abort(); // a failed load leaves the image cleared
        return 0;
    }
    TIconList list;
    image.AssignTo(list);
    if (list.Count() != image.FrameCount())
        std::abort();
    try {
        image.FrameStrip(ExGraph::MakeRgb(1, 2, 3), false, true);
    } catch (const Exception&) {
    }
    return 0;
}
