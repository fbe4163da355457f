/*
 * Paints the rows and left margin strip of a TExPopupMenu. DrawMenuItem wraps drawItem in a
 * painter save and restore, so the clip rectangle, font and pen that drawItem sets stay inside the
 * call. drawItem works left to right across a row: background, an optional raised or lowered
 * frame, a check mark, then an image column filled from the image list, a glyph, or an empty
 * offset. After that it draws either a separator or the caption, shortcut and submenu arrow.
 * OnDrawMargin replaces DrawMargin entirely; OnDrawItem replaces everything after the background
 * fill. The anonymous-namespace helpers convert colours and draw ticks, dithered fills and
 * two-tone frames.
 */
#include "controls/extended/ExMenus.h"

#include <QActionGroup>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "controls/extended/CtlUtils.h"
#include "framework/widgets/ColorsQt.h"

namespace {

// Converts a framework colour to a QColor through ColorsQt.
QColor qc(TColor color)
{
    return ColorsQt::toQColor(color);
}

int tabWidth(const QFontMetrics& fm)
{
    // Two spaces wide; callers pad each caption with two of these, so with a 4-pixel space a
    // caption gets 16 pixels of padding before the shortcut column.
    return 2 * fm.horizontalAdvance(QLatin1Char(' '));
}

// How a selected row is shown: None fills it with the highlight colours, while Lowered and Raised
// draw a 3-D frame and keep the menu colours.
enum class ButtonLook {
    None,
    Lowered,
    Raised,
};

// A 13x13 check mark (or a bullet for an exclusive item), centred in cell.
void drawCheck(QPainter& painter, const QRect& cell, bool radio, const QColor& color)
{
    // Centres the check box in the cell; for example, a 21-pixel-wide cell and a 13-pixel check
    // give a left offset of (21 - 13) / 2 = 4.
    const QRect box(cell.left() + (cell.width() - TExPopupMenu::kCheckWidth) / 2,
        cell.top() + (cell.height() - TExPopupMenu::kCheckHeight) / 2, TExPopupMenu::kCheckWidth,
        TExPopupMenu::kCheckHeight);
    painter.save();
    // Antialiasing is turned off so the 2-pixel tick strokes and the bullet land on whole pixels;
    // save and restore put the hint back.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (radio) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The bullet is the box inset by 4 pixels on every side.
        painter.drawEllipse(box.adjusted(4, 4, -4, -4));
    } else {
        painter.setPen(QPen(color, 2));
        // The tick is two strokes through fixed points in the box: down from (3,6) to (5,9), then
        // up to (10,3).
        const QPoint a(box.left() + 3, box.top() + 6);
        const QPoint b(box.left() + 5, box.top() + 9);
        const QPoint c(box.left() + 10, box.top() + 3);
        painter.drawLine(a, b);
        painter.drawLine(b, c);
    }
    painter.restore();
}

// The dithered background of a pressed check.
void fillPressed(QPainter& painter, const QRect& r, bool selected)
{
    // A selected row gets a plain button-face fill. Otherwise, the face colour is overlaid with a
    // Dense4Pattern brush in the highlight colour, giving a checkerboard of the two colours.
    if (selected) {
        painter.fillRect(r, qc(clBtnFace));
        return;
    }
    QBrush dither(qc(clBtnHighlight), Qt::Dense4Pattern);
    painter.fillRect(r, qc(clBtnFace));
    painter.fillRect(r, dither);
}

// Draws a one-pixel bevel on the edges of r: topLeft on the top and left edges, bottomRight on the
// bottom and right edges. Passing the shadow colour first gives a sunken look; passing the
// highlight first gives a raised one.
void frameColumn(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.save();
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.restore();
}

} // namespace

