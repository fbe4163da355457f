/*
 * Connects GIF images to Qt. Frames become QImages with their transparent colour cleared, the
 * current frame can be drawn, frames can be added from QImages, and images can be moved through
 * QMimeData. Conversion in both directions goes through ExGraph's Bitmap.
 */
#include "controls/extended/ExGIFQt.h"

#include <QMimeData>
#include <QPainter>

#include "controls/extended/ExGraphQt.h"

namespace ExGIFQt {

QImage FrameImage(TGIFFrame& frame)
{
    const QImage image = ExGraph::ImageFromBitmap(frame.Bitmap());
    if (!frame.TransparentColor || image.isNull())
        return image;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Only the low 24 bits are compared, and a matching pixel becomes fully transparent.
    const QRgb key = *frame.TransparentColor & 0xFFFFFF;
    for (int y = 0; y < argb.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
    }
    return argb;
}

void Draw(TGIFImage& image, QPainter& painter, const QRect& rect)
{
    if (image.Count() == 0)
        return;
    // A negative FrameIndex means no frame is chosen, so frame 0 is drawn.
    const int index = image.FrameIndex() >= 0 ? image.FrameIndex() : 0;
    painter.drawImage(rect, FrameImage(image.Frame(index)));
}

int AddFrame(TGIFImage& gif, const QImage& image)
{
    return gif.AddFrame(ExGraph::BitmapFromImage(image));
}

void SaveToMimeData(TGIFImage& image, QMimeData* data)
{
    if (image.Count() == 0)
        return;
    // The plain image is always set. The GIF forms are added only when every frame has encoded
    // data.
    data->setImageData(FrameImage(image.Frame(0)));
    for (int i = 0; i < image.Count(); ++i)
        if (!image.Frame(i).HasData())
            return;
    const std::vector<uint8_t> form = image.SaveToFormData();
    const QByteArray bytes(reinterpret_cast<const char*>(form.data()), qsizetype(form.size()));
    data->setData(kGifImageMimeType, bytes);
    // image/gif gets the bytes after the 4-byte length prefix, which is the file alone.
    data->setData(QStringLiteral("image/gif"), bytes.mid(4));
}

bool LoadFromMimeData(TGIFImage& image, const QMimeData* data)
{
    if (!data)
        return false;
    // The GIF form wins when the data also carries a plain image.
    if (data->hasFormat(kGifImageMimeType)) {
        const QByteArray bytes = data->data(kGifImageMimeType);
        image.LoadFromFormData(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), false);
        image.SetFrameIndex(0);
        return true;
    }
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (picture.isNull())
            return false;
        // A plain image replaces the whole GIF with a single picture.
        image.Assign(ExGraph::BitmapFromImage(picture));
        return true;
    }
    return false;
}

} // namespace ExGIFQt
