// TAdvListView's exports and clipboard commands. The file formats are written by the logic in
// export/ from the list's rows (TAdvListRows); this file adds the busy cursor, the clipboard and
// the changes to the list that cut and paste make.
#include "controls/listview/AdvListRows.h"
#include "controls/listview/AdvListV.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "controls/listview/AdvListModel.h"

namespace {

// The busy cursor for the length of an export, restored on every way out. No events are
// processed meanwhile, so an owner-data list cannot change under the export.
class BusyCursor final {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is disabled, so each object sets the override cursor once and restores it once.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Right is tested before HCenter, so a value carrying both flags exports as Right; anything else,
// Justify included, becomes Left.
ListExport::Align alignOf(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return ListExport::Align::Right;
    if (alignment & Qt::AlignHCenter)
        return ListExport::Align::Center;
    return ListExport::Align::Left;
}

} // namespace

// Only a reference to the list is kept, so the rows object must not outlive it; the exports below
// build it as a temporary inside the call.
TAdvListRows::TAdvListRows(const TAdvListView& list)
    : m_list(list)
{
}

QList<ListExport::Column> TAdvListRows::columns() const
{
    QList<ListExport::Column> columns;
    const int count = m_list.ColumnCount();
    columns.reserve(count);
    for (int c = 0; c < count; ++c)
        columns.append({ m_list.ColumnCaption(c), alignOf(m_list.ColumnAlignment(c)) });
    return columns;
}

QList<ListExport::ShownColumn> TAdvListRows::shownColumns() const
{
    // Columns of zero width count as hidden and are left out. Sorting the pairs puts the columns
    // in header display order. For example, widths 80, 0, 50 with positions 1, 2, 0 give the pairs
    // (1,0) and (0,2), which sort to column 2 and then column 0.
    std::vector<std::pair<int, int>> byPosition; // (display position, index)
    const int count = m_list.ColumnCount();
    for (int index = 0; index < count; ++index) {
        if (m_list.ColumnWidth(index) != 0)
            byPosition.emplace_back(m_list.ColumnPosition(index), index);
    }
    std::sort(byPosition.begin(), byPosition.end());
    QList<ListExport::ShownColumn> shown;
    for (const auto& [position, index] : byPosition)
        shown.append({ m_list.ColumnCaption(index), index });
    return shown;
}

int TAdvListRows::rowCount() const
{
    return m_list.ItemCount();
}

void TAdvListRows::fetchRow(int row, TListItem& item) const
{
    // The caller's item is overwritten with the model's data for that row.
    item = m_list.listModel()->rowData(row);
}

ListExport::Result TAdvListView::SaveToFixedWidthText(const QString& fileName) const
{
    // The busy cursor stays up until the export has returned its result.
    const BusyCursor busy;
    return ListExport::SaveToFixedWidthText(TAdvListRows(*this), fileName);
}

ListExport::Result TAdvListView::SaveToDelimitedText(const QString& fileName) const
{
    const BusyCursor busy;
    // The list's Delimiter and SaveHeader settings choose the separator and whether a header line
    // is written.
    return ListExport::SaveToDelimitedText(TAdvListRows(*this), fileName, Delimiter, SaveHeader);
}

ListExport::Result TAdvListView::ExportToWord(const QString& fileName) const
{
    const BusyCursor busy;
    return ListExport::ExportToWord(TAdvListRows(*this), fileName);
}

ListExport::Result TAdvListView::ExportToExcel(const QString& fileName) const
{
    const BusyCursor busy;
    return ListExport::ExportToExcel(TAdvListRows(*this), fileName);
}

QList<int> TAdvListView::selectedRows() const
{
    QList<int> rows;
    // Ranges can overlap and arrive in any order, and their columns are ignored. For example, rows
    // 5–6 and rows 2–5 collect 5, 6, 2, 3, 4, 5, which become 2, 3, 4, 5, 6 after sorting and
    // removing duplicates.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TAdvListView::CopyToClipboard(bool selectedOnly)
{
    QString text;
    const int selected = ItemIndex();
    // In cell modes only the current cell of the ItemIndex row is copied, whatever selectedOnly
    // says. With no selected rows, the clipboard receives empty text.
    if ((m_subItemSelect || m_subItemEdit) && selected >= 0) {
        text = Item(selected).cellText(m_curColumn);
    } else if (selectedOnly) {
        for (const int row : selectedRows())
            ListExport::AppendClipboardRow(text, m_model->rowData(row));
    } else {
        const int count = ItemCount();
        for (int row = 0; row < count; ++row)
            ListExport::AppendClipboardRow(text, m_model->rowData(row));
    }
    QGuiApplication::clipboard()->setText(text);
}

void TAdvListView::CutToClipboard()
{
    // On an owner-data list DeleteSelected refuses, so cutting only copies.
    CopyToClipboard(true);
    DeleteSelected();
}

bool TAdvListView::DeleteSelected()
{
    if (OwnerData())
        return false; // the program owns the rows
    QList<int> rows = selectedRows();
    // The deletions are batched between BeginUpdate and EndUpdate.
    BeginUpdate();
    // Deleting from the highest row down keeps the lower indices valid: for rows 2 and 5, row 5
    // goes first.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        DeleteItem(*it);
    EndUpdate();
    return true;
}

bool TAdvListView::PasteFromClipboard()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return false;
    const QString text = mime->text();
    if (m_subItemSelect || m_subItemEdit) {
        const int row = ItemIndex();
        if (row < 0 || OwnerData())
            return false;
        // In cell modes the whole clipboard text, line breaks included, becomes the text of one
        // cell.
        SetCellText(m_curColumn, row, text);
        return true;
    }
    if (OwnerData())
        return false; // rows come from the program, not from the clipboard
    const QList<QStringList> rows = ListExport::ParsePastedText(text);
    if (rows.isEmpty())
        return false;
    int last = -1;
    BeginUpdate();
    for (const QStringList& cells : rows) {
        // Columns with empty captions are added until the widest pasted row fits; none are ever
        // removed.
        while (ColumnCount() < cells.size())
            AddColumn(QString());
        TListItem item;
        item.Caption = cells.first();
        item.SubItems = cells.mid(1);
        last = AddItem(item);
        // Each pasted row is selected; the rows that were already selected are not deselected
        // here.
        SetSelected(last, true);
    }
    EndUpdate();
    // After the batch, the last pasted row gets the focus and is scrolled into view.
    SetItemFocused(last);
    MakeVisible(last, false);
    return true;
}
