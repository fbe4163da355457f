/*
 * Implements TAdvListView as a QTreeView set up as a flat list with whole-row selection. Its rows,
 * columns and cells come from one TAdvListModel, TAdvListDelegate draws them and TAdvHeaderView
 * heads them. Most public calls check their row or column range and pass on to the model, and
 * column layout calls go to the header and then relayout its filter edits. In owner-data mode the
 * model's callback goes through the view's OnData. BeginUpdate/EndUpdate, RefreshRows and
 * RefreshColumn limit owner-data repaints to the rows between TopItem and BottomItem. Current-row
 * changes made by the program leave the scroll position alone.
 */
#include "controls/listview/AdvListV.h"

#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListDelegate.h"
#include "controls/listview/AdvListModel.h"
#include "toolkit/htmltext/PictureContainer.h"
#include "toolkit/markup/HTMLMarkup.h"

TAdvListView::TAdvListView(QWidget* parent)
    : QTreeView(parent)
    , m_model(new TAdvListModel(this))
    , m_header(new TAdvHeaderView(this))
    , m_delegate(new TAdvListDelegate(this))
    , m_pictureCache(std::make_unique<THTMLPictureCache>())
{
    setHeader(m_header);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The tree view makes its header unclickable while its own sorting is off; clicks are ours.
    m_header->setSectionsClickable(true);
    // The view's OnData is read at each call, so the program can set or replace it at any time
    // after construction.
    m_model->OnData = [this](TListItem& item) {
        if (OnData)
            OnData(item);
    };

    // No tree decoration, expansion or indentation: every row is a flat list row.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    // Uniform heights let the tree view place rows without asking each one for its size.
    setUniformRowHeights(true);
    // Per-item scrolling makes the vertical scroll bar's value the number of the top row, which
    // TopItem relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setMouseTracking(true);

    m_hoverTimer.setSingleShot(true);
    connect(&m_hoverTimer, &QTimer::timeout, this, &TAdvListView::hoverTimeout);
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &TAdvListView::scrollHintMoved);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        if (m_scrollHint)
            QToolTip::hideText();
    });
    // A resize of any column but the last stretches the last one again, so the columns keep
    // filling the width.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (m_columnSize.Stretch && section != ColumnCount() - 1)
            StretchRightColumn(false);
    });
    connect(&m_progress, &TProgressSettings::OnChange, this, [this] { viewport()->update(); });
    m_headerFont = font();
    refreshRowHeight();
}

TAdvListView::~TAdvListView()
{
    // Widths are saved before anything is freed.
    SaveColumnSizes();
    // The callback is cleared before the model and the header go, so teardown never calls back
    // into this view.
    m_model->OnData = nullptr;
    m_header->detachList();
    m_hoverTimer.stop();
}

QString TAdvListView::GetVersionString() const
{
    return QStringLiteral("1.6.0.1 Dec, 2004");
}

// ---- Columns ----

int TAdvListView::AddColumn(const QString& caption, int width, Qt::Alignment alignment)
{
    const int index = ColumnCount();
    TAdvListModel::Column column;
    column.caption = caption;
    // Only the horizontal bits are kept; data adds vertical centring.
    column.alignment = alignment & Qt::AlignHorizontal_Mask;
    m_model->insertColumn(index, column);
    m_header->setSectionResizeMode(index, QHeaderView::Interactive);
    // The width goes through SetColumnWidth, so -1 and -2 size the new column automatically.
    SetColumnWidth(index, width);
    return index;
}

int TAdvListView::ColumnCount() const
{
    return m_model->columnCountInternal();
}

QString TAdvListView::ColumnCaption(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return {};
    return m_model->column(column).caption;
}

void TAdvListView::SetColumnCaption(int column, const QString& caption)
{
    m_model->setColumnCaption(column, caption);
}

int TAdvListView::ColumnWidth(int column) const
{
    // A hidden section reports 0, whatever size the header still holds for it.
    if (column < 0 || column >= ColumnCount() || m_header->isSectionHidden(column))
        return 0;
    return m_header->sectionSize(column);
}

