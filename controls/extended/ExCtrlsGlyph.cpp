// The glyph cache and the per-state glyph images of the speed buttons.
#include "controls/extended/ExCtrls.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include "controls/extended/CtlUtils.h"
#include "framework/widgets/ColorsQt.h"

namespace {

// A function-local static owns the one process-wide cache; Instance creates it through this slot
// and ReleaseIfEmpty resets it, so a cache can be destroyed and later made again.
std::unique_ptr<TGlyphCache>& cacheSlot()
{
    static std::unique_ptr<TGlyphCache> cache;
    return cache;
}

// Pixels of the key colour become fully transparent.
void maskColor(QImage& image, QRgb key)
{
    // The image must be 32 bits per pixel because each scan line is read as QRgb values, so
    // callers convert it first. Only the low 24 bits are compared, so the key matches whatever
    // alpha a pixel carries; each match becomes 0, which is transparent black.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
        }
    }
}

// The caption as drawn without word wrap: each line shortened to the room, trailing blanks gone.
QString fitCaption(const QString& caption, const QFontMetrics& metrics, int width)
{
    // A '\r' left before each '\n' is dropped, so "Open\r\nFile" gives the lines "Open" and
    // "File", and CtlUtils::ShortenString then fits each one to the width on its own.
    QStringList lines = caption.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = CtlUtils::ShortenString(line, metrics, width);
    }
    QString text = lines.join(QLatin1Char('\n'));
    // Every character at or below a space is trimmed from the end of the whole text, so "Save \n"
    // becomes "Save".
    while (!text.isEmpty() && text.back() <= QLatin1Char(' '))
        text.chop(1);
    return text;
}

// taCenter, and any value the switch does not list, ends up as Qt::AlignHCenter.
int alignmentFlag(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taLeftJustify:
        return Qt::AlignLeft;
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        break;
    }
    return Qt::AlignHCenter;
}

// The drop-down mark: rows of 7, 5, 3 and 1 pixels, the widest on the row above the anchor.
void drawMark(QPainter& painter, QPoint at, const QColor& color)
{
    // Each row starts one pixel further right and is two pixels narrower, so the rows stay centred
    // and form a downward-pointing triangle.
    for (int row = 0; row < 4; ++row)
        painter.fillRect(at.x() + row, at.y() - 1 + row, ExCtrls::kMarkWidth - 2 * row, 1, color);
}

} // namespace

// ---- TGlyphList ----

int TGlyphList::Add(const QPixmap& image)
{
    // Both paths below fill a slot, so the count can rise first. A slot freed by Delete is handed
    // out again, and m_used and m_images always keep the same length.
    ++m_count;
    for (size_t i = 0; i < m_used.size(); ++i) {
        if (!m_used[i]) {
            m_used[i] = true;
            m_images[i] = image;
            return int(i);
        }
    }
    m_used.push_back(true);
    m_images.push_back(image);
    return int(m_images.size() - 1);
}

void TGlyphList::Delete(int index)
{
    // A negative, out-of-range or already free index is ignored, so deleting the same slot twice
    // lowers m_count only once. The vectors keep their length, so the indexes of other images stay
    // valid.
    if (index < 0 || size_t(index) >= m_used.size() || !m_used[size_t(index)])
        return;
    m_used[size_t(index)] = false;
    m_images[size_t(index)] = QPixmap();
    --m_count;
}

// ---- TGlyphCache ----

TGlyphCache* TGlyphCache::Instance(bool create)
{
    // Invalidate passes false here, so freeing slots never brings a cache into being.
    auto& cache = cacheSlot();
    if (!cache && create)
        cache = std::make_unique<TGlyphCache>();
    return cache.get();
}

TGlyphList* TGlyphCache::GetList(QSize size)
{
    // The search is linear on the exact size, so 16 x 16 and 16 x 15 glyphs get separate lists.
    for (const auto& list : m_lists) {
        if (list->Size() == size)
            return list.get();
    }
    m_lists.push_back(std::make_unique<TGlyphList>(size));
    return m_lists.back().get();
}

