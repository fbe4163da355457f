// Painting of an HTML text's layout trace, and the calls that lay a text out and paint it.
#include <QPainter>

#include "controls/listview/AlvUtil.h"
#include "toolkit/htmltext/HTMLText.h"
#include "framework/widgets/ColorsQt.h"

namespace {

constexpr int kGradientSteps = 64;

// Draws one item's text on its baseline, which is the item's top plus its ascent. A rotated item
// is turned about that origin by -angle and gets no mnemonic underline.
void paintText(QPainter* painter, const THTMLItem& item, const QColor& color)
{
    painter->setFont(item.font);
    painter->setPen(color);
    const QPoint origin(item.rect.left(), item.rect.top() + item.ascent);
    if (item.angle != 0) {
        painter->save();
        painter->translate(origin);
        painter->rotate(-item.angle);
        painter->drawText(QPoint(0, 0), item.text);
        painter->restore();
        return;
    }
    painter->drawText(origin, item.text);
    // mnemonic is an index into text, and any out-of-range value (such as -1) means no underline.
    // The underline starts after the advance of the characters before the mnemonic, is as wide as
    // that character's advance, and sits at least one pixel below the baseline and at least one
    // pixel thick.
    if (item.mnemonic >= 0 && item.mnemonic < item.text.size()) {
        const QFontMetrics fm(item.font, painter->device());
        const int x = origin.x() + fm.horizontalAdvance(item.text.left(item.mnemonic));
        const int w = fm.horizontalAdvance(item.text.at(item.mnemonic));
        const int y = origin.y() + std::max(1, fm.underlinePos());
        painter->fillRect(QRect(x, y, w, std::max(1, fm.lineWidth())), color);
    }
}

} // namespace

// Paints the trace's items in order, so later items cover earlier ones. The painter's state is
// saved and restored around the whole pass, so the pens and fonts set for each item do not reach
// the caller.
void PaintHTMLTrace(QPainter* painter, const QList<THTMLItem>& trace, const QPalette& palette)
{
    painter->save();
    auto colorOf = [&](TColor c) { return ColorsQt::toQColor(c, palette); };
    for (const THTMLItem& item : trace) {
        switch (item.kind) {
        case THTMLItem::Text:
            // color2 is the text's background and is filled before the glyphs. clNone for either
            // colour skips that part.
            if (item.color2 != clNone)
                painter->fillRect(item.rect, colorOf(item.color2));
            if (item.color != clNone)
                paintText(painter, item, colorOf(item.color));
            break;
        case THTMLItem::Shadow:
        case THTMLItem::Bullet:
            if (item.color != clNone)
                paintText(painter, item, colorOf(item.color));
            break;
        case THTMLItem::Image:
            painter->drawImage(item.rect, item.image);
            break;
        case THTMLItem::Tile:
            painter->save();
            painter->setClipRect(item.rect, Qt::IntersectClip);
            painter->drawTiledPixmap(item.rect, QPixmap::fromImage(item.image));
            painter->restore();
            break;
        case THTMLItem::Fill:
            painter->fillRect(item.rect, colorOf(item.color));
            break;
        case THTMLItem::Gradient:
            AlvUtil::DrawGradient(painter, colorOf(item.color), colorOf(item.color2), kGradientSteps,
                item.rect, item.horizontal);
            break;
        case THTMLItem::Rule:
            painter->fillRect(item.rect, colorOf(item.color));
            break;
        // Draws a zig-zag two pixels high made of two-pixel segments that alternate rising and
        // falling. For example, a 6-pixel-wide rect gives segments starting at left, left+2 and
        // left+4: rising, falling, rising.
        case THTMLItem::ErrorMark: {
            painter->setPen(colorOf(item.color));
            const int top = item.rect.top();
            const int bottom = item.rect.top() + 2;
            bool down = false;
            for (int x = item.rect.left(); x < item.rect.left() + item.rect.width(); x += 2) {
                painter->drawLine(x, down ? top : bottom, x + 2, down ? bottom : top);
                down = !down;
            }
            break;
        }
        case THTMLItem::FocusRect: {
            QPen pen(palette.color(QPalette::Text));
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // Drawn one pixel short on the right and bottom so the dotted outline stays within
            // item.rect.
            painter->drawRect(item.rect.adjusted(0, 0, -1, -1));
            break;
        }
        }
    }
    painter->restore();
}

// Always lays the text out, but paints only when a painter is given and neither checkOnly nor
// hitTest is set. Measuring, hit-testing and painting therefore share one layout pass and return
// the same result.
THTMLResult DrawHTMLText(QPainter* painter, const THTMLParams& params, const QPalette& palette)
{
    THTMLResult result = LayoutHTMLText(params);
    if (painter && !params.checkOnly && !params.hitTest)
        PaintHTMLTrace(painter, result.trace, palette);
    return result;
}

// Fills in only these fields of THTMLParams. With a painter, its device is passed so the layout
// measures for that device. With a null painter, the layout has no device and nothing is painted.
THTMLResult DrawHTMLTextSimple(QPainter* painter, const QString& text, const QRect& rect, const QFont& font,
    TColor fontColor, const QPalette& palette, bool checkOnly)
{
    THTMLParams p;
    p.text = text;
    p.rect = rect;
    p.font = font;
    p.fontColor = fontColor;
    p.checkOnly = checkOnly;
    p.device = painter ? painter->device() : nullptr;
    return DrawHTMLText(painter, p, palette);
}
