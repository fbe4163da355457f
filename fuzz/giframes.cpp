// Fuzz target for the GIF frame counter and trimmer of the picture container: any bytes are
// counted and trimmed without reading past the end, and trimming never grows the data.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "controls/listview/markup/GifFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int count = GifFrames::frameCount(bytes);
    if (count < -1)
        std::abort();
    const GifFrames::Trimmed t = GifFrames::trimToFrame(bytes, data[0] % 8);
    if (t.data.size() > bytes.size())
        std::abort();
    if (count > 0 && data[0] % 8 >= 1 && data[0] % 8 <= count && GifFrames::frameCount(t.data) != count - data[0] % 8 + 1)
        std::abort();
    return 0;
}
