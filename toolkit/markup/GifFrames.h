#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

// Single-frame display of multi-frame GIF data without decoding it: the frames are found by
// their graphic control extension (21 F9 04, with the image separator 2C eight bytes after the
// 21), and the frames before the wanted one are cut out, so any GIF decoder shows that frame.
// Every read is bounds-checked: truncated data is simply "not a GIF" or passed on whole.
namespace GifFrames {

// True for data of at least 13 bytes (header and logical screen descriptor) that starts "GIF8".
bool isGif(const QByteArray& data);
// The number of frame starts; -1 for data that is not a GIF.
int frameCount(const QByteArray& data);

struct Trimmed {
    QByteArray data; // the bytes to decode
    QSize screen; // the animation's logical screen size (0x0 when not a GIF)
    QRect frame; // the current frame's left, top, width and height (empty when unknown)
};

// The data with the frames before frame (1-based) left out. Data that is not a GIF, has no
// frames, or a frame number outside 1..count is returned whole.
Trimmed trimToFrame(const QByteArray& data, int frame);

} // namespace GifFrames
