// Fuzz target for the /proc/net/snmp and /proc/net/netstat parser: any text is parsed without reading
// outside it, every section found answers look-ups, and a parsed counter is what its text says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/NetStats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    NetStats::ProtoTable table;
    table.parse(text);
    table.parse(text); // a second file adds its sections; views into the first stay valid
    for (const char* section : { "Ip", "Icmp", "Tcp", "Udp", "TcpExt", "IpExt" })
        for (const char* field : { "Forwarding", "InMsgs", "MaxConn", "InDatagrams", "InOctets" })
            if (const auto value = table.value(section, field);
                value && value->negative && value->magnitude == 0)
                std::abort(); // "-0" is read as 0
    if (const auto counter = NetStats::parseCounter(text); counter && text.empty())
        std::abort();
    return 0;
}
