// Fuzz target for the registry hive file reader: any bytes either parse or are refused without a
// crash, and a parsed hive is written back to text that parses to the same hive.
#include <cstdint>
#include <cstdlib>

#include "core/settingsfile/HiveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    HiveFile::Node root;
    if (!HiveFile::parse(text, root))
        return 0;
    const QByteArray written = HiveFile::serialize(root);
    HiveFile::Node again;
    if (!HiveFile::parse(written, again))
        std::abort();
    if (HiveFile::serialize(again) != written)
        std::abort();
    // Escaping is reversible for the raw input too.
    if (HiveFile::unescape(HiveFile::escape(text)) != text)
        std::abort();
    return 0;
}
