/*
 * A string grid whose cells are painted by a delegate that asks the grid, through cellLook, for
 * each cell's brush, font and text colour. cellLook starts from palette colours chosen by the
 * cell's state (fixed, selected, focused) and then hands them to OnGetCellColor, which may change
 * them by reference. Fixed cells are the first m_fixedRows rows and m_fixedCols columns;
 * applyFixed re-flags every cell after any count change so fixed cells are not selectable, and
 * setCells does the same for items it creates. Public calls take column first, and each is turned
 * into Qt's row-first order at item() and setItem().
 */
#include "controls/smallcontrols/Clrgrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

namespace {

// Paints each cell as the grid's look for it says: background brush, then the text 2 pixels in.
class CellDelegate final : public QStyledItemDelegate {
public:
    // The grid is both the delegate's Qt parent, so the delegate is deleted with it, and the
    // source of each cell's look.
    explicit CellDelegate(TColorStringGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The model index is row-first; cellLook takes the column first.
        const TColorStringGrid::CellLook look = m_grid->cellLook(index.column(), index.row());
        p->save();
        p->fillRect(option.rect, look.brush);
        // Fixed cells get a raised one-pixel shade frame over their brush, like a button face.
        if (look.state & gdFixed)
            qDrawShadeRect(p, option.rect, option.palette, false, 1);
        p->setFont(look.font);
        p->setPen(look.fontColor);
        // The text is inset 2 pixels on the left, top and right, and not at the bottom.
        p->drawText(option.rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            index.data(Qt::DisplayRole).toString());
        // cellLook sets gdFocused only for the current cell while the grid has focus.
        if (look.state & gdFocused) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.palette = option.palette;
            m_grid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, m_grid);
        }
        // Restoring leaves the painter as the view gave it before the next cell is drawn.
        p->restore();
    }

private:
    TColorStringGrid* m_grid;
};

} // namespace

// Starts as 5 x 5, with the default first row and column fixed once applyFixed runs.
TColorStringGrid::TColorStringGrid(QWidget* parent)
    : QTableWidget(5, 5, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Cells cannot be edited in place; text only changes through setCells.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new CellDelegate(this));
    setDefaultColWidth(64);
    setDefaultRowHeight(24);
    applyFixed();
}

// Creates and installs an empty item when the cell has none, so callers can always set text or
// flags on the result.
QTableWidgetItem* TColorStringGrid::itemAt(int col, int row)
{
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    return it;
}

// Never creates an item: an empty cell, or one out of range, reads as an empty string.
QString TColorStringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void TColorStringGrid::setCells(int col, int row, const QString& text)
{
    // Writes outside the grid are dropped without notice.
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return;
    QTableWidgetItem* it = itemAt(col, row);
    it->setText(text);
    // An item created here would otherwise keep default flags; a fixed cell gets only
    // ItemIsEnabled, as applyFixed gives it.
    if (row < m_fixedRows || col < m_fixedCols)
        it->setFlags(Qt::ItemIsEnabled);
}

void TColorStringGrid::setColCount(int count)
{
    // A negative count becomes zero; applyFixed then flags the new cells.
    setColumnCount(std::max(count, 0));
    applyFixed();
}

void TColorStringGrid::setRowCount(int count)
{
    QTableWidget::setRowCount(std::max(count, 0));
    applyFixed();
}

void TColorStringGrid::setFixedCols(int count)
{
    m_fixedCols = std::max(count, 0);
    applyFixed();
}

void TColorStringGrid::setFixedRows(int count)
{
    m_fixedRows = std::max(count, 0);
    applyFixed();
}

void TColorStringGrid::setDefaultColWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(width);
}

void TColorStringGrid::setDefaultRowHeight(int height)
{
    // Lowering the minimum section size lets the default row height go below the header's own
    // minimum.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}

// Fixed cells cannot be selected; the others can.
void TColorStringGrid::applyFixed()
{
    for (int row = 0; row < rowCount(); ++row) {
        for (int col = 0; col < columnCount(); ++col) {
            const bool fixed = row < m_fixedRows || col < m_fixedCols;
            QTableWidgetItem* it = item(row, col);
            // Unfixed cells keep no item unless they already have one; fixed cells get one created
            // so the flag can be stored.
            if (!it && !fixed)
                continue;
            if (!it)
                it = itemAt(col, row);
            it->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
    // The fixed state changes the brush, so the whole viewport is repainted.
    viewport()->update();
}

TColorStringGrid::CellLook TColorStringGrid::cellLook(int col, int row) const
{
    CellLook look;
    const QModelIndex index = model()->index(row, col);
    // With one fixed row, any cell in row 0 is fixed, e.g. (col 3, row 0) gets the Button brush.
    if (row < m_fixedRows || col < m_fixedCols)
        look.state |= gdFixed;
    if (selectionModel() && selectionModel()->isSelected(index))
        look.state |= gdSelected;
    if (currentIndex() == index && hasFocus())
        look.state |= gdFocused;
    const QPalette& pal = palette();
    // Fixed wins over selection; a selected cell that is also focused keeps the Base colours and
    // shows the focus frame instead of the highlight.
    if (look.state & gdFixed) {
        look.brush = pal.brush(QPalette::Button);
        look.fontColor = pal.color(QPalette::ButtonText);
    } else if ((look.state & gdSelected) && !(look.state & gdFocused)) {
        look.brush = pal.brush(QPalette::Highlight);
        look.fontColor = pal.color(QPalette::HighlightedText);
    } else {
        look.brush = pal.brush(QPalette::Base);
        look.fontColor = pal.color(QPalette::Text);
    }
    look.font = font();
    // The handler receives row before column, the reverse of cellLook's order.
    if (OnGetCellColor)
        OnGetCellColor(row, col, look.state, look.brush, look.font, look.fontColor);
    return look;
}
