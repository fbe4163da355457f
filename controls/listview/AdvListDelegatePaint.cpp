// The list view's cells as its delegate paints them: the plain look (text, check box, state and
// small images, indent, selection, grid) and the owner-drawn look (HTML-formatted, URL, progress
// and rich-text cells, check glyphs, images, indents, cell properties from DrawItemProp).
#include "controls/listview/AdvListDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListModel.h"
#include "controls/listview/AlvUtil.h"
#include "toolkit/htmltext/HTMLText.h"
#include "toolkit/htmltext/PictureContainer.h"
#include "toolkit/markup/RTFReader.h"
#include "framework/widgets/ColorsQt.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// In the plain look this is both the image box and the width of one indent level; the owner-drawn
// look indents by kIndentStep instead.
constexpr int kImageSize = 16;
constexpr int kCellMargin = 4;
constexpr int kCheckSize = 14;
constexpr int kIndentStep = 16;
// This caps the cache of parsed rich-text documents. When the cap is reached, a cache miss empties
// the whole cache rather than evicting a single entry.
constexpr size_t kMaxRichTextDocs = 64;

// Gives the top y for an item of the given height inside the cell. An item that does not fit is
// put at the top and clipped at the bottom. Example: cell top 10, height 20, item 14 gives 16 for
// bottom and 13 for centre.
int alignedTop(TVAlignment a, const QRect& cell, int height)
{
    if (cell.height() <= height)
        return cell.top();
    switch (a) {
    case TVAlignment::vtaBottom:
        return cell.top() + cell.height() - height;
    case TVAlignment::vtaTop:
        return cell.top();
    case TVAlignment::vtaCenter:
        break;
    }
    return cell.top() + (cell.height() - height) / 2;
}

// Returns the fallback when the model has no data for the role, so a missing image reads as -1
// (none) and a missing indent as 0.
int intRole(const QModelIndex& index, int role, int otherwise)
{
    const QVariant v = index.data(role);
    return v.isValid() ? v.toInt() : otherwise;
}

} // namespace

// Maps the option flags onto owner-draw state bits. Disabled is set when State_Enabled is absent,
// so a default option with no flags counts as disabled.
TOwnerDrawState TAdvListDelegate::stateOf(const QStyleOptionViewItem& option)
{
    TOwnerDrawState state = 0;
    if (option.state & QStyle::State_Selected)
        state |= odSelected;
    if (option.state & QStyle::State_HasFocus)
        state |= odFocused;
    if (!(option.state & QStyle::State_Enabled))
        state |= odDisabled;
    return state;
}

void TAdvListDelegate::setState(QStyleOptionViewItem& option, TOwnerDrawState state)
{
    option.state.setFlag(QStyle::State_Selected, state & odSelected);
    option.state.setFlag(QStyle::State_HasFocus, state & odFocused);
    option.state.setFlag(QStyle::State_Enabled, !(state & odDisabled));
}

// Each colour is the list's own when valid, otherwise a palette colour. The Active palette group
// is used while the list has focus or is editing in the active window. showSelection is false only
// when the list is inactive and HideSelection is on.
TAdvListDelegate::CellColors TAdvListDelegate::cellColors() const
{
    const TAdvListView& l = *m_list;
    CellColors c;
    const QPalette& pal = l.palette();
    const bool active = l.hasFocus() || (l.m_editing && l.isActiveWindow());
    c.background = l.m_color.isValid() ? l.m_color : pal.color(QPalette::Base);
    c.text = l.m_fontColor.isValid() ? l.m_fontColor : pal.color(QPalette::Text);
    c.selection = l.m_selectionColor.isValid()
        ? l.m_selectionColor
        : pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    c.selectionText = l.m_selectionTextColor.isValid()
        ? l.m_selectionTextColor
        : pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
    c.showSelection = active || !l.m_hideSelection;
    return c;
}

void TAdvListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    const TOwnerDrawState state = stateOf(option);
    if (m_list->m_ownerDraw)
        paintOwnerCell(painter, option.rect, index, state);
    else
        paintPlainCell(painter, option.rect, index, state);
}

