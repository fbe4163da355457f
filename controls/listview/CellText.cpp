#include "controls/listview/CellText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr qreal kUnboundedLine = 0x01000000; // the line width drawText gives a line it must not wrap

// The alignments the cache places itself; anything else goes to drawText.
bool plainAlignment(int flags)
{
    const int horizontal = flags & Qt::AlignHorizontal_Mask;
    const int vertical = flags & Qt::AlignVertical_Mask;
    const bool h = horizontal == 0 || horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight
        || horizontal == Qt::AlignHCenter;
    const bool v = vertical == 0 || vertical == Qt::AlignTop || vertical == Qt::AlignBottom
        || vertical == Qt::AlignVCenter;
    // Tab expansion changes nothing in a text without tabs, and the cache takes none.
    const int others = flags
        & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | Qt::TextSingleLine | Qt::TextExpandTabs);
    return h && v && others == 0;
}

// One line laid out as drawText lays out a line it does not wrap.
std::unique_ptr<QTextLayout> layOut(QPainter* painter, const QString& text)
{
    auto layout = std::make_unique<QTextLayout>(text, painter->font(), painter->device());
    layout->setCacheEnabled(true);
    // Only texts whose paragraph runs left to right come here, under either direction setting.
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(kUnboundedLine);
        line.setPosition(QPointF(0, 0));
    }
    const bool oneLine = !layout->createLine().isValid();
    layout->endLayout();
    if (!line.isValid() || !oneLine)
        return nullptr;
    return layout;
}

} // namespace

struct TCellTextCache::Entry {
    std::unique_ptr<QTextLayout> layout; // null: the text is drawn by drawText
    qreal width = 0; // natural width
    qreal advance = 0;
    // The text elided to the width it last had to fit, and that text's own entry.
    int elidedWidth = -1;
    QString elidedText;
    Entry* elided = nullptr; // owned by the cache, as this entry is
};

struct TCellTextCache::FontTexts {
    QFont font;
    int dpiX = 0;
    int dpiY = 0;
    bool plainFont = false;
    // The line of the font's own glyphs: texts whose line differs are drawn by drawText.
    qreal ascent = 0;
    qreal descent = 0;
    // Where drawText puts a line of the font in a rectangle (at 0, 0), by height and vertical flags.
    std::unordered_map<quint64, QRectF> tops;
    std::unordered_map<QString, std::unique_ptr<Entry>> texts;
};

TCellTextCache::TCellTextCache() = default;
TCellTextCache::~TCellTextCache() = default;

TCellTextCache::FontTexts& TCellTextCache::textsOf(QPainter* painter, const QFont& font)
{
    const QPaintDevice* device = painter->device();
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    for (const auto& fonts : m_fonts) {
        if (fonts->dpiX == dpiX && fonts->dpiY == dpiY && (font.isCopyOf(fonts->font) || font == fonts->font))
            return *fonts;
    }
    if (m_fonts.size() >= kMaxFonts)
        m_fonts.erase(m_fonts.begin());
    auto fonts = std::make_unique<FontTexts>();
    fonts->font = font;
    fonts->dpiX = dpiX;
    fonts->dpiY = dpiY;
    // The elision measures with the font as it stands, the painter draws with the font for its
    // device: the cache only decides what fits where both agree. Decorations are drawn apart from
    // the glyphs, so a decorated font is left to drawText.
    const QFontMetricsF own(font);
    const QFontMetricsF onDevice(font, device);
    fonts->plainFont = device && own.height() == onDevice.height()
        && own.averageCharWidth() == onDevice.averageCharWidth() && !font.underline() && !font.strikeOut()
        && !font.overline();
    if (fonts->plainFont) {
        const std::unique_ptr<QTextLayout> reference = layOut(painter, QStringLiteral("X"));
        if (reference) {
            fonts->ascent = reference->lineAt(0).ascent();
            fonts->descent = reference->lineAt(0).descent();
        } else {
            fonts->plainFont = false;
        }
    }
    m_fonts.push_back(std::move(fonts));
    return *m_fonts.back();
}

bool TCellTextCache::cacheable(const QString& text) const
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace() || text.isRightToLeft())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x9c || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

