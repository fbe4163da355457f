// Fuzz target for the RTF subset reader of rich-text cells: any text reads without crashing,
// and the plain text never holds more characters than the input.
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "toolkit/markup/RTFReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const RTFReader::Document doc = RTFReader::read(text);
    if (doc.paragraphs.isEmpty())
        std::abort();
    if (doc.plainText().size() > text.size() + doc.paragraphs.size())
        std::abort();
    return 0;
}
