/*
 * Computes where a button paints its glyph, caption and drop-down arrow inside its client
 * rectangle, without painting anything. The caption is measured first through the measureText
 * callback. Each item is then centred across the layout axis, a margin or spacing given as -1 is
 * worked out from the free space, and the layout case places the items along the axis.
 */
#include "toolkit/tbarrange/TBCtlsLayout.h"

TButtonLayoutResult CalcButtonLayout(const TButtonLayoutInput& in)
{
    TButtonLayoutResult out;
    const int w = in.client.width();
    const int h = in.client.height();
    const QSize glyph = in.glyph.width() > 0 && in.glyph.height() > 0 ? in.glyph : QSize(0, 0);
    const bool hasGlyph = !glyph.isEmpty();
    const int arrowW = in.arrow ? in.arrowWidth : 0;
    const int arrowH = in.arrow ? 3 : 0;
    // Items run along x for glyph-left, glyph-right and any button without a glyph.
    const bool horizontal = in.layout == blGlyphLeft || in.layout == blGlyphRight || !hasGlyph;
    int margin = in.margin;
    int spacing = in.spacing;

    QSize text(0, 0);
    if (in.hasText && in.measureText) {
        int width = w - (horizontal ? arrowW : 0);
        // With word wrap, the text width loses the glyph, the spacing and two margins (4 where
        // unset) when beside a glyph, and 8 otherwise.
        if (in.wordWrap) {
            if (horizontal && hasGlyph) {
                const int space = spacing == -1 ? 4 : spacing;
                const int edge = margin != -1 ? margin : (spacing != -1 ? spacing : 4);
                width -= glyph.width() + space + 2 * edge;
            } else {
                width -= 8;
            }
        }
        text = in.measureText(width);
    }

    QPoint glyphPos;
    QPoint textPos;
    QPoint arrowPos;
    if (horizontal) {
        // Centred across the axis, with +1 rounding the leftover up: h 23 and a 16-high glyph give
        // (23 - 16 + 1) / 2 = 4.
        glyphPos.setY((h - glyph.height() + 1) / 2);
        textPos.setY((h - text.height() + 1) / 2);
    } else {
        glyphPos.setX((w - glyph.width() - arrowW + 1) / 2);
        textPos.setX((w - text.width() + 1) / 2);
        arrowPos.setX(hasGlyph ? glyphPos.x() + glyph.width() : textPos.x() + text.width());
    }

    // With only one of glyph and text there is no gap. This also turns an automatic spacing into
    // 0, so an automatic margin then centres the single item.
    if (text.isEmpty() || !hasGlyph)
        spacing = 0;

    const int extent = horizontal ? w : h;
    const int glyphAlong = horizontal ? glyph.width() : glyph.height();
    const int textAlong = horizontal ? text.width() : text.height();
    const int arrowAlong = horizontal ? arrowW : 0;
    if (margin == -1 && spacing == -1) {
        const int total = glyphAlong + textAlong + arrowAlong;
        // Both automatic: the free space is split into three. An extent of 100 with glyph 16 and
        // text 40 gives a margin and spacing of 14 each.
        margin = (extent - total) / 3;
        spacing = margin;
    } else if (margin == -1) {
        const int total = glyphAlong + spacing + textAlong + arrowAlong;
        // Automatic margin only: the group is centred.
        margin = (extent - total + 1) / 2;
    } else if (spacing == -1) {
        // Automatic spacing only: half of what remains after the margin, the glyph, the arrow and
        // the text.
        spacing = ((extent - margin - glyphAlong - arrowAlong) - textAlong) / 2;
    }

    // A vertical layout without a glyph is laid out as glyph-left.
    const bool vertical = in.layout == blGlyphTop || in.layout == blGlyphBottom;
    switch (horizontal && vertical ? blGlyphLeft : in.layout) {
    case blGlyphLeft:
        glyphPos.setX(margin);
        textPos.setX(margin + glyph.width() + spacing);
        arrowPos.setX(textPos.x() + text.width());
        break;
    case blGlyphRight:
        // Glyph-right is built from the right edge: the arrow, then the glyph to its left, then
        // the text left of the glyph.
        arrowPos.setX(w - margin - arrowW);
        glyphPos.setX(arrowPos.x() - glyph.width());
        textPos.setX(glyphPos.x() - spacing - text.width());
        break;
    case blGlyphTop:
        glyphPos.setY(margin);
        textPos.setY(margin + glyph.height() + spacing);
        break;
    case blGlyphBottom:
        glyphPos.setY(h - margin - glyph.height());
        textPos.setY(glyphPos.y() - spacing - text.height());
        break;
    }

    // The arrow sits one pixel past the item before it. It is centred vertically on the glyph, or
    // on the text when there is no glyph, using the 3-pixel arrow height.
    arrowPos.setX(arrowPos.x() + 1);
    arrowPos.setY(
        hasGlyph ? glyphPos.y() + (glyph.height() - arrowH) / 2 : textPos.y() + (text.height() - arrowH) / 2);

    out.glyphPos = glyphPos;
    out.textBounds = QRect(textPos, text);
    out.arrowPos = arrowPos;
    out.hasGlyph = hasGlyph;
    out.hasArrow = in.arrow;
    return out;
}
