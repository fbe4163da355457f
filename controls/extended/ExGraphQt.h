#pragma once

#include <QByteArray>
#include <QImage>

#include "toolkit/extended/ExGraph.h"

// The QImage edge of the bitmap codecs (GUI thread or any thread; no widgets are touched).
namespace ExGraph {

// The bitmap of an image: Mono/MonoLSB as 1-bit, Indexed8 as 4-bit when it has at most 16 colours
// and "bits" is tagged 4, else 8-bit; ARGB formats as 32-bit; all others as 24-bit. A null image
// gives a null bitmap.
Bitmap BitmapFromImage(const QImage& image);
// The image of a bitmap: Mono, Indexed8 (tagged with its bit count) or ARGB32/RGB32.
QImage ImageFromBitmap(const Bitmap& bitmap);

// BitmapToMemoryStream on a QImage. A null image raises EInvalidGraphic; an unsupported format
// restores the cursor, shows "Function not yet implemented" and aborts silently.
QByteArray BitmapToMemoryStream(const QImage& image, TPixelFormat format, TReductionMethod method);
QByteArray BitmapToMemory(const QImage& image, int colors);

} // namespace ExGraph
