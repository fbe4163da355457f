/*
 * Serves list rows to Qt views from one of two stores: a vector of TListItem in item mode, or a
 * row count plus the OnData callback in owner-data mode. In owner-data mode rowData sends every
 * read through fetch. Outside a paint the result goes into a one-row cache. Between beginPaint and
 * endPaint it goes into m_kept, stamped with the current paint number. invalidateCache raises that
 * number, so each kept row is asked for again on its next read. updateShownRows and changeRows
 * turn differences in the program's rows into the narrowest insert, remove and dataChanged
 * signals. m_columns feeds data, headerData and index.
 */
#include "controls/listview/AdvListModel.h"

TAdvListModel::TAdvListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TAdvListModel::setOwnerData(bool on)
{
    if (on == m_ownerData)
        return;
    // The reset wraps the drop of both row stores, the kept rows and the cache, so a view never
    // sees a row count from the old mode. m_cacheRow -1 means no row is cached.
    beginResetModel();
    m_ownerData = on;
    m_items.clear();
    m_count = 0;
    m_kept.clear();
    m_cacheRow = -1;
    endResetModel();
}

void TAdvListModel::setItemCount(int count)
{
    // A negative count is treated as zero.
    count = std::max(count, 0);
    // This runs before the early return, so even an unchanged count, or a call in item mode, makes
    // the next read of every owner-data row ask OnData again.
    invalidateCache();
    if (!m_ownerData || count == m_count)
        return;
    // Rows change only at the tail. Growing from 10 to 15 inserts rows 10..14, and shrinking from
    // 15 to 10 removes rows 10..14, so the rows that stay keep their indexes.
    if (count > m_count) {
        beginInsertRows(QModelIndex(), m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

TListItem TAdvListModel::fetch(int row) const
{
    TListItem item;
    item.Index = row;
    // Every call is counted, including those made by updateShownRows outside any paint.
    ++m_onDataCalls;
    if (OnData)
        OnData(item);
    // Index is set again after the callback, so a handler that writes it cannot misnumber the row.
    item.Index = row;
    return item;
}

const TListItem& TAdvListModel::rowData(int row) const
{
    // An out-of-range row gives the member m_empty, a default item that lives as long as the
    // model.
    if (row < 0 || row >= rowCount())
        return m_empty;
    if (!m_ownerData)
        return m_items[static_cast<size_t>(row)];
    // Outside a paint only one row is held, so a pass over all rows replaces it at each new row
    // and keeps nothing more.
    if (!m_painting) {
        if (m_cacheRow != row) {
            m_cache = fetch(row);
            m_cacheRow = row;
        }
        return m_cache;
    }
    // operator[] creates a missing row with paint 0. m_paint starts at 1 and only grows, so a new
    // entry never matches and is fetched.
    Kept& kept = m_kept[row];
    if (kept.paint != m_paint) {
        kept.item = fetch(row);
        kept.paint = m_paint;
    }
    return kept.item;
}

void TAdvListModel::beginPaint() const
{
    m_painting = true;
    // A new paint number makes every kept entry stale, so within this paint each row read is
    // fetched once.
    ++m_paint;
    // The bound is checked only when a paint starts, so one paint may keep more than kMaxKeptRows
    // rows; the next paint then starts with an empty map.
    if (m_kept.size() > kMaxKeptRows)
        m_kept.clear();
}

int TAdvListModel::updateShownRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    // Without columns, index() gives only invalid indexes, so there would be nothing to signal.
    if (!m_ownerData || first > last || m_columns.empty())
        return 0;
    std::vector<int> changed;
    for (int row = first; row <= last; ++row) {
        // Every row in the range is fetched and compared whole with its kept copy; a row never
        // kept counts as changed.
        TListItem now = fetch(row);
        auto found = m_kept.find(row);
        if (found != m_kept.end() && found->second.item == now)
            continue;
        // Kept as of now, but the coming paint of the row asks for it again.
        m_kept[row] = Kept { std::move(now), 0 };
        changed.push_back(row);
    }
    if (changed.empty())
        return 0;
    const int lastColumn = columnCount() - 1;
    // When more than half the range differs, one signal covers it. For rows 10..19, six changed
    // rows give 12 > 10 and one dataChanged over 10..19, while five give 10 > 10, false, and one
    // signal per run.
    if (2 * changed.size() > static_cast<size_t>(last - first + 1)) {
        emit dataChanged(index(first, 0), index(last, lastColumn));
        return static_cast<int>(changed.size());
    }
    size_t run = 0;
    // changed is ascending by construction. For 3,4,5,8 the run 3..5 is emitted at i = 3 and 8..8
    // at i = 4, where i equal to the size closes the last run.
    for (size_t i = 1; i <= changed.size(); ++i) {
        if (i < changed.size() && changed[i] == changed[i - 1] + 1)
            continue;
        emit dataChanged(index(changed[run], 0), index(changed[i - 1], lastColumn));
        run = i;
    }
    return static_cast<int>(changed.size());
}

namespace {

// Calls f(first, last) for each run of consecutive rows in ascending rows, from the last run
// to the first when backwards.
template <typename F> void forEachRun(const std::vector<int>& rows, bool backwards, F f)
{
    std::vector<std::pair<int, int>> runs;
    // For 2,3,7 the runs are (2,3) and (7,7); an empty vector gives no runs and no calls.
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        runs.emplace_back(rows[i], rows[end - 1]);
        i = end;
    }
    if (backwards)
        std::reverse(runs.begin(), runs.end());
    for (const auto& [first, last] : runs)
        f(first, last);
}

bool ascending(const std::vector<int>& rows)
{
    // greater_equal finds the first pair whose first value is not below the next, so only strictly
    // ascending vectors without duplicates pass. Empty and one-element vectors pass.
    return std::adjacent_find(rows.begin(), rows.end(), std::greater_equal<int>()) == rows.end();
}

} // namespace

void TAdvListModel::changeRows(const std::vector<int>& removed, const std::vector<int>& inserted,
    const std::vector<int>& changed, int count, bool reordered)
{
    if (!m_ownerData)
        return;
    count = std::max(count, 0);
    // Every kept row may now be another row.
    m_kept.clear();
    invalidateCache();
    const auto moved = static_cast<qsizetype>(removed.size() + inserted.size());
    // Removed rows must lie within the old count, and the counts must add up. With 10 rows,
    // removed {2,3} and inserted {5}, 10 - 2 + 1 = 9 must equal count.
    const bool consistent = ascending(removed) && ascending(inserted) && ascending(changed)
        && (removed.empty() || (removed.front() >= 0 && removed.back() < m_count))
        && (inserted.empty() || inserted.front() >= 0)
        && static_cast<qsizetype>(m_count) - static_cast<qsizetype>(removed.size())
                + static_cast<qsizetype>(inserted.size())
            == count;
    // The larger of the old and new counts is the base. With 10 rows before and 9 after, three
    // moved rows give 6 > 10, false, and signals per run; six give 12 > 10 and a reset.
    if (reordered || !consistent || 2 * moved > std::max(m_count, count)) {
        beginResetModel();
        m_count = count;
        endResetModel();
        return;
    }
    // Runs are removed from the last one back, so removing a later run never shifts the
    // old-numbering indexes of an earlier one. For removed 2,3,7, row 7 goes first, then rows
    // 2..3.
    forEachRun(removed, true, [this](int first, int last) {
        beginRemoveRows(QModelIndex(), first, last);
        m_count -= last - first + 1;
        endRemoveRows();
    });
    // In ascending order each run lands where the rows before it already are what they will be.
    forEachRun(inserted, false, [this](int first, int last) {
        // The insert position is kept within the current rows, so beginInsertRows always gets a
        // row at or before the end.
        const int at = std::min(first, m_count);
        beginInsertRows(QModelIndex(), at, at + last - first);
        m_count += last - first + 1;
        endInsertRows();
    });
    // Insertions and removals are already signalled; only the changed-row signals need columns to
    // form indexes.
    if (m_columns.empty())
        return;
    const int lastColumn = columnCount() - 1;
    forEachRun(changed, false, [this, lastColumn](int first, int last) {
        // A changed run is cut to the rows that now exist, and a run wholly past the end is
        // dropped.
        last = std::min(last, m_count - 1);
        if (first <= last)
            emit dataChanged(index(first, 0), index(last, lastColumn));
    });
}

void TAdvListModel::columnChanged(int column, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (column < 0 || column >= columnCountInternal() || first > last)
        return;
    // Owner-data rows read after the signal are fetched anew, the kept ones too, since
    // invalidateCache also raises the paint number.
    if (m_ownerData)
        invalidateCache();
    emit dataChanged(index(first, column), index(last, column));
}

int TAdvListModel::addItem(const TListItem& item)
{
    // The new row is placed after the current last item.
    const int row = static_cast<int>(m_items.size());
    insertItem(row, item);
    return row;
}

void TAdvListModel::insertItem(int row, const TListItem& item)
{
    if (m_ownerData)
        return;
    // A row past the end appends, and a negative row inserts at the top.
    row = std::clamp(row, 0, static_cast<int>(m_items.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(m_items.begin() + row, item);
    endInsertRows();
    // Items from the inserted row on move down one, so their Index is renumbered to match their
    // new row.
    for (size_t i = static_cast<size_t>(row); i < m_items.size(); ++i)
        m_items[i].Index = static_cast<int>(i);
}

void TAdvListModel::setItem(int row, const TListItem& item)
{
    if (m_ownerData || row < 0 || row >= static_cast<int>(m_items.size()))
        return;
    m_items[static_cast<size_t>(row)] = item;
    // Index follows the row, whatever the passed item held.
    m_items[static_cast<size_t>(row)].Index = row;
    itemChanged(row);
}

void TAdvListModel::deleteItem(int row)
{
    if (m_ownerData || row < 0 || row >= static_cast<int>(m_items.size()))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.erase(m_items.begin() + row);
    endRemoveRows();
    // Items after the removed row move up one, so their Index is renumbered.
    for (size_t i = static_cast<size_t>(row); i < m_items.size(); ++i)
        m_items[i].Index = static_cast<int>(i);
}

void TAdvListModel::clearItems()
{
    // Both stores are emptied in either mode, so in owner-data mode the count also drops to 0
    // until setItemCount is called again.
    beginResetModel();
    m_items.clear();
    m_count = 0;
    m_kept.clear();
    m_cacheRow = -1;
    endResetModel();
}

TListItem* TAdvListModel::itemAt(int row)
{
    // Owner-data rows have no storage to point into. The pointer refers into m_items, so inserting
    // or deleting items can make it dangle.
    if (m_ownerData || row < 0 || row >= static_cast<int>(m_items.size()))
        return nullptr;
    return &m_items[static_cast<size_t>(row)];
}

void TAdvListModel::itemChanged(int row)
{
    // Without columns, index() gives invalid indexes, so nothing is signalled.
    if (row < 0 || row >= rowCount() || m_columns.empty())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TAdvListModel::applyOrder(const std::vector<int>& newOrder)
{
    if (m_ownerData || newOrder.size() != m_items.size())
        return;
    // The layout signals around the reorder let views keep their persistent indexes while rows
    // move.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(newOrder.size());
    std::vector<TListItem> sorted;
    sorted.reserve(m_items.size());
    // For newOrder {2,0,1}, old row 2 becomes row 0, old row 0 becomes row 1 and old row 1 becomes
    // row 2, so newRowOf is {1,2,0}.
    for (size_t i = 0; i < newOrder.size(); ++i) {
        const auto old = static_cast<size_t>(newOrder[i]);
        newRowOf[old] = static_cast<int>(i);
        sorted.push_back(std::move(m_items[old]));
        sorted.back().Index = static_cast<int>(i);
    }
    m_items = std::move(sorted);
    // Persistent indexes, which include the selection and the current index, are mapped through
    // newRowOf, so they follow their items to their new rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before)
        after.push_back(index(newRowOf[static_cast<size_t>(idx.row())], idx.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TAdvListModel::insertColumn(int at, const Column& column)
{
    // An out-of-range position appends or inserts at the start.
    at = std::clamp(at, 0, columnCountInternal());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.insert(m_columns.begin() + at, column);
    endInsertColumns();
}

void TAdvListModel::removeColumnAt(int at)
{
    if (at < 0 || at >= columnCountInternal())
        return;
    beginRemoveColumns(QModelIndex(), at, at);
    m_columns.erase(m_columns.begin() + at);
    endRemoveColumns();
}

void TAdvListModel::clearColumns()
{
    // Without this check an empty list would call beginRemoveColumns with the range 0..-1.
    if (m_columns.empty())
        return;
    beginRemoveColumns(QModelIndex(), 0, columnCountInternal() - 1);
    m_columns.clear();
    endRemoveColumns();
}

void TAdvListModel::setColumnCaption(int index, const QString& caption)
{
    if (index < 0 || index >= columnCountInternal())
        return;
    m_columns[static_cast<size_t>(index)].caption = caption;
    // Only the header repaints; cells read the column through data on their next paint.
    emit headerDataChanged(Qt::Horizontal, index, index);
}

void TAdvListModel::setColumnAlignment(int index, Qt::Alignment alignment)
{
    if (index < 0 || index >= columnCountInternal())
        return;
    m_columns[static_cast<size_t>(index)].alignment = alignment;
    emit headerDataChanged(Qt::Horizontal, index, index);
}

void TAdvListModel::setColumnImage(int index, int image)
{
    if (index < 0 || index >= columnCountInternal())
        return;
    m_columns[static_cast<size_t>(index)].imageIndex = image;
    emit headerDataChanged(Qt::Horizontal, index, index);
}

int TAdvListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Owner-data mode counts m_count, whatever m_items holds.
    return m_ownerData ? m_count : static_cast<int>(m_items.size());
}

int TAdvListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCountInternal();
}

QVariant TAdvListModel::data(const QModelIndex& index, int role) const
{
    // A column past the end has no Column entry to read, so it gets an empty value.
    if (!index.isValid() || index.column() >= columnCountInternal())
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return rowData(index.row()).cellText(c);
    case Qt::TextAlignmentRole:
        // Vertical centring is always added to the column's horizontal alignment.
        return QVariant::fromValue(column(c).alignment | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (c != 0)
            return {};
        // Only column 0 carries the check box.
        return rowData(index.row()).Checked ? Qt::Checked : Qt::Unchecked;
    case RawValueRole:
        return QVariant::fromValue(rowData(index.row()).Data);
    case ImageIndexRole: {
        const TListItem& item = rowData(index.row());
        if (c == 0)
            return item.ImageIndex;
        // For column 3 this reads SubItemImages[2]; a sub-item without an image entry gives -1.
        return c - 1 < item.SubItemImages.size() ? item.SubItemImages.at(c - 1) : -1;
    }
    case StateImageRole:
        return c == 0 ? rowData(index.row()).StateIndex : -1;
    case IndentRole:
        return c == 0 ? rowData(index.row()).Indent : 0;
    default:
        return {};
    }
}

QVariant TAdvListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections that exist have a header.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCountInternal())
        return {};
    if (role == Qt::DisplayRole)
        return column(section).caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column(section).alignment | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TAdvListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows never have children: the tree view lays out 100,000 rows without asking each.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QModelIndex TAdvListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The tree view asks for every row's index at each layout: no virtual row and column counts.
    if (parent.isValid() || row < 0 || column < 0 || column >= columnCountInternal()
        || row >= (m_ownerData ? m_count : static_cast<int>(m_items.size())))
        return {};
    // Row and column are checked above, so every index created refers to an existing cell.
    return createIndex(row, column);
}
