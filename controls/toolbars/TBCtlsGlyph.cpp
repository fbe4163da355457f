// The pictures of a toolbar button's states, built from its glyph strip or image list.
#include "controls/toolbars/TBCtls.h"

namespace {

// 24-bit colour keys with no alpha, compared against rgbOf values.
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kSilver = 0xC0C0C0;
constexpr QRgb kGray = 0x808080;

// Drops alpha so that colour comparisons ignore transparency.
QRgb rgbOf(QRgb pixel)
{
    return pixel & 0xFFFFFF;
}

} // namespace

QImage EmbossImage(const QImage& ink, const QColor& highlight, const QColor& shadow)
{
    // One pixel larger each way so the shifted highlight fits: a 16×16 ink gives 17×17.
    QImage out(ink.width() + 1, ink.height() + 1, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const QRgb hl = highlight.rgba();
    const QRgb sh = shadow.rgba();
    // The highlight pass runs first, so where both passes mark a pixel the shadow wins.
    for (int pass = 0; pass < 2; ++pass) {
        const int d = pass == 0 ? 1 : 0;
        const QRgb colour = pass == 0 ? hl : sh;
        for (int y = 0; y < ink.height(); ++y) {
            const uchar* line = ink.constScanLine(y);
            auto* target = reinterpret_cast<QRgb*>(out.scanLine(y + d));
            for (int x = 0; x < ink.width(); ++x) {
                if (line[x])
                    target[x + d] = colour;
            }
        }
    }
    return out;
}

void TButtonGlyph::SetGlyph(const QImage& image)
{
    Invalidate();
    // Recorded before the conversion, because ARGB32 always has an alpha channel; otherwise an
    // opaque RGB glyph would be keyed by alpha instead of by colour.
    m_sourceHasAlpha = image.hasAlphaChannel();
    m_source = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    detectNumGlyphs();
    glyphChanged();
}

void TButtonGlyph::detectNumGlyphs()
{
    const int w = m_source.width();
    const int h = m_source.height();
    int glyphs = 1;
    // Example: 64×16 gives 4 pictures; 96×16 (ratio 6) and 40×16 (not a multiple) give 1.
    if (w > 0 && h > 0 && w % h == 0 && w / h < 6)
        glyphs = w / h;
    m_numGlyphs = hasList() ? 1 : glyphs;
}

void TButtonGlyph::SetGlyphMask(const QImage& image)
{
    Invalidate();
    // The mask only changes which pixels are cleared; the transparent colour is not recomputed.
    m_mask = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
}

void TButtonGlyph::SetImages(TImageList* images)
{
    Invalidate();
    m_images = images;
    detectNumGlyphs();
}

void TButtonGlyph::SetImageIndex(int index)
{
    m_imageIndex = index;
    // Only an image list uses the index, so a strip-based glyph keeps its cache.
    if (hasList())
        glyphChanged();
}

void TButtonGlyph::SetNumGlyphs(int value)
{
    Invalidate();
    m_numGlyphs = hasList() || value <= 0 || value > 5 ? 1 : value;
    glyphChanged();
}

void TButtonGlyph::SetOldDisabledStyle(bool value)
{
    m_oldDisabledStyle = value;
    Invalidate();
}

void TButtonGlyph::glyphChanged()
{
    // The bottom-left pixel's RGB becomes the key for glyphs with neither alpha nor mask.
    if (!m_source.isNull())
        m_transparentColor = QColor::fromRgb(rgbOf(m_source.pixel(0, m_source.height() - 1)));
    Invalidate();
}

void TButtonGlyph::Invalidate()
{
    for (auto& image : m_cache)
        image.reset();
}

QSize TButtonGlyph::GlyphSize() const
{
    if (hasList())
        return m_images->ImageSize();
    if (m_source.isNull() || m_numGlyphs <= 0)
        return {};
    return { m_source.width() / m_numGlyphs, m_source.height() };
}

QImage TButtonGlyph::sourceImage(int column) const
{
    if (hasList())
        return m_images->Image(m_imageIndex);
    const QSize size = GlyphSize();
    // Cuts one picture out of the strip; column 0 is Up, 1 Disabled, and so on.
    QImage image = m_source.copy(column * size.width(), 0, size.width(), size.height());
    const bool useMask = !m_mask.isNull();
    const QRgb key = m_transparentColor.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bool transparent;
            if (useMask) {
                // The mask is read in strip coordinates; pixels beyond it stay opaque, and light
                // mask pixels (grey ≥ 128) are cleared.
                const int mx = column * size.width() + x;
                transparent = mx < m_mask.width() && y < m_mask.height() && qGray(m_mask.pixel(mx, y)) >= 128;
            } else if (m_sourceHasAlpha) {
                transparent = qAlpha(line[x]) == 0;
            } else {
                transparent = rgbOf(line[x]) == key;
            }
            if (transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

QImage TButtonGlyph::buildDisabled(const QColor& highlight, const QColor& shadow) const
{
    // A strip with at least two pictures supplies its own disabled picture in column 1.
    if (!hasList() && m_numGlyphs >= 2) {
        // The strip has a disabled picture: white becomes highlight, mid-grey shadow.
        const QImage column = sourceImage(1);
        QImage out(column.width() + 1, column.height() + 1, QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        for (int y = 0; y < column.height(); ++y) {
            for (int x = 0; x < column.width(); ++x) {
                QRgb pixel = column.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                // Only exact white and exact grey are recoloured; other visible colours are kept.
                if (rgbOf(pixel) == kWhite)
                    pixel = highlight.rgba();
                else if (rgbOf(pixel) == kGray)
                    pixel = shadow.rgba();
                out.setPixel(x, y, pixel);
            }
        }
        return out;
    }
    // Derived: the ink is every visible pixel that is not white or silver (new style) or every
    // visible dark pixel (old style).
    const QImage image = sourceImage(0);
    QImage ink(image.size(), QImage::Format_Grayscale8);
    ink.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* target = ink.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) == 0)
                continue;
            const QRgb rgb = rgbOf(pixel);
            // The old style inks only dark pixels (grey < 128); the new style inks every colour
            // except white and silver.
            const bool drawn = m_oldDisabledStyle ? qGray(pixel) < 128 : rgb != kWhite && rgb != kSilver;
            target[x] = drawn ? 255 : 0;
        }
    }
    return EmbossImage(ink, highlight, shadow);
}

const QPixmap& TButtonGlyph::StateImage(TButtonState state, const QColor& highlight, const QColor& shadow)
{
    static const QPixmap kNone;
    // New Light or Dark colours make every cached picture stale.
    if (highlight != m_builtHighlight || shadow != m_builtShadow) {
        Invalidate();
        m_builtHighlight = highlight;
        m_builtShadow = shadow;
    }
    int index = int(state);
    // A state missing from the strip falls back to Up: with 2 glyphs, Hot (4) uses picture 0.
    // Disabled is always built, even for a single-glyph strip.
    if (state != bsDisabled && index >= m_numGlyphs)
        index = bsUp;
    if (m_cache[index])
        return *m_cache[index];
    // The empty result is not cached, so a later call with a glyph set builds normally.
    if (hasList() ? (m_imageIndex < 0 || m_imageIndex >= m_images->Count()) : m_source.isNull())
        return kNone;
    const QImage image
        = state == bsDisabled ? buildDisabled(highlight, shadow) : sourceImage(hasList() ? 0 : index);
    // Counts only real builds; cache hits return earlier.
    ++m_buildCount;
    m_cache[index] = QPixmap::fromImage(image);
    return *m_cache[index];
}