// Lays items out left to right: check box, state image, indent, small image, then the text in what
// remains. The grid is drawn last, over the text.
void TAdvListDelegate::paintPlainCell(
    QPainter* painter, const QRect& cell, const QModelIndex& index, TOwnerDrawState state) const
{
    const TAdvListView& l = *m_list;
    const int column = index.column();
    const bool selected = state & odSelected;
    const bool active = l.hasFocus() || (l.m_editing && l.isActiveWindow());
    const QPalette& pal = l.palette();
    // Selection stays visible without focus when HideSelection is off.
    const bool showSelection = selected && (active || !l.m_hideSelection);
    QColor highlight = l.m_selectionColor.isValid()
        ? l.m_selectionColor
        : pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    QColor highlightText = l.m_selectionTextColor.isValid()
        ? l.m_selectionTextColor
        : pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
    // Without focus and without an explicit SelectionColor, button colours replace the highlight
    // so the selection looks muted. An explicit SelectionColor is kept either way.
    if (!active && !l.m_selectionColor.isValid()) {
        highlight = pal.color(QPalette::Button);
        highlightText = pal.color(QPalette::ButtonText);
    }
    const QColor textColor = l.m_fontColor.isValid() ? l.m_fontColor : pal.color(QPalette::Text);
    const QString text = index.data(Qt::DisplayRole).toString();

    // With sub-item select or edit, only the current column fills. Without row select, only column
    // 0 fills. Otherwise every cell of a selected row fills.
    bool highlighted = showSelection;
    if (l.m_subItemSelect || l.m_subItemEdit)
        highlighted = showSelection && column == l.m_curColumn;
    else if (!l.m_rowSelect)
        highlighted = showSelection && column == 0;
    if (highlighted)
        painter->fillRect(cell, highlight);

    // Each item drawn below moves r's left edge past its own width, so the text gets only what is
    // left.
    QRect r = cell.adjusted(kCellMargin / 2, 0, -kCellMargin / 2, 0);
    auto drawImage = [&](const QList<QPixmap>& images, int image) {
        if (image >= 0 && image < images.size() && r.width() > 0) {
            const QPixmap& pm = images.at(image);
            const QRect target(r.left(), r.top() + (r.height() - kImageSize) / 2, kImageSize, kImageSize);
            painter->drawPixmap(target.topLeft(), pm.scaled(kImageSize, kImageSize, Qt::KeepAspectRatio));
        }
    };
    if (column == 0) {
        if (l.m_checkboxes) {
            QStyleOptionButton box;
            box.rect = l.checkBoxRect(cell);
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
            l.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &l);
            r.setLeft(r.left() + kImageSize + 2);
        }
        if (!l.m_stateImages.isEmpty()) {
            drawImage(l.m_stateImages, intRole(index, TAdvListModel::StateImageRole, -1));
            r.setLeft(r.left() + kImageSize);
        }
        // Example: starting at cell.left+2, a check box makes it 20, a state image 36, indent 2
        // makes it 68 and a small image 86. The margin at the text step then gives 88.
        r.setLeft(r.left() + intRole(index, TAdvListModel::IndentRole, 0) * kImageSize);
        if (!l.m_smallImages.isEmpty()) {
            drawImage(l.m_smallImages, intRole(index, TAdvListModel::ImageIndexRole, -1));
            r.setLeft(r.left() + kImageSize + 2);
        }
    } else if (l.m_subImages) {
        const int image = intRole(index, TAdvListModel::ImageIndexRole, -1);
        if (image >= 0) {
            drawImage(l.m_smallImages, image);
            r.setLeft(r.left() + kImageSize + 2);
        }
    }
    // A margin on each side of the text, as the list's cellTextRect gives it.
    r.adjust(kCellMargin / 2, 0, -kCellMargin / 2, 0);

    if (!text.isEmpty() && r.width() > 0) {
        painter->save();
        painter->setClipRect(cell);
        painter->setFont(l.font());
        painter->setPen(highlighted ? highlightText : textColor);
        int flags = static_cast<int>(l.ColumnAlignment(column));
        flags |= l.m_vAlignment == TVAlignment::vtaTop
            ? Qt::AlignTop
            : (l.m_vAlignment == TVAlignment::vtaBottom ? Qt::AlignBottom : Qt::AlignVCenter);
        // Plain text only: no mnemonic, no markup.
        if (l.m_wordWrap) {
            painter->drawText(r, flags | Qt::TextWordWrap, text);
        } else if (text.contains(u'\n') || text.contains(u'\r')) {
            // Without word wrap, line breaks become spaces so the value stays on one line.
            QString line = text;
            line.replace(u'\n', u' ').replace(u'\r', u' ');
            // m_cellText keeps the shaped text so that repeated paints of the same value skip
            // shaping.
            m_cellText.draw(painter, r, flags, line, l.font());
        } else {
            m_cellText.draw(painter, r, flags, text, l.font());
        }
        painter->restore();
    }
    if (l.m_gridLines)
        paintGrid(painter, cell, cell.top(), pal.color(QPalette::Midlight).darker(110));
}