void TAdvListView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // -1 and -2 pick autoWidth with false or true; any other negative width leaves the column as
    // it is.
    if (width == -1)
        width = autoWidth(column, false);
    else if (width == -2)
        width = autoWidth(column, true);
    if (width < 0)
        return;
    m_header->resizeSection(column, width);
    m_header->layoutFilterEdits();
}

Qt::Alignment TAdvListView::ColumnAlignment(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return Qt::AlignLeft;
    return m_model->column(column).alignment;
}

void TAdvListView::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    m_model->setColumnAlignment(column, alignment & Qt::AlignHorizontal_Mask);
    viewport()->update();
}

int TAdvListView::ColumnImageIndex(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return -1;
    return m_model->column(column).imageIndex;
}

void TAdvListView::SetColumnImageIndex(int column, int image)
{
    m_model->setColumnImage(column, image);
}

int TAdvListView::ColumnPosition(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return -1;
    return m_header->visualIndex(column);
}

void TAdvListView::SetColumnPosition(int column, int position)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // moveSection works on visual positions, so the column's logical index is turned into its
    // visual one first.
    position = std::clamp(position, 0, ColumnCount() - 1);
    m_header->moveSection(m_header->visualIndex(column), position);
    m_header->layoutFilterEdits();
}

QList<int> TAdvListView::GetColumnOrder() const
{
    QList<int> order;
    // Lists the logical column at each visual position, for at most 256 columns.
    const int n = std::min(ColumnCount(), 256);
    for (int v = 0; v < n; ++v)
        order.push_back(m_header->logicalIndex(v));
    return order;
}

bool TAdvListView::SetColumnOrder(const QList<int>& order)
{
    const int n = ColumnCount();
    // Only a full permutation of the column indexes is accepted; a wrong size, an out-of-range or
    // a repeated index leaves the order unchanged.
    if (order.size() != n || n > 256)
        return false;
    QList<bool> seen(n, false);
    for (int c : order) {
        if (c < 0 || c >= n || seen[c])
            return false;
        seen[c] = true;
    }
    // Placing order[v] at v in turn keeps earlier positions final, since the section comes from a
    // position at or past v. For {2,0,1}, column 2 moves to 0, then columns 0 and 1 are already at
    // 1 and 2.
    for (int v = 0; v < n; ++v)
        m_header->moveSection(m_header->visualIndex(order[v]), v);
    m_header->layoutFilterEdits();
    return true;
}

int TAdvListView::ColumnIndexOfCaption(const QString& caption) const
{
    for (int i = 0; i < ColumnCount(); ++i) {
        if (m_model->column(i).caption == caption)
            return i;
    }
    return -1;
}

void TAdvListView::ClearColumns()
{
    m_model->clearColumns();
    m_sortColumn = -2;
    m_lastSortedColumn = -1;
}

void TAdvListView::Clear()
{
    ClearItems();
    ClearColumns();
}

// ---- Items ----

bool TAdvListView::OwnerData() const
{
    return m_model->ownerData();
}

void TAdvListView::SetOwnerData(bool on)
{
    m_model->setOwnerData(on);
}

void TAdvListView::SetItemCount(int count)
{
    // A focused row that goes away takes the focus with it; the view would otherwise move the
    // focus (and, in single selection, the selection) to a neighbouring row.
    if (OwnerData() && ItemFocused() >= std::max(count, 0))
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_model->setItemCount(count);
    // Inside BeginUpdate/EndUpdate the repaint waits for EndUpdate.
    if (m_updateDepth == 0)
        viewport()->update();
}

int TAdvListView::ItemCount() const
{
    return m_model->rowCount();
}

TListItem TAdvListView::Item(int row) const
{
    // Returns a copy, so the item stays valid after the model reads another row.
    return m_model->rowData(row);
}

int TAdvListView::AddItem(const TListItem& item)
{
    return m_model->addItem(item);
}

void TAdvListView::InsertItem(int row, const TListItem& item)
{
    m_model->insertItem(row, item);
}

void TAdvListView::SetItem(int row, const TListItem& item)
{
    m_model->setItem(row, item);
}

void TAdvListView::DeleteItem(int row)
{
    m_model->deleteItem(row);
}

void TAdvListView::ClearItems()
{
    m_model->clearItems();
}