TCellTextCache::Entry* TCellTextCache::entryFor(QPainter* painter, FontTexts& fonts, const QString& text)
{
    auto found = fonts.texts.find(text);
    if (found != fonts.texts.end())
        return found->second.get();
    auto entry = std::make_unique<Entry>();
    ++m_layouts;
    entry->layout = layOut(painter, text);
    if (entry->layout) {
        const QTextLine line = entry->layout->lineAt(0);
        // A glyph from another font makes a taller line, which drawText places differently.
        if (line.ascent() != fonts.ascent || line.descent() != fonts.descent) {
            entry->layout.reset();
        } else {
            entry->width = line.naturalTextWidth();
            entry->advance = line.horizontalAdvance();
        }
    }
    Entry* out = entry.get();
    fonts.texts.emplace(text, std::move(entry));
    return out;
}

QRectF TCellTextCache::lineBounds(QPainter* painter, FontTexts& fonts, const QRect& r, int flags)
{
    // Where drawText puts the top of a line of the font in a rectangle of this height.
    const int vertical = flags & Qt::AlignVertical_Mask;
    const quint64 key = (quint64(quint32(r.height())) << 32) | quint32(vertical);
    auto found = fonts.tops.find(key);
    if (found != fonts.tops.end())
        return found->second;
    const QRectF bounds = painter->boundingRect(QRectF(0, 0, kUnboundedLine, r.height()),
        vertical | Qt::AlignLeft | Qt::TextSingleLine, QStringLiteral("X"));
    fonts.tops.emplace(key, bounds);
    return bounds;
}

void TCellTextCache::draw(
    QPainter* painter, const QRect& r, int flags, const QString& text, const QFont& font)
{
    painter->setFont(font);
    const bool decorated = font.underline() || font.strikeOut() || font.overline();
    FontTexts* fonts = decorated ? nullptr : &textsOf(painter, font);
    const bool plain = fonts && fonts->plainFont && r.width() > 0 && plainAlignment(flags)
        && painter->layoutDirection() != Qt::RightToLeft && cacheable(text);
    // Room for a text and its elided form, so that no entry goes while it is in use.
    if (fonts && fonts->texts.size() + 2 > kMaxTexts)
        fonts->texts.clear();
    Entry* entry = plain ? entryFor(painter, *fonts, text) : nullptr;
    if (entry && entry->layout && entry->width > r.width()) {
        // Elided to the cell's width: the shortened text is kept with the text for that width.
        Entry& whole = *entry;
        if (whole.elidedWidth != r.width()) {
            whole.elidedWidth = r.width();
            whole.elidedText = QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width());
            whole.elided
                = cacheable(whole.elidedText) ? entryFor(painter, *fonts, whole.elidedText) : nullptr;
        }
        entry = whole.elided;
        if (!entry || !entry->layout) {
            painter->drawText(r, flags | Qt::TextSingleLine, whole.elidedText);
            return;
        }
    }
    if (!entry || !entry->layout) {
        painter->drawText(
            r, flags | Qt::TextSingleLine, QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width()));
        return;
    }

    // Placed as drawText places one line: the line's top from the rectangle's height, its left
    // from its advance, clipped to the rectangle only when it does not fit in it.
    const QTextLine line = entry->layout->lineAt(0);
    const QRectF line0 = lineBounds(painter, *fonts, r, flags);
    const qreal top = line0.top();
    const int horizontal = flags & Qt::AlignHorizontal_Mask;
    qreal boundsLeft = 0;
    qreal left = 0;
    if (horizontal == Qt::AlignRight) {
        boundsLeft = r.width() - entry->width;
        left = r.width() - entry->advance;
    } else if (horizontal == Qt::AlignHCenter) {
        boundsLeft = (r.width() - entry->width) / 2;
        left = (r.width() - entry->advance) / 2;
    }
    const QRectF area(r);
    const QRectF bounds(r.x() + boundsLeft, r.y() + top, entry->width, line0.height());
    const bool clip = !area.contains(bounds);
    if (clip) {
        painter->save();
        painter->setClipRect(area, Qt::IntersectClip);
    }
    line.draw(painter, QPointF(r.x() + left, r.y() + top));
    if (clip)
        painter->restore();
}