// Draws the cell's right edge from top down and its bottom edge. The owner-drawn look passes the
// row's top so the line also covers the grid inset above the cell.
void TAdvListDelegate::paintGrid(QPainter* painter, const QRect& cell, int top, const QColor& color)
{
    // The cell's right edge from top down and its bottom edge. A one-pixel fill covers what the
    // one-pixel line covers wherever the painter maps pixels onto pixels, at a fraction of the cost.
    const bool pixelExact = painter->transform().type() <= QTransform::TxTranslate
        && !painter->testRenderHint(QPainter::Antialiasing)
        && painter->transform().dx() == qRound(painter->transform().dx())
        && painter->transform().dy() == qRound(painter->transform().dy());
    if (pixelExact) {
        painter->fillRect(QRect(cell.right(), top, 1, cell.bottom() - top + 1), color);
        painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), color);
        return;
    }
    painter->save();
    painter->setPen(color);
    painter->drawLine(cell.right(), top, cell.right(), cell.bottom());
    painter->drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    painter->restore();
}

void TAdvListDelegate::paintOwnerCell(
    QPainter* painter, const QRect& rowCell, const QModelIndex& index, TOwnerDrawState state) const
{
    TAdvListView& l = *m_list;
    const int row = index.row();
    const int column = index.column();
    // The visual index, not the logical column, decides which cell counts as first when sub-item
    // select is off.
    const int visual = l.m_header->visualIndex(column);
    // The cell inside the grid, above the detail line; the grid takes the row's full height.
    const int inset = l.m_gridLines ? 1 : 0;
    // Example: a 40-pixel row with grid lines leaves 38. With details visible, ItemHeight 40 and
    // detail Height 16, the cells get min(38, 24) = 24 and the detail line keeps the rest.
    int cellsHeight = rowCell.height() - 2 * inset;
    if (l.m_details.Visible)
        cellsHeight = std::max(0, std::min(cellsHeight, l.m_itemHeight - l.m_details.Height));
    const QRect cell(rowCell.left(), rowCell.top() + inset, rowCell.width(), cellsHeight);
    const CellColors colors = cellColors();

    painter->save();
    QString text = index.data(Qt::DisplayRole).toString();
    QFont font = l.font();
    QBrush brush(colors.background);
    // DrawItemProp may change this cell's text, font and brush. The selection colours applied
    // after it still override the brush and text colour.
    l.DrawItemProp(row, column, text, font, brush, state);
    QColor textColor = colors.text;
    const bool rowSelected = (state & odSelected) && colors.showSelection;
    // A cell shows as selected when the row is selected and shown, and one of three holds. Row
    // select is on, or this is the current column under sub-item select or edit, or this is the
    // first visual column with sub-item select off.
    const bool selected = rowSelected
        && (l.m_rowSelect || (column == l.m_curColumn && (l.m_subItemSelect || l.m_subItemEdit))
            || (visual == 0 && !l.m_subItemSelect));
    if (selected) {
        brush = QBrush(colors.selection);
        textColor = colors.selectionText;
    }
    // The kind is taken from the text after DrawItemProp, so that call can turn a cell into a URL,
    // progress, HTML or rich-text cell.
    const TCellKind kind = l.CellKind(text);
    if (kind == TCellKind::URL) {
        // URL styling is skipped only when row select fills a selected row. A selected row that is
        // not row-selected keeps the underline but uses the selection text colour.
        if (!rowSelected || !l.m_rowSelect) {
            font.setUnderline(true);
            textColor = rowSelected ? colors.selectionText : l.m_urlColor;
        }
        // Without UrlFull, everything up to and including "://", and then up to and including
        // "mailto:", is cut from the shown text.
        if (!l.m_urlFull) {
            qsizetype at = text.indexOf(u"://");
            if (at >= 0)
                text = text.mid(at + 3);
            at = text.indexOf(u"mailto:");
            if (at >= 0)
                text = text.mid(at + 7);
        }
    }
    // Background: the brush, unless a wallpaper shows through an unselected cell.
    if (l.m_wallpaper.isNull() || selected) {
        if (brush.style() != Qt::NoBrush)
            painter->fillRect(l.m_gridLines ? cell.adjusted(0, 0, -1, 0) : cell, brush);
    }
    QRect r = cell;
    const QPalette& pal = l.palette();
    if (column == 0 && l.m_checkboxes) {
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Only when both glyphs are set are the pixmaps used. Otherwise a 14-pixel box with a
        // drawn tick is used, and the text moves 18 pixels.
        if (l.CheckTrueGlyph.isNull() || l.CheckFalseGlyph.isNull()) {
            const QRect box(r.left() + 2, alignedTop(l.m_vAlignment, r, kCheckSize), kCheckSize, kCheckSize);
            painter->fillRect(box, pal.color(QPalette::Base));
            painter->setPen(pal.color(QPalette::Text));
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            if (checked) {
                const QPoint pts[] = { { box.left() + 3, box.top() + 7 }, { box.left() + 6, box.top() + 10 },
                    { box.left() + 11, box.top() + 3 } };
                QPen pen(pal.color(QPalette::Text), 2);
                painter->setPen(pen);
                painter->drawPolyline(pts, 3);
            }
            r.setLeft(r.left() + kCheckSize + 4);
        } else {
            const QPixmap& glyph = checked ? l.CheckTrueGlyph : l.CheckFalseGlyph;
            painter->drawPixmap(r.left() + 2, alignedTop(l.m_vAlignment, r, glyph.height()), glyph);
            r.setLeft(r.left() + glyph.width() + 4);
        }
    }
    // Only column 0, or every column with SubImages, reads an image index. The index must fall
    // inside the small image list to be drawn.
    const int image = column == 0 || l.m_subImages ? intRole(index, TAdvListModel::ImageIndexRole, -1) : -1;
    if (!l.m_smallImages.isEmpty() && image >= 0 && image <= 65534 && image < l.m_smallImages.size()) {
        const QPixmap& pm = l.m_smallImages.at(image);
        painter->drawPixmap(r.left() + 2, alignedTop(l.m_vAlignment, r, pm.height()), pm);
        r.setLeft(r.left() + pm.width() + 2);
    }
    // Here the indent is applied after the image, at 16 pixels per level.
    if (column == 0)
        r.setLeft(r.left() + intRole(index, TAdvListModel::IndentRole, 0) * kIndentStep);
    if (r.width() > 0 && !text.isEmpty()) {
        // The clip is intersected with the cell so the text spills neither into the detail line
        // nor into neighbouring cells. The restore below removes it.
        painter->setClipRect(cell, Qt::IntersectClip);
        paintCellText(painter, r, text, kind, font, textColor, brush.color(), selected, column);
    }
    painter->restore();

    // The grid is drawn after the restore, over the row's full height, so it also covers the inset
    // rows left outside the cell.
    if (l.m_gridLines) {
        // The grid: the column the fill left free on the right, and the row's bottom line.
        paintGrid(painter, QRect(QPoint(cell.left(), rowCell.top()), QPoint(cell.right(), rowCell.bottom())),
            rowCell.top(), pal.color(QPalette::Midlight).darker(110));
    }
}