void TAdvListView::SetItemChecked(int row, bool checked)
{
    // itemAt gives null in owner-data mode or for a row out of range, so the call then does
    // nothing.
    if (TListItem* item = m_model->itemAt(row)) {
        item->Checked = checked;
        m_model->itemChanged(row);
    }
}

bool TAdvListView::ItemChecked(int row) const
{
    return m_model->rowData(row).Checked;
}

void TAdvListView::BeginUpdate()
{
    // Owner-data rows are the program's: nothing paints until control returns to the event loop,
    // and EndUpdate repaints the rows that changed. Item-mode changes repaint themselves, so the
    // viewport waits for the end of the batch.
    if (m_updateDepth++ == 0) {
        // The mode is read at the outermost BeginUpdate, so EndUpdate ends the way this batch
        // started even if the mode changes between them.
        m_updateHeldViewport = !OwnerData();
        if (m_updateHeldViewport)
            viewport()->setUpdatesEnabled(false);
    }
}

void TAdvListView::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0) {
        // The flag is read and cleared at once, so the next batch starts from false.
        if (std::exchange(m_updateHeldViewport, false)) {
            viewport()->setUpdatesEnabled(true);
            Repaint();
        } else {
            // Owner-data batches end by comparing the shown rows, so only the rows that differ
            // repaint.
            RefreshRows();
        }
    }
}

void TAdvListView::Repaint()
{
    // Raising the paint number makes every row painted next ask OnData again.
    m_model->invalidateCache();
    viewport()->update();
}

void TAdvListView::RefreshRows()
{
    if (!OwnerData()) {
        Repaint();
        return;
    }
    // The rows from the top one to the one the viewport's bottom edge cuts.
    m_model->updateShownRows(std::max(TopItem(), 0), BottomItem());
}

int TAdvListView::BottomItem() const
{
    // Looks at the viewport's last pixel line. When no row reaches it, as with 5 rows in a taller
    // viewport, the last row, 4, is used.
    const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    return bottom.isValid() ? bottom.row() : ItemCount() - 1;
}

void TAdvListView::ChangeRows(const std::vector<int>& removed, const std::vector<int>& inserted,
    const std::vector<int>& changed, int count, bool reordered)
{
    m_model->changeRows(removed, inserted, changed, count, reordered);
}

void TAdvListView::RefreshColumn(int column)
{
    // Only the rows on screen are signalled, from the top row to the one the bottom edge cuts.
    m_model->columnChanged(column, std::max(TopItem(), 0), BottomItem());
}

quint64 TAdvListView::onDataCalls() const
{
    return m_model->onDataCalls();
}

// ---- Selection and scrolling ----

int TAdvListView::ItemIndex() const
{
    int best = -1;
    // The lowest top row over all ranges is the first selected row; with nothing selected the
    // result is -1.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (best < 0 || range.top() < best)
            best = range.top();
    }
    return best;
}

void TAdvListView::setCurrentRowInPlace(int row, QItemSelectionModel::SelectionFlags command)
{
    // The view scrolls to a new current row only when the user moves it; a row selected by the
    // program (for example the same connection again after a refresh) leaves the view alone.
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(m_model->index(row, 0), command);
    // Autoscroll is restored whatever it was, so user navigation still scrolls.
    setAutoScroll(autoScroll);
}

