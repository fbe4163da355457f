// The rows of TAdvListView: each row's cells painted by the delegate, the row-wide parts of the
// plain look, the text rectangles the hints use, and column auto-sizing.
#include "controls/listview/AdvListV.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListDelegate.h"
#include "controls/listview/AdvListModel.h"

namespace {

constexpr int kImageSize = 16;
constexpr int kCellMargin = 4;

} // namespace

void TAdvListView::paintEvent(QPaintEvent* event)
{
    // Every paint asks for the rows it shows: a row read before (by an earlier paint or a cell
    // read) may be older than what the program has now, and ages change every second.
    m_model->beginPaint();
    // drawRow and paintRowCells fill these stats during the base paint below, so they are reset
    // first and describe only this paint.
    m_paintStats = PaintStats();
    QTreeView::paintEvent(event);
    m_model->endPaint();
    // Copied after endPaint so readers of m_lastPaint see a finished paint: its first and last
    // row, its row count and its columns.
    m_lastPaint = m_paintStats;
}

// Builds the row's owner-draw flags: selected from the selection, focused only when the row is the
// focus item and the view has keyboard focus, disabled when the view is disabled. A selected focus
// row in an unfocused view gets odSelected alone.
TOwnerDrawState TAdvListView::rowState(int row) const
{
    TOwnerDrawState state = 0;
    if (IsSelected(row))
        state |= odSelected;
    if (ItemFocused() == row && hasFocus())
        state |= odFocused;
    if (!isEnabled())
        state |= odDisabled;
    return state;
}

// Walks the header in visual order, so moved columns paint where they are shown. Hidden sections,
// zero-width sections and cells wholly outside the row are skipped. One option is built per row
// and only its rect changes per cell.
void TAdvListView::paintRowCells(
    QPainter* painter, int row, const QRect& rowRect, TOwnerDrawState state) const
{
    QStyleOptionViewItem cellOption;
    cellOption.initFrom(this);
    TAdvListDelegate::setState(cellOption, state);
    // Only the first row painted records its columns, so the list holds each painted column once
    // per paint, in visual order.
    const bool recordColumns = m_paintStats.columns.isEmpty();
    // With owner draw the walk stops after 256 visual positions; otherwise every section is
    // visited.
    const int visualCount = m_ownerDraw ? std::min(m_header->count(), 256) : m_header->count();
    for (int v = 0; v < visualCount; ++v) {
        const int column = m_header->logicalIndex(v);
        const int width = m_header->sectionSize(column);
        if (m_header->isSectionHidden(column) || width <= 0)
            continue;
        // sectionViewportPosition already includes the horizontal scroll, so a cell scrolled left
        // has a negative left edge.
        const QRect cell(m_header->sectionViewportPosition(column), rowRect.top(), width, rowRect.height());
        // With a row 500 wide, a cell at x = 520 is skipped, and so is one at x = -100 with width
        // 80 (its right edge is -21).
        if (cell.right() < 0 || cell.left() > rowRect.right())
            continue;
        if (recordColumns)
            m_paintStats.columns.push_back(column);
        cellOption.rect = cell;
        m_delegate->paint(painter, cellOption, m_model->index(row, column));
    }
}

