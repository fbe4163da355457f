/*
 * Finds GIF frames by scanning the bytes for a graphic control extension followed eight bytes
 * later by an image descriptor, counts them, and reads the logical screen size and a frame's
 * rectangle from little-endian fields. trimToFrame drops the frames before the requested one, so a
 * reader's first frame is that frame.
 */
#include "toolkit/markup/GifFrames.h"

#include <QList>

namespace GifFrames {

namespace {

    constexpr qsizetype kHeaderSize = 13;

    int u16(const QByteArray& d, qsizetype at)
    {
        // Little-endian: the bytes 0x10 0x01 give 272.
        return quint8(d.at(at)) | (quint8(d.at(at + 1)) << 8);
    }

    // Offsets of the frame starts: 21 F9 04 with 2C at +8 (so at least 8 bytes must follow).
    QList<qsizetype> frameStarts(const QByteArray& d)
    {
        QList<qsizetype> starts;
        // The bound i + 8 < size keeps the read at i + 8 inside the data.
        for (qsizetype i = 0; i + 8 < d.size(); ++i) {
            if (quint8(d.at(i)) == 0x21 && quint8(d.at(i + 1)) == 0xF9 && quint8(d.at(i + 2)) == 0x04
                && quint8(d.at(i + 8)) == 0x2C)
                starts.push_back(i);
        }
        return starts;
    }

} // namespace

bool isGif(const QByteArray& data)
{
    // 13 bytes hold the signature and the logical screen descriptor, whose width and height
    // trimToFrame reads at offsets 6 and 8.
    return data.size() >= kHeaderSize && data.startsWith("GIF8");
}

int frameCount(const QByteArray& data)
{
    if (!isGif(data))
        return -1;
    return int(frameStarts(data).size());
}

Trimmed trimToFrame(const QByteArray& data, int frame)
{
    Trimmed out;
    out.data = data;
    if (!isGif(data))
        return out;
    out.screen = QSize(u16(data, 6), u16(data, 8));
    const QList<qsizetype> starts = frameStarts(data);
    // A frame out of range returns the whole data and an invalid frame rectangle.
    if (starts.isEmpty() || frame < 1 || frame > starts.size())
        return out;
    const qsizetype current = starts.at(frame - 1);
    // The image descriptor follows the extension: 2C, then left, top, width, height.
    const qsizetype desc = current + 8;
    // The height field at desc + 7 reads desc + 8, which this bound keeps inside the data.
    if (desc + 8 < data.size())
        out.frame = QRect(u16(data, desc + 1), u16(data, desc + 3), u16(data, desc + 5), u16(data, desc + 7));
    // Everything before the first frame, such as the header and a colour table, is kept ahead of
    // the requested frame; frame 1 leaves the data unchanged.
    if (frame > 1)
        out.data = data.left(starts.first()) + data.mid(current);
    return out;
}

} // namespace GifFrames