void TAdvListView::SetItemIndex(int row)
{
    // An out-of-range row clears the selection but leaves the current index where it was.
    if (row < 0 || row >= ItemCount()) {
        selectionModel()->clearSelection();
        return;
    }
    setCurrentRowInPlace(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TAdvListView::IsSelected(int row) const
{
    return row >= 0 && row < ItemCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

void TAdvListView::SetSelected(int row, bool on)
{
    if (row < 0 || row >= ItemCount())
        return;
    selectionModel()->select(m_model->index(row, 0),
        (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

int TAdvListView::SelCount() const
{
    int n = 0;
    // Each range's height is added; with whole rows selected each range counts its rows.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        n += range.height();
    return n;
}

int TAdvListView::ItemFocused() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TAdvListView::SetItemFocused(int row)
{
    if (row < 0 || row >= ItemCount())
        return;
    setCurrentRowInPlace(row, QItemSelectionModel::NoUpdate);
}

int TAdvListView::TopItem() const
{
    if (ItemCount() == 0)
        return -1;
    // With per-item scrolling the scroll value is the top row, capped at the last row.
    return std::min(verticalScrollBar()->value(), ItemCount() - 1);
}

void TAdvListView::MakeVisible(int row, bool partialOk)
{
    if (row < 0 || row >= ItemCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // With partialOk, a row already showing any part of itself leaves the scroll position alone.
    if (partialOk) {
        const QRect r = visualRect(index);
        if (r.isValid() && r.intersects(viewport()->rect()))
            return;
    }
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void TAdvListView::SelectItem(int row)
{
    if (row < 0 || row >= ItemCount())
        return;
    SetItemIndex(row);
    MakeVisible(row, false);
}

int TAdvListView::GetCountPerPage() const
{
    const int h = m_delegate->rowHeight();
    // Only whole rows count: a 205-pixel viewport with 20-pixel rows gives 10, and a row height of
    // 0 gives 0.
    return h > 0 ? viewport()->height() / h : 0;
}

void TAdvListView::SetMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TAdvListView::MultiSelect() const
{
    // Any mode other than single selection counts as multi-select.
    return selectionMode() != QAbstractItemView::SingleSelection;
}

// ---- Cell access ----

QString TAdvListView::GetCellText(int column, int row) const
{
    // A negative row reads the column's caption.
    if (row < 0)
        return ColumnCaption(column);
    if (row >= ItemCount())
        return {};
    return m_model->rowData(row).cellText(column);
}

void TAdvListView::SetCellText(int column, int row, const QString& text)
{
    TListItem* item = m_model->itemAt(row);
    // With no columns, column 0 is still accepted, so the caption can be set.
    if (!item || column < 0 || column >= std::max(ColumnCount(), 1))
        return;
    if (column == 0) {
        item->Caption = text;
    } else {
        // Missing sub-items are added empty first. Column 3 on an item with one sub-item grows
        // SubItems to 3 and writes index 2.
        while (item->SubItems.size() < column)
            item->SubItems.push_back(QString());
        item->SubItems[column - 1] = text;
    }
    m_model->itemChanged(row);
}

int TAdvListView::GetSubItemImage(int row, int subItem) const
{
    // Sub-item images are given only while m_subImages is set; otherwise every cell reports -1.
    if (!m_subImages)
        return -1;
    const TListItem& item = m_model->rowData(row);
    if (subItem < 0 || subItem >= item.SubItemImages.size())
        return -1;
    return item.SubItemImages.at(subItem);
}

int TAdvListView::GetItemIndent(int row) const
{
    return m_model->rowData(row).Indent;
}

void TAdvListView::HighlightTextInItem(int row, const QString& text, bool caseSensitive)
{
    TListItem* item = m_model->itemAt(row);
    if (!item || text.isEmpty())
        return;
    // Only the visible text is marked: text inside tags stays as it is.
    item->Caption = HTMLMarkup::MarkVisibleText(item->Caption, text, caseSensitive, QStringLiteral("hi"));
    // Every sub-item is marked the same way, not just the shown columns.
    for (QString& sub : item->SubItems)
        sub = HTMLMarkup::MarkVisibleText(sub, text, caseSensitive, QStringLiteral("hi"));
    m_model->itemChanged(row);
}

void TAdvListView::MoveItem(int from, int to)
{
    if (OwnerData() || from == to || from < 0 || from >= ItemCount())
        return;
    // The item is copied, and its selected and focused state read, before deleteItem removes them.
    const TListItem copy = Item(from);
    const bool wasSelected = IsSelected(from);
    const bool wasFocused = ItemFocused() == from;
    m_model->deleteItem(from);
    // to is in the numbering after the removal. A target past the new end appends, so moving row 2
    // to row 9 of a 10-row list makes it the last row.
    if (to < 0 || to >= ItemCount())
        to = m_model->addItem(copy);
    else
        m_model->insertItem(to, copy);
    // The deletion removed the row's focus and selection, so they are set again on its new row.
    if (wasFocused)
        SetItemFocused(to);
    if (wasSelected)
        SetSelected(to, true);
}