void TAdvListDelegate::paintCellText(QPainter* painter, const QRect& r, const QString& text, TCellKind kind,
    const QFont& font, const QColor& color, const QColor& background, bool selected, int column) const
{
    TAdvListView& l = *m_list;
    switch (kind) {
    // A selected rich-text cell gets the selection text colour, but its run colours are
    // overwritten only with SelectionRTFKeep on.
    case TCellKind::RichText:
        paintRichText(painter, r, text, font, selected ? cellColors().selectionText : color, background,
            selected && l.SelectionRTFKeep);
        return;
    case TCellKind::Progress: {
        // percent stays 0 when ProgressValue does not set it.
        int percent = 0;
        AlvUtil::ProgressValue(text, &percent);
        AlvUtil::DrawProgressBar(painter, r, percent, l.m_progress.ColorFrom(), l.m_progress.FontColorFrom(),
            l.m_progress.ColorTo(), l.m_progress.FontColorTo(), font);
        return;
    }
    case TCellKind::HTML: {
        // HTML cells get the list's pictures, picture cache, small images and URL colour as anchor
        // colour, and a 2-pixel left inset.
        THTMLParams p;
        p.text = text;
        p.rect = r.adjusted(2, 0, 0, 0);
        p.font = font;
        p.fontColor = ColorsQt::fromQColor(color);
        p.brushColor = ColorsQt::fromQColor(background);
        p.device = painter->device();
        p.pictures = l.m_pictures;
        p.pictureCache = l.m_pictureCache.get();
        p.imageList = &l.m_smallImages;
        p.shellIcon = &AlvUtil::ShellIcon;
        p.anchorColor = ColorsQt::fromQColor(l.m_urlColor);
        DrawHTMLText(painter, p, l.palette());
        return;
    }
    case TCellKind::Plain:
    case TCellKind::URL:
        break;
    }
    int flags = static_cast<int>(l.ColumnAlignment(column)) | Qt::TextExpandTabs;
    flags |= l.m_vAlignment == TVAlignment::vtaTop
        ? Qt::AlignTop
        : (l.m_vAlignment == TVAlignment::vtaBottom ? Qt::AlignBottom : Qt::AlignVCenter);
    const QRect tr = r.adjusted(2, 0, -2, 0);
    painter->setFont(font);
    painter->setPen(color);
    // Plain text: no mnemonic, no markup.
    if (l.m_wordWrap) {
        painter->drawText(tr, flags | Qt::TextWordWrap, text);
    } else if (text.contains(u'\r') || text.contains(u'\n')) {
        // Line feeds are dropped and carriage returns become breaks, so a CR LF pair gives one
        // break and the text draws as several lines.
        painter->drawText(tr, flags, QString(text).remove(u'\n').replace(u'\r', u'\n'));
    } else {
        m_cellText.draw(painter, tr, flags, text, font);
    }
}