void TExPopupMenu::DrawMargin(QPainter& painter, const QRect& rect)
{
    // The hook takes over completely; none of the default gradient or lines is painted.
    if (OnDrawMargin) {
        OnDrawMargin(this, painter, rect);
        return;
    }
    // 32 bands of blue, from full to a quarter, 3 pixels short of the right edge, then a shadow
    // and a highlight line.
    CtlUtils::GradientFillRect(
        painter, QRect(rect.left(), rect.top(), rect.width() - 3, rect.height()), 0xFF0000, 0x3F0000, 0, 32);
    // right is one past the last pixel column. For example, left 0 and width 20 give a gradient
    // over columns 0 to 16, the shadow at 18 and the highlight at 19.
    const int right = rect.left() + rect.width();
    painter.fillRect(QRect(right - 2, rect.top(), 1, rect.height()), qc(clBtnShadow));
    painter.fillRect(QRect(right - 1, rect.top(), 1, rect.height()), qc(clBtnHighlight));
}

void TExPopupMenu::DrawMenuItem(QPainter& painter, QAction* action, const QRect& rect)
{
    // save and restore undo the clip rectangle, font and pen that drawItem leaves on the painter.
    painter.save();
    drawItem(painter, action, rect, stateOf(action));
    painter.restore();
}

