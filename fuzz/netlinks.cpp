// Fuzz target for the routing-netlink link parser: any bytes, as a dump or as one link payload,
// are parsed or refused without reading outside them, and every parsed link has a name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/NetLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Netlink messages are 4-byte aligned; the parser gets an aligned copy, as from the socket.
    std::vector<uint32_t> aligned((size + 3) / 4);
    if (size)
        std::memcpy(aligned.data(), data, size);
    for (const auto& link : NetLinks::parseDump(aligned.data(), size, 7))
        if (link.name.isEmpty())
            std::abort();
    if (const auto link = NetLinks::parseLink(aligned.data(), size); link && link->name.isEmpty())
        std::abort();
    return 0;
}
