#pragma once

#include <memory>
#include <vector>

#include <QFont>
#include <QString>

class QPainter;
class QRect;
class QTextLayout;

// The single-line cell texts of the list, shaped once and drawn again from what was shaped.
//
// draw() paints exactly what QPainter::drawText(rect, flags | Qt::TextSingleLine,
// QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width())) paints, with the painter's
// font set to font: a text already laid out is neither shaped nor measured again, and a text that
// fits its cell is not elided (the elision measured it a second time). Texts outside the plain
// case (several lines, tabs, right-to-left text, leading or trailing blanks, decorated fonts, a
// font whose lines differ from the font's usual line) go to QPainter::drawText as they are.
//
// IMPLEMENTATION NOTES
// Rows are painted again every second with mostly the same texts ("Established", "TCP", the
// program names), and shaping a text costs more than drawing its glyphs. The cache is bounded
// per font (kMaxTexts; on overflow that font's texts start afresh), and keeps the texts of a few
// fonts (a cell may set its own font) for each device resolution.
class TCellTextCache final {
public:
    static constexpr size_t kMaxTexts = 4096;

    TCellTextCache();
    ~TCellTextCache();
    TCellTextCache(const TCellTextCache&) = delete;
    TCellTextCache& operator=(const TCellTextCache&) = delete;

    // Draws text in r with flags (horizontal and vertical alignment only); sets the painter's font.
    void draw(QPainter* painter, const QRect& r, int flags, const QString& text, const QFont& font);

    // Number of texts laid out since the cache was made (for measurements and tests).
    quint64 layouts() const { return m_layouts; }

private:
    static constexpr size_t kMaxFonts = 4;
    struct Entry;
    struct FontTexts;
    FontTexts& textsOf(QPainter* painter, const QFont& font);
    Entry* entryFor(QPainter* painter, FontTexts& fonts, const QString& text);
    bool cacheable(const QString& text) const;
    QRectF lineBounds(QPainter* painter, FontTexts& fonts, const QRect& r, int flags);

    // The texts of each font in use (a cell may set its own font), the oldest font dropped first.
    std::vector<std::unique_ptr<FontTexts>> m_fonts;
    quint64 m_layouts = 0;
};
