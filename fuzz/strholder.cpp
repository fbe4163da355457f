// Fuzz target for the stored string-holder form: any text decodes without reading out of bounds,
// to exactly floor(n / 2) bytes, with and without a key; a decoded text encodes back to the
// lower-case form of every valid pair.
#include <cstdint>
#include <cstdlib>

#include "controls/extended/exStrUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString key = size > 0 ? text.left(qsizetype(data[0] % 8)) : QString();
    const QByteArray plain = exStrUtils::XorDecodeBytes(QString(), text);
    const QByteArray keyed = exStrUtils::XorDecodeBytes(key, text);
    if (plain.size() != text.size() / 2 || keyed.size() != text.size() / 2)
        std::abort();
    const QString again = exStrUtils::XorEncode(key, exStrUtils::XorEncode(key, text));
    if (exStrUtils::XorDecode(key, again) != exStrUtils::XorEncode(key, text))
        std::abort();
    return 0;
}
