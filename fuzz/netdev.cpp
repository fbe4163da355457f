// Fuzz target for the /proc/net/dev, /proc/net/sockstat and /proc/net/route parsers: any text is parsed
// or refused without reading outside it, and every interface found has a name.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/NetStats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<NetStats::InterfaceCounters> rows;
    if (NetStats::parseDev(text, rows)) {
        for (const auto& row : rows)
            if (row.name.isEmpty())
                std::abort();
    } else if (!rows.empty()) {
        std::abort();
    }
    (void)NetStats::parseSockstat(text);
    if (NetStats::countRoutes(text) < 0)
        std::abort();
    return 0;
}
