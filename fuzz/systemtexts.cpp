// Fuzz target for the texts the system information reads: the first byte picks node-status text
// (workgroup and MAC address), os-release, cpuinfo or meminfo; the rest is the text. Any text is
// read without a crash, and what comes out is part of the text or one of the fixed answers.
#include <cstdint>
#include <cstdlib>

#include "platform/SystemFacts.h"
#include "names/NBLookupThreadUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: {
        const QString text = QString::fromUtf8(bytes);
        const QString workgroup = GetWorkgroup(text);
        const QString mac = GetMACAddress(text);
        const bool fixed
            = text.isEmpty() ? workgroup == QStringLiteral("UNKNOWN") : workgroup == QStringLiteral("???");
        if (!fixed && !text.contains(workgroup + QStringLiteral("GROUP       R")))
            std::abort();
        if (mac != QStringLiteral("UNKNOWN") && mac != QStringLiteral("???") && !text.contains(mac))
            std::abort();
        if (mac.contains(u'\r') || mac.contains(u'\n'))
            std::abort();
        break;
    }
    case 1:
        (void)SystemFacts::parseOsRelease(bytes);
        break;
    case 2:
        (void)SystemFacts::parseCpuInfo(bytes);
        break;
    default:
        if (const auto kb = SystemFacts::parseMemTotalKb(bytes); kb && *kb < 0)
            std::abort();
        break;
    }
    return 0;
}
