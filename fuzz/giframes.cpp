// Fuzz target for the GIF frame counter and trimmer of the picture container: any bytes are
// counted and trimmed without reading past the end, and trimming never grows the data.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "toolkit/markup/GifFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int frame = data[0] % 8;
    const int count = GifFrames::frameCount(bytes);
    if (count < -1)
        std::abort();
    const GifFrames::Trimmed t = GifFrames::trimToFrame(bytes, frame);
    if (t.data.size() > bytes.size())
        std::abort();
    if (count <= 1 || frame <= 1 || frame > count) {
        // Nothing to cut: the data is passed on whole.
        if (t.data != bytes)
            std::abort();
        return 0;
    }
    // The wanted frame and every one after it are kept byte for byte at the end, behind the
    // bytes before the first frame. Arbitrary bytes may form an extra frame start where the two
    // parts meet, so the trimmed data holds at least (not exactly) the frames from the wanted one.
    // So the result is shorter, and is a head of the data followed by a tail of it.
    if (t.data.size() >= bytes.size())
        std::abort();
    qsizetype head = 0;
    while (head < t.data.size() && t.data.at(head) == bytes.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < t.data.size() && t.data.at(t.data.size() - 1 - tail) == bytes.at(bytes.size() - 1 - tail))
        ++tail;
    if (head + tail < t.data.size())
        std::abort();
    if (GifFrames::frameCount(t.data) < count - frame + 1)
        std::abort();
    return 0;
}
