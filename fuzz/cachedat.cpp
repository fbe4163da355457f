// Fuzzes the reader of the name cache file "cache.dat" and the cache built from its lines.
#include <cstdint>

#include "names/LookupCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = NameCache::parseFile(bytes);
    for (const QString& line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n'))
            __builtin_trap(); // a parsed line never holds a line break
        if (NameCache::isUnresolvedLine(line))
            __builtin_trap(); // nor records a failed lookup
    }
    return 0;
}