// Called by QTreeView for each visible row. The row rect spans the whole viewport width rather
// than the option's rect, so the wallpaper, owner drawing and focus frame cover the full row. It
// also updates the paint stats: the lowest and highest row seen and the row count.
void TAdvListView::drawRow(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const QRect rowRect(0, option.rect.y(), viewport()->width(), option.rect.height());
    if (m_paintStats.firstRow < 0 || row < m_paintStats.firstRow)
        m_paintStats.firstRow = row;
    m_paintStats.lastRow = std::max(m_paintStats.lastRow, row);
    ++m_paintStats.rows;
    const TOwnerDrawState state = rowState(row);
    if (m_ownerDraw) {
        // DrawListItem is non-const while drawRow is a const override. Owner draw replaces the
        // whole plain path, focus frame included.
        const_cast<TAdvListView*>(this)->DrawListItem(painter, row, rowRect, state);
        return;
    }
    // The plain look: the wallpaper, the cells by the delegate, the focus rectangle.
    if (!m_wallpaper.isNull())
        painter->drawTiledPixmap(rowRect, m_wallpaper, QPoint(0, rowRect.top() % m_wallpaper.height()));
    paintRowCells(painter, row, rowRect, state);
    if ((state & odFocused) && !m_subItemSelect) {
        // The view counts as active while it has focus, or while an editor is open in the active
        // window.
        const bool active = hasFocus() || (m_editing && isActiveWindow());
        const bool showSelection = (state & odSelected) && (active || !m_hideSelection);
        // A set selection colour always wins. Otherwise the palette's Highlight is used, and an
        // inactive view falls back further to the Button colour.
        QColor highlight = m_selectionColor.isValid()
            ? m_selectionColor
            : palette().color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        if (!active && !m_selectionColor.isValid())
            highlight = palette().color(QPalette::Button);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rowRect.adjusted(0, 0, -1, -1);
        // Without row select, the frame covers only column 0's section at its current position and
        // width.
        if (!m_rowSelect && ColumnCount() > 0)
            focus.rect = QRect(m_header->sectionViewportPosition(0), rowRect.top(), m_header->sectionSize(0),
                rowRect.height());
        // The style is told what the frame lies on: the highlight when the selection is shown,
        // else the Base colour.
        focus.backgroundColor = showSelection ? highlight : palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

// Gives the rectangle where a cell's text is drawn, mirroring the painting code for the hints.
// Plain example: column 0 of a 200-wide cell at x = 0, with checkboxes, state images, Indent 1 and
// small images. The left edge goes 2, 20, 36, 52, 70, then 72; the right edge goes 197, then 195.
QRect TAdvListView::cellTextRect(
    const QRect& r, int row, int column, const TListItem& item, TCellKind kind) const
{
    if (m_ownerDraw) {
        // As paintOwnerCell and paintCellText place the text.
        const QRect content = cellContentRect(row, column, item, r);
        switch (kind) {
        case TCellKind::HTML:
            return content.adjusted(2, 0, 0, 0);
        case TCellKind::RichText: {
            // The inset is 2 pixels per 96 dpi, by integer division: 192 dpi gives 4, and below 48
            // dpi it gives 0.
            const int inset = 2 * std::max(1, logicalDpiX()) / 96;
            return content.adjusted(inset, 0, -inset, 0);
        }
        case TCellKind::Progress:
            return content;
        case TCellKind::Plain:
        case TCellKind::URL:
            break;
        }
        return content.adjusted(2, 0, -2, 0);
    }
    // As the delegate paints a plain cell: a margin on each side of the cell, the images of the first column,
    // and a margin on each side of the text.
    QRect t = r.adjusted(kCellMargin / 2, 0, -kCellMargin / 2, 0);
    if (column == 0) {
        if (m_checkboxes)
            t.setLeft(t.left() + kImageSize + 2);
        if (!m_stateImages.isEmpty())
            t.setLeft(t.left() + kImageSize);
        t.setLeft(t.left() + item.Indent * kImageSize);
        if (!m_smallImages.isEmpty())
            t.setLeft(t.left() + kImageSize + 2);
    } else if (m_subImages && column - 1 < item.SubItemImages.size()
        && item.SubItemImages.at(column - 1) >= 0) {
        t.setLeft(t.left() + kImageSize + 2);
    }
    return t.adjusted(kCellMargin / 2, 0, -kCellMargin / 2, 0);
}

// A 13 by 13 box, 2 pixels in from the cell's left edge and centred vertically: a 20-high cell
// puts it 3 pixels below the top.
QRect TAdvListView::checkBoxRect(const QRect& cellRect) const
{
    return QRect(cellRect.left() + 2, cellRect.top() + (cellRect.height() - 13) / 2, 13, 13);
}

// An out-of-range row or column gives a null rect. The vertical extent comes from the row's
// column-0 rect, the horizontal from the header, including the scroll.
QRect TAdvListView::GetCellRect(int row, int column) const
{
    if (row < 0 || row >= ItemCount() || column < 0 || column >= ColumnCount())
        return {};
    const QRect r = visualRect(m_model->index(row, 0));
    return QRect(
        m_header->sectionViewportPosition(column), r.top(), m_header->sectionSize(column), r.height());
}

// Succeeds only when both a row and a header section lie under pos. Either out pointer may be null
// to skip it.
bool TAdvListView::CellAtPoint(const QPoint& pos, int* column, int* row) const
{
    const QModelIndex index = indexAt(pos);
    const int c = m_header->logicalIndexAt(pos.x());
    if (!index.isValid() || c < 0)
        return false;
    if (column)
        *column = c;
    if (row)
        *row = index.row();
    return true;
}

// An empty string when no cell is under pos. Note that GetCellText takes the column first.
QString TAdvListView::TextAtPoint(const QPoint& pos) const
{
    int column = 0;
    int row = 0;
    if (!CellAtPoint(pos, &column, &row))
        return {};
    return GetCellText(column, row);
}

// Example: the widest text is 100 pixels, giving 100 + 8 + 4 = 112. Column 0 with small images and
// checkboxes adds 18 + 18, giving 148. A 150-pixel caption needs 150 + 8 + 8 = 166, which wins.
// The sample starts at the top row, so it follows scrolling; a negative TopItem is taken as 0.
int TAdvListView::autoWidth(int column, bool withHeader) const
{
    // Measure at most 1000 rows from the top row, as the cost must not grow with the list.
    const QFontMetrics fm(font());
    int width = 0;
    const int first = std::max(TopItem(), 0);
    const int last = std::min(ItemCount(), first + 1000);
    for (int row = first; row < last; ++row)
        width = std::max(width, fm.horizontalAdvance(m_model->rowData(row).cellText(column)));
    width += 2 * kCellMargin + 4;
    if (column == 0) {
        if (!m_stateImages.isEmpty())
            width += kImageSize;
        if (!m_smallImages.isEmpty())
            width += kImageSize + 2;
        if (m_checkboxes)
            width += kImageSize + 2;
    }
    if (withHeader) {
        const QFontMetrics hfm(m_header->font());
        width = std::max(width, hfm.horizontalAdvance(ColumnCaption(column)) + 2 * kCellMargin + 8);
    }
    return width;
}
