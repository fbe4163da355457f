#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include "toolkit/extended/ExGIF.h"

class QMimeData;
class QPainter;

// The QImage edge of GIF images: frames as images, drawing, and the clipboard (GUI thread only).
namespace ExGIFQt {

// The clipboard format of GIF images: a 32-bit little-endian length, then the file.
inline const QString kGifImageMimeType = QStringLiteral("application/x-qrv-gif-image");

// The frame's decoded bitmap as an image (Mono or Indexed8 with its table); with transparency,
// as ARGB32 with the transparent colour at alpha 0.
QImage FrameImage(TGIFFrame& frame);
// The current frame (or frame 0) stretched into rect, transparent when the image is.
void Draw(TGIFImage& image, QPainter& painter, const QRect& rect);
// A frame from an image (indexed images keep their table; others are reduced when written).
int AddFrame(TGIFImage& gif, const QImage& image);

// Puts frame 0 on mime data as an image; when every frame has encoded data, also the GIF form
// under kGifImageMimeType and the plain file as image/gif.
void SaveToMimeData(TGIFImage& image, QMimeData* data);
// Reads the GIF form (without decoding; frame 0 current), or else assigns a plain image.
// False when the data holds neither.
bool LoadFromMimeData(TGIFImage& image, const QMimeData* data);

} // namespace ExGIFQt
