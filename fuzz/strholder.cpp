// Fuzz target for the stored string-holder form: any StrData list (the input's lines) is read in
// both the hex and the older form without a crash; every hex item decodes to exactly floor(n / 2)
// bytes; what is read is written and read back to the same key and lines.
#include <cstdint>
#include <cstdlib>

#include "toolkit/extended/StrHlder.h"
#include "toolkit/extended/exStrUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TStrHolderData stored;
    stored.InternalVer = data[0] & 1;
    stored.StrData = text.split(QLatin1Char('\n'));
    const QString& key = stored.StrData->first();
    for (qsizetype i = 1; i < stored.StrData->size(); ++i) {
        const QString& item = stored.StrData->at(i);
        if (exStrUtils::XorDecodeBytes(key, item).size() != item.size() / 2)
            std::abort();
    }
    TStrHolder holder;
    holder.ReadData(stored);
    if (holder.KeyString() != key || holder.Count() != stored.StrData->size() - 1)
        std::abort();
    TStrHolder copy;
    copy.ReadData(holder.WriteData());
    // The codec works on UTF-8 bytes, so a lone surrogate (possible after the older per-character
    // XOR) comes back as U+FFFD; everything else comes back as it was.
    QStringList expected;
    for (const QString& line : holder.Strings())
        expected.append(QString::fromUtf8(line.toUtf8()));
    if (copy.KeyString() != holder.KeyString() || copy.Strings() != expected)
        std::abort();
    return 0;
}