// The cache key joins the RTF, the font key, the colour and the recolour flag with \x01
// separators, so changing any of them builds a new document. The map owns the documents. A
// returned pointer lasts until a later miss clears the full cache, so callers use it at once.
QTextDocument* TAdvListDelegate::richTextDocument(
    const QString& rtf, const QFont& font, const QColor& color, bool recolor) const
{
    const QString key = rtf + u'\x01' + font.key() + u'\x01' + color.name(QColor::HexArgb)
        + (recolor ? QStringView(u"\x01r") : QStringView());
    auto found = m_richText.find(key);
    if (found != m_richText.end())
        return found->second.get();
    if (m_richText.size() >= kMaxRichTextDocs)
        m_richText.clear();
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc.get());
    const RTFReader::Document parsed = RTFReader::read(rtf);
    bool first = true;
    for (const RTFReader::Paragraph& para : parsed.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(para.align == RTFReader::Align::Right ? Qt::AlignRight
                : para.align == RTFReader::Align::Center         ? Qt::AlignHCenter
                : para.align == RTFReader::Align::Justify        ? Qt::AlignJustify
                                                                 : Qt::AlignLeft);
        // The first paragraph reuses the document's initial block, so no empty block leads the
        // text.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const RTFReader::Run& run : para.runs) {
            QTextCharFormat f;
            QFont rf = font;
            if (!run.format.fontName.isEmpty())
                rf.setFamily(run.format.fontName);
            // Half points become points: 24 gives 12 pt.
            if (run.format.halfPoints > 0)
                rf.setPointSizeF(run.format.halfPoints / 2.0);
            rf.setBold(run.format.bold);
            rf.setItalic(run.format.italic);
            rf.setUnderline(run.format.underline);
            rf.setStrikeOut(run.format.strike);
            f.setFont(rf);
            // Runs without their own colour take the given colour, which is the selection text
            // colour on a selected cell.
            f.setForeground(run.format.hasColor ? QColor(QRgb(run.format.color)) : color);
            if (run.format.hasBackground)
                f.setBackground(QColor(QRgb(run.format.background)));
            cursor.insertText(run.text, f);
        }
    }
    if (recolor) {
        // With SelectionRTFKeep on a selected row, all text takes the selection text colour.
        QTextCursor all(doc.get());
        all.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setForeground(color);
        all.mergeCharFormat(f);
    }
    QTextDocument* out = doc.get();
    m_richText.emplace(key, std::move(doc));
    return out;
}

void TAdvListDelegate::paintRichText(QPainter* painter, const QRect& r, const QString& rtf, const QFont& font,
    const QColor& color, const QColor& background, bool recolor) const
{
    QTextDocument* doc = richTextDocument(rtf, font, color, recolor);
    // Two pixels at 96 dpi, scaled by the list's DPI: 144 dpi gives 3 and 192 gives 4. A DPI below
    // 48 gives 0.
    const int inset = 2 * std::max(1, m_list->logicalDpiX()) / 96;
    const QRect area = r.adjusted(inset, inset, -inset, -inset);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // The fill covers all of r, inset included, so the rich text sits on one even background.
    if (background.isValid())
        painter->fillRect(r, background);
    // Cached documents are shared between cells, so the width is set on every paint to wrap to
    // this column's current width.
    doc->setTextWidth(area.width());
    painter->save();
    painter->translate(area.topLeft());
    doc->drawContents(painter, QRectF(0, 0, area.width(), area.height()));
    painter->restore();
}