void TGlyphCache::ReturnList(TGlyphList* list)
{
    // A list that still has used slots stays. Otherwise erasing its unique_ptr deletes it, so
    // callers must drop their pointer, as Invalidate does.
    if (!list || list->Count() > 0)
        return;
    std::erase_if(m_lists, [list](const auto& owned) { return owned.get() == list; });
}

void TGlyphCache::ReleaseIfEmpty()
{
    auto& cache = cacheSlot();
    // A cache that still holds a list stays, even if no glyph object is left to draw into it.
    if (cache && cache->Empty())
        cache.reset();
}

// ---- TExButtonGlyph ----

TExButtonGlyph::TExButtonGlyph(QObject* parent)
    : QObject(parent)
{
    // -1 means no image is built for that state; HasImage, StateImage and Invalidate depend on
    // this.
    m_indexes.fill(-1);
}

TExButtonGlyph::~TExButtonGlyph()
{
    // Invalidate runs first so that the slots, and perhaps the list, are handed back before
    // ReleaseIfEmpty checks whether the cache is empty.
    Invalidate();
    TGlyphCache::ReleaseIfEmpty();
}

void TExButtonGlyph::SetGlyph(const QImage& strip)
{
    Invalidate();
    m_strip = strip;
    glyphChanged();
}

void TExButtonGlyph::SetNumGlyphs(int count)
{
    // The count is clamped to 1..kMaxNumGlyphs, so 0 or a negative count becomes 1 and GlyphSize
    // never divides by zero. OnChange is raised only if the clamped value differs from the current
    // one.
    count = std::clamp(count, 1, ExCtrls::kMaxNumGlyphs);
    if (count == m_numGlyphs)
        return;
    Invalidate();
    m_numGlyphs = count;
    emit OnChange();
}

void TExButtonGlyph::SetTransparentColor(TColor color)
{
    if (color == m_transparent)
        return;
    // Built images have the old key masked into them, so they are dropped before the colour
    // changes.
    Invalidate();
    m_transparent = color;
    emit OnChange();
}

void TExButtonGlyph::glyphChanged()
{
    Invalidate();
    if (m_strip.height() > 0) {
        // Only a strip with rows resets the transparent colour and the section count, and the old
        // count is passed as the fallback. An empty strip keeps both, but OnChange is raised
        // either way.
        m_transparent = CtlUtils::TransparentColorOf(m_strip, clDefault);
        m_numGlyphs = ExCtrls::NumGlyphsForStrip(m_strip.width(), m_strip.height(), m_numGlyphs);
    }
    emit OnChange();
}

QSize TExButtonGlyph::GlyphSize() const
{
    if (m_strip.isNull())
        return QSize(0, 0);
    // Integer division: a 64 x 16 strip with 4 sections gives 16 x 16, and columns left over at
    // the right end are never used.
    return QSize(m_strip.width() / m_numGlyphs, m_strip.height());
}

void TExButtonGlyph::Invalidate()
{
    // Every built slot is freed first, so ReturnList can delete the list only when no other glyph
    // of the same size still uses it.
    for (int& index : m_indexes) {
        if (index >= 0 && m_list)
            m_list->Delete(index);
        index = -1;
    }
    if (m_list) {
        if (TGlyphCache* cache = TGlyphCache::Instance(false))
            cache->ReturnList(m_list);
        m_list = nullptr;
    }
}

