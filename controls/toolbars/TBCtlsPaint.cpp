// Painting of the toolbar button: edges, down pattern, glyph, caption and drop arrows.
#include "controls/toolbars/TBCtls.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtWidgets/qdrawutil.h>

#include "framework/widgets/ColorsQt.h"

namespace {

// The 8 x 8 down pattern: pixels whose row and column are both even or both odd in the highlight
// colour, the rest in the face colour. Rebuilt when either colour changes.
const QPixmap& downPattern(const QColor& face, const QColor& highlight)
{
    // One cached pattern serves every button, and a call with other colours rebuilds it. The
    // returned reference stays valid until such a rebuild.
    static QPixmap pattern;
    static QColor builtFace;
    static QColor builtHighlight;
    if (pattern.isNull() || face != builtFace || highlight != builtHighlight) {
        QImage image(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, (x + y) % 2 == 0 ? highlight.rgb() : face.rgb());
        }
        pattern = QPixmap::fromImage(image);
        builtFace = face;
        builtHighlight = highlight;
    }
    return pattern;
}

// A one-pixel edge: top and left in one colour, bottom and right (with their corners) in the other.
void drawThinEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The top row stops one pixel short of the right edge and the left column one short of the
    // bottom, so the bottom-right colour owns both of those corners. For a 10 x 10 rectangle at
    // 0,0 the top row fills x 0 to 8 and the right column fills y 0 to 9.
    p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
    p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
}

// Text is always centred vertically with & shown as a mnemonic underline; any alignment other than
// left or right justify is centred.
int textFlags(TAlignment alignment, bool wordWrap)
{
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    flags |= alignment == taLeftJustify ? Qt::AlignLeft
        : alignment == taRightJustify   ? Qt::AlignRight
                                        : Qt::AlignHCenter;
    flags |= wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

} // namespace

// Computes the client rectangle and the pushed shift, feeds them to CalcButtonLayout, then moves
// its client-relative results into widget coordinates.
TButtonLayoutResult TToolbarButton::layoutNow(QRect* client, QPoint* offset) const
{
    QRect r = rect();
    // The combo arrow part is m_dropdownArrowWidth + 2 wide: with a width of 40 and an arrow of 9
    // the part starts at x 29, so the client ends at 28, matching paintEvent.
    if (m_dropdownCombo && HasDropdown())
        r.setRight(width() - m_dropdownArrowWidth - 2 - 1);
    if (!m_noBorder)
        r.adjust(m_flat ? 1 : 2, m_flat ? 1 : 2, m_flat ? -1 : -2, m_flat ? -1 : -2);
    const bool comboShown = m_dropdownCombo && HasDropdown();
    // Down shifts the content unless the press opened the combo's menu from its arrow part;
    // Exclusive always shifts it.
    const bool drawPushed = m_state == bsExclusive || (m_state == bsDown && !(comboShown && m_menuDropping));
    const QPoint shift = drawPushed ? QPoint(1, 1) : QPoint(0, 0);

    TButtonLayoutInput in;
    in.client = r.size();
    in.layout = m_layout;
    in.margin = m_margin;
    in.spacing = m_spacing;
    // Text-only buttons get an empty glyph size; the const_cast lets this const method call
    // GlyphSize.
    in.glyph = m_displayMode != dmTextOnly ? const_cast<TButtonGlyph&>(m_glyph).GlyphSize() : QSize();
    in.arrow = m_dropdownArrow && !m_dropdownCombo && HasDropdown();
    in.arrowWidth = m_dropdownArrowWidth;
    in.hasText = m_displayMode != dmGlyphOnly && !text().isEmpty();
    in.wordWrap = m_wordWrap;
    const QFontMetrics metrics(font());
    // Single-line text ignores the width. Wrapped text is measured inside the width, clamped to at
    // least 1, with a height so large that it never limits the result.
    in.measureText = [&](int width) {
        if (!m_wordWrap)
            return metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text());
        return metrics
            .boundingRect(
                QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap | Qt::TextShowMnemonic, text())
            .size();
    };
    TButtonLayoutResult out = CalcButtonLayout(in);
    // Adding the shift moves the glyph, text and arrow by 1,1 while pushed.
    const QPoint corner = r.topLeft() + shift;
    out.glyphPos += corner;
    out.textBounds.translate(corner);
    out.arrowPos += corner;
    if (client)
        *client = r;
    if (offset)
        *offset = shift;
    return out;
}

