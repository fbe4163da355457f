/*
 * Converts between QImage and the toolkit's Bitmap, and writes a QImage out as a bitmap stream in
 * a chosen pixel format. 1-bit and 8-bit indexed images map to indexed Bitmaps with their palette.
 * All other images map to 32-bit pixels, keeping alpha only when the image has an alpha channel.
 * QImage has no 4-bit format, so a "bits" text key carries 4-bit depth through a round trip.
 */
#include "controls/extended/ExGraphQt.h"

#include "controls/extended/CtlUtils.h"

namespace ExGraph {

namespace {

    QByteArray toBytes(const std::vector<uint8_t>& v)
    {
        return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
    }

} // namespace

Bitmap BitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const int w = image.width(), h = image.height();
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB
        || image.format() == QImage::Format_Indexed8) {
        // Mono images are widened to one byte per pixel with the same table, so each row can be
        // copied as byte indexes.
        const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, image.colorTable());
        TPixelFormat format = pf8bit;
        // Depth 1 gives pf1bit. pf4bit needs both the "bits" marker and at most 16 colours, and
        // everything else is pf8bit.
        if (image.depth() == 1)
            format = pf1bit;
        else if (image.text(QStringLiteral("bits")) == QStringLiteral("4") && image.colorCount() <= 16)
            format = pf4bit;
        std::vector<Rgb> palette;
        for (QRgb c : indexed.colorTable())
            palette.push_back(c | 0xFF000000u);
        Bitmap b = Bitmap::indexed(w, h, format, std::move(palette));
        for (int y = 0; y < h; ++y)
            std::copy_n(indexed.constScanLine(y), w, b.indexes.begin() + ptrdiff_t(y) * w);
        return b;
    }
    const bool alpha = image.hasAlphaChannel();
    const QImage argb = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Bitmap b = Bitmap::rgb(w, h);
    b.format = alpha ? pf32bit : pf24bit;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            b.pixels[size_t(y) * size_t(w) + size_t(x)] = alpha ? row[x] : (row[x] | 0xFF000000u);
    }
    return b;
}

QImage ImageFromBitmap(const Bitmap& bitmap)
{
    if (bitmap.isNull())
        return {};
    const int w = bitmap.width, h = bitmap.height;
    if (bitmap.isIndexed()) {
        QImage image(w, h, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (Rgb c : bitmap.palette)
            table.append(c | 0xFF000000u);
        // The table is padded with mid-grey up to the format's size, so any index gets a colour. A
        // 4-bit bitmap with 5 palette entries, for example, gains 11 greys.
        const int room = bitmap.format == pf1bit ? 2 : bitmap.format == pf4bit ? 16 : 256;
        while (table.size() < room)
            table.append(qRgb(128, 128, 128));
        image.setColorTable(table);
        for (int y = 0; y < h; ++y)
            std::copy_n(bitmap.indexes.begin() + ptrdiff_t(y) * w, w, image.scanLine(y));
        // Only 1-bit goes back to Mono. 4-bit and 8-bit stay Indexed8, tagged with "bits" so that
        // BitmapFromImage can recover pf4bit.
        if (bitmap.format == pf1bit)
            return image.convertToFormat(QImage::Format_Mono, table);
        image.setText(
            QStringLiteral("bits"), bitmap.format == pf4bit ? QStringLiteral("4") : QStringLiteral("8"));
        return image;
    }
    const bool alpha = bitmap.format == pf32bit;
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = bitmap.pixels[size_t(y) * size_t(w) + size_t(x)] | (alpha ? 0 : 0xFF000000u);
    }
    return image;
}

QByteArray BitmapToMemoryStream(const QImage& image, TPixelFormat format, TReductionMethod method)
{
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    const Bitmap b = BitmapFromImage(image);
    // When the image is already in the target format and no greyscale is asked for, any format
    // passes. A conversion supports only 1-, 4-, 8- and 24-bit targets, and any other target
    // reaches NotImplemented.
    const bool own = b.format == format && method != rmGrayscale;
    if (!own && format != pf1bit && format != pf4bit && format != pf8bit && format != pf24bit)
        CtlUtils::NotImplemented();
    return toBytes(BitmapToMemoryStream(b, format, method));
}

QByteArray BitmapToMemory(const QImage& image, int colors)
{
    // Up to 2 colours gives pf1bit, up to 16 gives pf4bit, up to 256 gives pf8bit and more gives
    // pf24bit. For example, 100 colours selects pf8bit, and 0 or a negative count selects pf1bit.
    TPixelFormat format = pf8bit;
    if (colors <= 2)
        format = pf1bit;
    else if (colors <= 16)
        format = pf4bit;
    else if (colors > 256)
        format = pf24bit;
    return BitmapToMemoryStream(image, format, kDefaultReduction);
}

} // namespace ExGraph
