// Fuzzes what becomes of a host name from the resolver: the bytes decoded (UTF-8, else Latin-1)
// and cleaned. Whatever the bytes, the result holds no character that breaks a line or reorders
// the text, never more than 255 characters, and never half a surrogate pair at its end.
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "framework/TextChars.h"
#include "names/LookupThreadUnit.h"
#include "platform/Resolver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = Resolver::decodeHostName(bytes);
    if (decoded.size() > bytes.size())
        std::abort(); // one character at most per byte
    const QString name = sanitizeHostName(decoded);
    if (name.size() > 255)
        std::abort();
    for (const QChar c : name) {
        if (isBreakingChar(c) || isBidiControl(c))
            std::abort();
    }
    if (!name.isEmpty() && name.back().isHighSurrogate())
        std::abort();
    return 0;
}
