/*
 * Drawing helpers for the extended controls, working on QImage with TColor colours. They apply
 * transparency by a colour key, cut grids, render the disabled look as an emboss or a silhouette,
 * fill gradient bands and shorten text. A few application-level helpers come with them. Colour
 * keys are compared on the 24 RGB bits only (rgbOf, sameRgb), so a key matches a pixel whatever
 * its alpha. TColor values, system colours included, are resolved through ColorsQt before any
 * pixel is written.
 */
#include "controls/extended/CtlUtils.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "framework/MessageBox.h"
#include "framework/widgets/ColorsQt.h"

namespace CtlUtils {

namespace {

    QRgb rgbOf(TColor color)
    {
        return ColorsQt::toQColor(color).rgb() & 0xFFFFFF;
    }

    bool sameRgb(QRgb a, QRgb b)
    {
        return (a & 0xFFFFFF) == (b & 0xFFFFFF);
    }

} // namespace

bool IsMonochrome(const QImage& image)
{
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

QPixmap LoadBitmapResource(const QString& name)
{
    // A name starting with ':' is taken as a full resource path; otherwise ":/" is put before it,
    // so "glyph.png" loads ":/glyph.png".
    const QString path = name.startsWith(QLatin1Char(':')) ? name : QStringLiteral(":/") + name;
    QPixmap pixmap;
    if (name.isEmpty() || !pixmap.load(path))
        ResourceNotFound(name);
    return pixmap;
}

QImage GlyphCutter(const QImage& source, int columns, int index, int rows)
{
    if (source.isNull())
        return QImage();
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    index = std::max(index, 0);
    // Integer division drops leftover pixels at the right and bottom. Example: 100 x 20, 4
    // columns, 1 row, index 2 gives w = 25, h = 20 and the cell (50, 0, 25, 20).
    const int w = source.width() / columns;
    const int h = source.height() / rows;
    const QRect cell((index % columns) * w, (index / columns) * h, w, h);
    return source.copy(cell);
}

TColor TransparentColorOf(const QImage& bitmap, TColor transparent)
{
    if (IsMonochrome(bitmap))
        return clWhite;
    if (transparent == clDefault) {
        if (bitmap.isNull())
            return clNone;
        // The null check above keeps pixel() from reading an empty image.
        return ColorsQt::fromQColor(QColor(bitmap.pixel(0, bitmap.height() - 1)));
    }
    return transparent;
}

void StretchBitmapRectTransparent(QPainter& painter, int x, int y, int width, int height,
    const QImage& bitmap, QRect src, TColor transparent)
{
    if (bitmap.isNull())
        return;
    if (width < 1)
        width = bitmap.width();
    if (height < 1)
        height = bitmap.height();
    if (src.width() < 1 || src.height() < 1)
        src = bitmap.rect();
    const TColor color = TransparentColorOf(bitmap, transparent);
    painter.save();
    // Smoothing is off so a stretched bitmap keeps hard pixel edges around the keyed-out areas.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (color == clNone) {
        painter.drawImage(QRect(x, y, width, height), bitmap, src);
    } else {
        // Only the src part is copied. ARGB32 lets a keyed pixel be set to 0, which is fully
        // transparent.
        QImage part = bitmap.copy(src).convertToFormat(QImage::Format_ARGB32);
        const QRgb key = rgbOf(color);
        for (int row = 0; row < part.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
            for (int col = 0; col < part.width(); ++col) {
                if (sameRgb(line[col], key))
                    line[col] = 0;
            }
        }
        painter.drawImage(QRect(x, y, width, height), part);
    }
    painter.restore();
}

void DrawBitmapTransparent(QPainter& painter, int x, int y, const QImage& bitmap, TColor transparent)
{
    StretchBitmapRectTransparent(
        painter, x, y, bitmap.width(), bitmap.height(), bitmap, bitmap.rect(), transparent);
}

QImage CreateDisabledBitmapEx(
    const QImage& bitmap, TColor outline, TColor back, TColor highlight, TColor shadow, bool drawHighlight)
{
    if (bitmap.isNull())
        return QImage();
    // RGB32 lets monochrome and indexed input be read as one QRgb per pixel.
    const QImage colour = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb outlineRgb = rgbOf(outline);
    QImage result(colour.size(), QImage::Format_RGB32);
    result.fill(ColorsQt::toQColor(back).rgb());
    // RGB32 pixels must carry alpha 0xFF, so the alpha is forced on.
    const QRgb highlightRgb = ColorsQt::toQColor(highlight).rgb() | 0xFF000000u;
    const QRgb shadowRgb = ColorsQt::toQColor(shadow).rgb() | 0xFF000000u;
    // Pixels shifted past the right or bottom edge are dropped. The shadow pass runs after the
    // highlight pass, so the highlight remains only as a one-pixel edge to the lower right.
    auto paintMask = [&](int dx, int dy, QRgb value) {
        for (int row = 0; row < colour.height(); ++row) {
            const int ty = row + dy;
            if (ty >= result.height())
                break;
            const auto* in = reinterpret_cast<const QRgb*>(colour.constScanLine(row));
            auto* out = reinterpret_cast<QRgb*>(result.scanLine(ty));
            for (int col = 0; col < colour.width(); ++col) {
                const int tx = col + dx;
                if (tx < result.width() && !sameRgb(in[col], outlineRgb))
                    out[tx] = value;
            }
        }
    };
    if (drawHighlight)
        paintMask(1, 1, highlightRgb);
    paintMask(0, 0, shadowRgb);
    return result;
}

QImage CreateDisabledBitmap(const QImage& bitmap, TColor outline)
{
    return CreateDisabledBitmapEx(bitmap, outline, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

void ImageListDrawDisabled(
    QPainter& painter, const QImage& image, int x, int y, TColor highlight, TColor shadow, bool drawHighlight)
{
    if (image.isNull())
        return;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Pixels with alpha 128 or more count as opaque and take the colour; the rest become
    // transparent.
    auto silhouette = [&](TColor color) {
        QImage shape(argb.size(), QImage::Format_ARGB32);
        const QRgb value = ColorsQt::toQColor(color).rgb() | 0xFF000000u;
        for (int row = 0; row < argb.height(); ++row) {
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(row));
            auto* out = reinterpret_cast<QRgb*>(shape.scanLine(row));
            for (int col = 0; col < argb.width(); ++col)
                out[col] = qAlpha(in[col]) >= 128 ? value : 0;
        }
        return shape;
    };
    if (drawHighlight)
        painter.drawImage(x + 1, y + 1, silhouette(highlight));
    painter.drawImage(x, y, silhouette(shadow));
}

void GradientFillRect(
    QPainter& painter, const QRect& rect, TColor startColor, TColor endColor, int direction, int colors)
{
    if (rect.isEmpty())
        return;
    // Directions 2 and 3 lay the bands along the width as vertical strips; the others lay them
    // along the height.
    const bool vertical = direction == 2 || direction == 3;
    const int extent = vertical ? rect.width() : rect.height();
    // System colours are turned into plain RGB before GradientBands interpolates between them.
    const TColor start = ColorsQt::fromQColor(ColorsQt::toQColor(startColor));
    const TColor end = ColorsQt::fromQColor(ColorsQt::toQColor(endColor));
    for (const GradientBand& band : GradientBands(extent, start, end, direction, colors)) {
        const QRect r = vertical ? QRect(rect.left() + band.offset, rect.top(), band.size, rect.height())
                                 : QRect(rect.left(), rect.top() + band.offset, rect.width(), band.size);
        painter.fillRect(r, ColorsQt::toQColor(band.color));
    }
}

QString ShortenString(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    if (metrics.horizontalAdvance(text) <= maxWidth)
        return text;
    const QString dots = QStringLiteral("...");
    // Heads are tried from the longest down, one measurement per length. keep > 0 makes "..."
    // alone the result when even one character plus the dots is too wide.
    for (qsizetype keep = text.size() - 1; keep > 0; --keep) {
        const QString candidate = text.left(keep) + dots;
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    return dots;
}

bool IsForegroundTask()
{
    // activeWindow is non-null only while one of the program's windows has focus.
    return QApplication::activeWindow() != nullptr;
}

void SuppressMouseReplay(QWidget* popup)
{
    if (popup)
        popup->setAttribute(Qt::WA_NoMouseReplay);
}

void NotImplemented()
{
    // Override cursors stack, so all of them are popped before the message box is shown.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    MsgBox::show(QStringLiteral("Function not yet implemented"), QGuiApplication::applicationDisplayName(),
        MsgBox::kOk | MsgBox::kIconInformation);
    // The abort is raised only after the box is closed.
    throw EAbort();
}

} // namespace CtlUtils
