// Fuzz target for the INI reader: any bytes parse without a crash, and what is kept is written
// back in a form that reads to the same content (parse -> text -> parse is a fixed point).
#include <cstdint>
#include <cstdlib>

#include "framework/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile first { QString() };
    first.setText(text);
    const QString written = first.toText();
    IniFile second { QString() };
    second.setText(written);
    if (second.toText() != written)
        std::abort();
    for (const QString& section : first.sections()) {
        if (!IniFile::isSafeText(section))
            std::abort();
        for (const QString& key : first.keys(section)) {
            const QString value = first.readString(section, key, QString());
            if (!IniFile::isSafeText(key) || !IniFile::isSafeText(value))
                std::abort();
            if (second.readString(section, key, QStringLiteral("\x01missing")) != value)
                std::abort();
        }
    }
    return 0;
}