QImage TExButtonGlyph::buildImage(TExButtonState state, const QPalette& palette) const
{
    const QSize size = GlyphSize();
    const int index = int(state);
    // A state whose index is at or past m_numGlyphs has no section of its own. It copies section 0
    // and derives its look from it in the branches below.
    const bool own = index < m_numGlyphs;
    const QImage section = m_strip.copy(QRect(QPoint((own ? index : 0) * size.width(), 0), size))
                               .convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColorsQt::toQColor(m_transparent).rgb();
    const QColor face = palette.color(QPalette::Button);
    // A disabled image is embossed from section 0 in the palette's face, light and dark colours.
    // The face colour is then masked out, so the embossed background becomes transparent.
    if (state == TExButtonState::rbsDisabled && !own) {
        QImage embossed = CtlUtils::CreateDisabledBitmapEx(section, m_transparent, ColorsQt::fromQColor(face),
            ColorsQt::fromQColor(palette.color(QPalette::Light)),
            ColorsQt::fromQColor(palette.color(QPalette::Dark)), true)
                              .convertToFormat(QImage::Format_ARGB32);
        maskColor(embossed, face.rgb());
        return embossed;
    }
    QImage image = section;
    // In an inactive image, every pixel that is neither the key colour nor the face colour becomes
    // grey. The key survives for the masking below.
    if (state == TExButtonState::rbsInactive && !own) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb rgb = line[x] & 0xFFFFFF;
                if (rgb == (key & 0xFFFFFF) || rgb == (face.rgb() & 0xFFFFFF))
                    continue;
                const int grey = ExCtrls::GrayLevel(qRed(rgb), qGreen(rgb), qBlue(rgb));
                line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    // The key colour is masked last, both for states with their own section and for the derived
    // inactive image.
    maskColor(image, key);
    return image;
}

QPixmap TExButtonGlyph::StateImage(TExButtonState state, const QPalette& palette)
{
    if (m_strip.isNull())
        return QPixmap();
    // This is a reference, so the slot index is stored in m_indexes. The palette is read only when
    // the image is built, and later calls reuse that image until Invalidate runs.
    int& index = m_indexes[size_t(state)];
    if (index < 0) {
        // The list is fetched on the first build. Every state has the same GlyphSize, so one list
        // serves them all.
        if (!m_list)
            m_list = TGlyphCache::Instance(true)->GetList(GlyphSize());
        index = m_list->Add(QPixmap::fromImage(buildImage(state, palette)));
    }
    return m_list->Image(index);
}

ExCtrls::ButtonLayout TExButtonGlyph::Draw(QPainter& painter, const QRect& client, const QString& caption,
    TButtonLayout layout, int margin, int spacing, TExButtonState state, bool mark, const QPalette& palette)
{
    const QSize glyphSize = GlyphSize();
    const QFontMetrics metrics(painter.font());
    const QSize room = ExCtrls::TextRoom(client.size(), glyphSize, margin, spacing, layout, mark);
    // The caption is capped again here because Draw may be given text that did not pass through
    // SetCaption.
    QString text = caption.left(TExSpeedButton::kMaxCaption);
    if (!WordWrap)
        text = fitCaption(text, metrics, room.width());
    const int flags = alignmentFlag(Alignment) | Qt::TextShowMnemonic | (WordWrap ? Qt::TextWordWrap : 0);
    QSize textSize(0, 0);
    if (!text.isEmpty()) {
        // The rectangle is made very tall so that the text height is not clipped while it is
        // measured. The result is then clipped to the room.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, room.width(), 0x7FFF), flags, text);
        textSize = QSize(std::min(bounds.width(), room.width()), std::min(bounds.height(), room.height()));
    }
    const ExCtrls::ButtonLayout where
        = ExCtrls::CalcButtonLayout(client, glyphSize, textSize, margin, spacing, layout, mark);

    if (!m_strip.isNull())
        painter.drawPixmap(where.glyph, StateImage(state, palette));

    const bool disabled = state == TExButtonState::rbsDisabled;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    // An empty text rectangle means the layout left no room for the caption, so none is drawn.
    if (!text.isEmpty() && !where.text.isEmpty()) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        const int drawFlags = flags | Qt::AlignVCenter;
        // A disabled caption is drawn twice, first in light offset by (1, 1) and then in dark on
        // top, which gives an etched look. The mark below is drawn the same way.
        if (disabled) {
            painter.setPen(light);
            painter.drawText(where.text.translated(1, 1), drawFlags, text);
            painter.setPen(dark);
        } else {
            painter.setPen(palette.color(QPalette::ButtonText));
        }
        painter.drawText(where.text, drawFlags, text);
        painter.restore();
    }
    if (mark) {
        if (disabled) {
            drawMark(painter, where.mark + QPoint(1, 1), light);
            drawMark(painter, where.mark, dark);
        } else {
            drawMark(painter, where.mark, palette.color(QPalette::ButtonText));
        }
    }
    return where;
}
