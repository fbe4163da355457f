// Fuzz target for the stored icon list and the icon file reader: the stored form is loaded; every
// icon is decoded; what loads is written and must read back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "toolkit/extended/IcoList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIconList list;
    try {
        list.LoadFromStream(data, size);
    } catch (const Exception&) {
        if (list.Count() != 0)
            std::abort();
        // Take the input as one icon file as well.
        TIcon icon;
        try {
            icon.LoadFromBytes(data, size);
            icon.ToBitmap(ExGraph::MakeRgb(0, 0, 0), 16);
            icon.ToBitmap();
        } catch (const Exception&) {
        }
        return 0;
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (TIcon* icon = list.Icons(i)) {
            try {
                icon->ToBitmap();
            } catch (const Exception&) {
            }
        }
    }
    const std::vector<uint8_t> stored = list.SaveToStream();
    TIconList back;
    back.LoadFromStream(stored.data(), stored.size());
    if (back.SaveToStream() != stored)
        std::abort();
    return 0;
}