void TExPopupMenu::drawItem(QPainter& painter, QAction* action, QRect rect, TMenuItemStates state)
{
    const ButtonLook look = m_style == TExMenuStyleKind::msBtnLowered ? ButtonLook::Lowered
        : m_style == TExMenuStyleKind::msBtnRaised                    ? ButtonLook::Raised
                                                                      : ButtonLook::None;
    const bool selected = state & odsSelected;
    const bool disabled = state & odsDisabled;
    QFont font = MenuFont();
    // An item in the odsDefault state is drawn bold.
    font.setBold(state & odsDefault);
    TColor brush = clMenu;
    TColor textColor = clMenuText;
    // Only the None look switches a selected row to the highlight colours; the framed looks show
    // selection through the bevel alone.
    if (selected && look == ButtonLook::None) {
        brush = clHighlight;
        textColor = clHighlightText;
    }
    // Content starts one pixel past m_leftMargin, so the margin strip is not painted over. The
    // clip keeps all later drawing, including OnDrawItem's, inside the row.
    rect.setLeft(rect.left() + m_leftMargin + 1);
    painter.setClipRect(rect);

    TColor background = brush;
    TMenuGlyph glyph;
    int numGlyphs = 1;
    // itemParams may change the font, background, glyph and glyph count before anything is
    // painted. A background of clNone leaves whatever is underneath.
    itemParams(action, state, font, background, glyph, numGlyphs);
    if (background != clNone)
        painter.fillRect(rect, qc(background));
    // The hook receives the clipped and already filled rectangle and draws the rest itself.
    if (OnDrawItem) {
        OnDrawItem(this, action, painter, rect, state);
        return;
    }
    painter.setFont(font);
    const QFontMetrics fm(font);
    const int index = imageIndexOf(action, state);

    const int gap = Gap();
    // Disabled text and marks use clGrayText on a highlighted row and the button shadow colour
    // elsewhere.
    const TColor grey = (selected && look == ButtonLook::None) ? clGrayText : clBtnShadow;
    // shadowed decides whether disabled text and images get a highlight-coloured copy offset by
    // one pixel. A highlighted row skips it, unless the shadow and highlight colours are the same.
    const bool shadowed = !(selected && look == ButtonLook::None) || qc(clBtnShadow) == qc(clHighlight);
    // When check marks are hidden, a checked item shows its state through a pressed, dithered
    // image column instead.
    const bool pressedCheck = action->isChecked() && !m_showCheckMarks && look == ButtonLook::None;
    // x is the offset of the next column from rect.left(). It first leaves room for the check mark
    // between two gaps: a gap of 2 and kCheckWidth 13 give 17, and without check marks it is 2 *
    // gap + 2.
    int x = 2 * gap + (m_showCheckMarks ? kCheckWidth : 2);

    // A lowered frame puts the shadow on the top and left edges. The rectangle then shrinks by a
    // pixel on every side, so later content stays inside the frame.
    if (selected && look != ButtonLook::None) {
        const QColor light = qc(clBtnHighlight);
        const QColor dark = qc(clBtnShadow);
        const QRect frame = rect.adjusted(0, 0, -1, -1);
        if (look == ButtonLook::Lowered)
            frameColumn(painter, frame, dark, light);
        else
            frameColumn(painter, frame, light, dark);
        rect.adjust(1, 1, -1, -1);
    }
    if (action->isChecked() && m_showCheckMarks) {
        // Items in an exclusive QActionGroup get a bullet instead of a tick.
        const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
        drawCheck(painter, QRect(rect.left(), rect.top(), x, rect.height()), radio,
            qc(disabled ? grey : textColor));
    }
    // minOffset is the narrowest the image column may be; with an image list it is at least the
    // image width plus 2.
    int minOffset = m_minTextOffset;
    const QSize imageSize = m_images ? m_images->ImageSize() : QSize();
    if (m_images)
        minOffset = std::max(minOffset, imageSize.width() + 2);
    // Without check marks, and with something to put in the image column, that column starts one
    // gap from the left instead of after the check space.
    if (!m_showCheckMarks && (!glyph.isEmpty() || minOffset > 0))
        x = gap;

    // The image column.
    int column = 0;
    // The column rectangle spans x - 1 to x + width + 1, so it reaches one pixel past the image on
    // each side.
    auto columnRect
        = [&](int width) { return QRect(rect.left() + x - 1, rect.top(), width + 2, rect.height()); };
    // Only a pressed check gets the dithered fill and a sunken frame, inset one pixel at the top
    // and bottom.
    auto pressedBackground = [&](const QRect& col) {
        if (!pressedCheck)
            return;
        const QRect inner = col.adjusted(0, 1, 0, -1);
        fillPressed(painter, inner, selected);
        frameColumn(painter, inner.adjusted(0, 0, -1, -1), qc(grey), qc(clBtnHighlight));
    };
    // An image index that is missing or out of range falls through to the glyph branch or the
    // empty-column branch.
    const bool usableImage = m_images && index >= 0 && index < m_images->Count();
    if (usableImage) {
        column = std::max(imageSize.width() + 2, minOffset);
        const QRect col = columnRect(column);
        pressedBackground(col);
        const QImage image = m_images->Image(index);
        // Centres the image in its column; for example, a column of 18 and a 16-pixel image place
        // it at x + 1.
        const int ix = rect.left() + x + (column - image.width()) / 2;
        const int iy = rect.top() + (rect.height() - image.height()) / 2;
        if (disabled) {
            CtlUtils::ImageListDrawDisabled(painter, image, ix, iy, clBtnHighlight, grey, shadowed);
        } else {
            painter.drawImage(ix, iy, image);
        }
    } else if (!glyph.isEmpty() && !action->isSeparator()) {
        QImage image = glyph.image;
        // A non-icon glyph with 2 to 5 frames is a strip: GlyphCutter takes the frame that
        // ExMenus::GlyphIndex picks for the state. Any other count draws the whole image.
        int glyphs = (!glyph.icon && numGlyphs >= 2 && numGlyphs <= 5) ? numGlyphs : 1;
        if (glyphs > 1)
            image = CtlUtils::GlyphCutter(glyph.image, glyphs, ExMenus::GlyphIndex(state, glyphs), 1);
        column = std::max(image.width() + 2, minOffset);
        const QRect col = columnRect(column);
        pressedBackground(col);
        const int gx = rect.left() + x + (column - image.width()) / 2;
        const int gy = rect.top() + (rect.height() - image.height()) / 2;
        // Icons and monochrome bitmaps are drawn as they are. Strips, and monochrome bitmaps on a
        // pressed background, are drawn with their transparent colour. A disabled single bitmap
        // goes through CreateDisabledBitmap.
        if (glyph.icon) {
            painter.drawImage(gx, gy, image);
        } else if (glyphs > 1) {
            CtlUtils::DrawBitmapTransparent(painter, gx, gy, image, glyph.transparent);
        } else if (disabled) {
            painter.drawImage(gx, gy,
                CtlUtils::CreateDisabledBitmap(
                    image, CtlUtils::TransparentColorOf(image, glyph.transparent)));
        } else if (CtlUtils::IsMonochrome(image) && !pressedCheck) {
            painter.drawImage(gx, gy, image);
        } else {
            CtlUtils::DrawBitmapTransparent(painter, gx, gy, image, glyph.transparent);
        }
    } else if (minOffset > 0) {
        // With neither an image nor a glyph, the column is just minOffset wide, and only a pressed
        // check puts a tick in it.
        column = minOffset;
        const QRect col = columnRect(column);
        pressedBackground(col);
        if (pressedCheck) {
            // For example, minOffset 20 and kCheckWidth 13 put the tick (20 - 13) / 2 + 2 = 5
            // pixels into the column.
            const QRect cell(col.left() + (minOffset - kCheckWidth) / 2 + 2,
                (rect.top() + rect.bottom() + 1 - kCheckHeight) / 2 + 1, kCheckWidth, kCheckHeight);
            drawCheck(painter, cell, false, qc(textColor));
        }
    }
    // The caption starts one gap after a column that was drawn; with no column, x stays where the
    // check space ended.
    if (column > 0)
        x += gap + column;

    // A separator is two one-pixel lines at mid-height, shadow above highlight, and gets no
    // caption.
    if (action->isSeparator()) {
        const int middle = rect.top() + rect.height() / 2;
        painter.fillRect(QRect(rect.left(), middle - 1, rect.width(), 1), qc(clBtnShadow));
        painter.fillRect(QRect(rect.left(), middle, rect.width(), 1), qc(clBtnHighlight));
        return;
    }

    // The caption, with its mnemonic underlined, and the shortcut column.
    const int textHeight = fm.height();
    const QRect textRect(
        rect.left() + x, rect.top() + (rect.height() - textHeight) / 2, rect.width() - x, textHeight);
    const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine
        | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    const QString shortcut = ShortCutText(action);
    const QString caption = Caption(action);
    // The caption width ignores the ampersand mnemonic markers and adds the two tab-width
    // paddings.
    const int captionW = fm.horizontalAdvance(ExMenus::StripAmpersand(caption)) + 2 * tabWidth(fm);
    // The shortcut column starts after the widest caption among all non-separator actions, so
    // shortcuts line up down the menu. For example, captions 40 and 60 wide with 16 pixels of
    // padding put every shortcut at 76.
    int shortcutX = captionW;
    if (!shortcut.isEmpty()) {
        for (const QAction* sibling : actions()) {
            if (!sibling->isSeparator())
                shortcutX = std::max(shortcutX,
                    fm.horizontalAdvance(ExMenus::StripAmpersand(Caption(sibling))) + 2 * tabWidth(fm));
        }
    }
    // Draws the caption and, for items without a submenu, the shortcut at shortcutX, both shifted
    // by offset.
    auto drawTexts = [&](const QPoint& offset, const QColor& color) {
        painter.setPen(color);
        painter.drawText(textRect.translated(offset), flags, caption);
        if (!shortcut.isEmpty() && !action->menu())
            painter.drawText(textRect.translated(offset).adjusted(shortcutX, 0, 0, 0),
                Qt::AlignVCenter | Qt::AlignLeft, shortcut);
    };
    // A disabled item draws a highlight copy shifted by (1,1) first and the grey text on top of
    // it, giving an engraved look.
    if (disabled) {
        if (shadowed)
            drawTexts(QPoint(1, 1), qc(clBtnHighlight));
        drawTexts(QPoint(0, 0), qc(grey));
    } else {
        drawTexts(QPoint(0, 0), qc(textColor));
    }
    // The submenu arrow fills a square one text height wide at the right edge. Its colour comes
    // through the palette's ButtonText, and its direction follows the layout direction.
    if (action->menu()) {
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = QRect(
            rect.right() - textHeight, rect.top() + (rect.height() - textHeight) / 2, textHeight, textHeight);
        arrow.palette.setColor(QPalette::ButtonText, qc(disabled ? grey : textColor));
        QApplication::style()->drawPrimitive(layoutDirection() == Qt::RightToLeft
                ? QStyle::PE_IndicatorArrowLeft
                : QStyle::PE_IndicatorArrowRight,
            &arrow, &painter, this);
    }
}