TButtonLayoutResult TToolbarButton::CurrentLayout() const
{
    return layoutNow(nullptr, nullptr);
}

// cx is the middle of the arrow area; the rows of 5, 3 and 1 pixels make a downward triangle. With
// a width of 9 and x 29, cx is 33 and the top row covers 31 to 35.
void TToolbarButton::drawArrow(QPainter& p, int x, int y, bool disabled) const
{
    x += m_dropdownArrowWidth / 2;
    const auto triangle = [&p](int cx, int top, const QColor& colour) {
        p.fillRect(cx - 2, top, 5, 1, colour);
        p.fillRect(cx - 1, top + 1, 3, 1, colour);
        p.fillRect(cx, top + 2, 1, 1, colour);
    };
    // The light copy one pixel down and right under the dark one gives the embossed disabled look.
    if (disabled) {
        triangle(x + 1, y + 1, palette().color(QPalette::Light));
        triangle(x, y, palette().color(QPalette::Dark));
    } else {
        triangle(x, y, m_fontColor.isValid() ? m_fontColor : palette().color(QPalette::ButtonText));
    }
}

void TToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor face = ColorsQt::toQColor(m_color, pal);
    if (m_opaque || !m_flat)
        p.fillRect(rect(), face);

    const bool pushed = m_state == bsDown || m_state == bsExclusive;
    const bool comboShown = m_dropdownCombo && HasDropdown();
    // A flat button shows its edge only while pushed, or while the cursor is inside it and it is
    // not disabled.
    const bool drawBorder = !m_noBorder && (!m_flat || pushed || (m_cursorInside && m_state != bsDisabled));
    QRect main = rect();
    if (comboShown) {
        const QRect arrowPart(width() - m_dropdownArrowWidth - 2, 0, m_dropdownArrowWidth + 2, height());
        if (drawBorder) {
            // The arrow part looks sunk only while its menu is dropping.
            const bool sunk = pushed && m_menuDropping;
            if (m_flat)
                drawThinEdge(p, arrowPart, sunk ? dark : light, sunk ? light : dark);
            else
                qDrawWinButton(&p, arrowPart, pal, sunk, nullptr);
        }
        main.setRight(arrowPart.left() - 1);
    }
    if (drawBorder) {
        if (m_flat)
            drawThinEdge(p, main, pushed ? dark : light, pushed ? light : dark);
        else
            qDrawWinButton(&p, main, pal, pushed, nullptr);
    }

    QRect client;
    QPoint shift;
    const TButtonLayoutResult layout = layoutNow(&client, &shift);
    // The offset aligns the tiling to multiples of 8 in widget coordinates.
    if (!shift.isNull() && m_state == bsExclusive && (!m_flat || !m_cursorInside) && !m_menuDropping
        && m_highlightWhenDown) {
        const QPixmap& pattern = downPattern(pal.color(QPalette::Button), light);
        p.drawTiledPixmap(client, pattern, QPoint(client.x() % 8, client.y() % 8));
    }

    if (m_displayMode != dmTextOnly && layout.hasGlyph) {
        const QPixmap& image = m_glyph.StateImage(m_state, light, dark);
        if (!image.isNull())
            p.drawPixmap(layout.glyphPos, image);
    }
    if (m_displayMode != dmGlyphOnly && !text().isEmpty()) {
        p.setFont(font());
        const int flags = textFlags(m_alignment, m_wordWrap);
        // Disabled text gets the same embossed light and dark pair as the arrow, with the dark
        // copy drawn by the call below.
        if (m_state == bsDisabled) {
            p.setPen(light);
            p.drawText(layout.textBounds.translated(1, 1), flags, text());
            p.setPen(dark);
        } else {
            p.setPen(m_fontColor.isValid() ? m_fontColor : pal.color(QPalette::ButtonText));
        }
        p.drawText(layout.textBounds, flags, text());
    }
    if (layout.hasArrow)
        drawArrow(p, layout.arrowPos.x(), layout.arrowPos.y(), m_state == bsDisabled);
    // The combo arrow is drawn at the arrow part's left edge, just above the vertical middle.
    if (comboShown)
        drawArrow(p, width() - m_dropdownArrowWidth - 2, height() / 2 - 1, m_state == bsDisabled);
}
