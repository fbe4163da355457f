// Fuzzes the reading of the JSON text of an ELF package-metadata note (written by whoever built
// the file): any text gives string fields or none, without a crash.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "platform/VersionSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const QHash<QString, QString> texts = Version::packageNoteTexts(json);
    if (!texts.isEmpty() && !json.contains('{'))
        std::abort(); // only an object has fields
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.value().size() > json.size())
            std::abort();
    }
    return 0;
}
