#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>

#include "toolkit/export/ListItem.h"

// The model behind TAdvListView. Model columns are the list's logical columns
// (0 = caption, n = sub-item n - 1); the header keeps the display order apart.
//
// Two modes:
//  - item mode: the model owns a vector of TListItem;
//  - owner-data mode: the program says how many rows there are and fills one row per request
//    through OnData.
//
// The list's delegate reads each cell through data() by role: the text (DisplayRole), the raw
// value, the image index, the state image, the check state and the indent. In owner-data mode
// the rows a paint reads are fetched once each per paint (beginPaint starts a new one, so a paint
// never shows texts older than itself: the Age column changes every second) and kept as what the
// list shows; readers of whole rows outside a paint go through a one-row cache. updateShownRows
// asks the shown rows again and emits dataChanged only for the rows whose contents differ, or one
// dataChanged over all of them when most differ, so the list repaints only what changed.
//
// IMPLEMENTATION NOTES
// Never emit dataChanged over all rows: at 100,000 rows that costs tens of milliseconds. The kept
// rows are bounded: beyond kMaxKeptRows the next paint starts afresh.
class TAdvListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvListModel)

public:
    // The roles the delegate paints from, besides DisplayRole and CheckStateRole (column 0).
    enum Role {
        RawValueRole = Qt::UserRole, // the row's program data (TListItem::Data), every column
        ImageIndexRole, // column 0: the small image; column k: sub-item k - 1's image; -1 none
        StateImageRole, // column 0: the state image, -1 none
        IndentRole, // column 0: the indent in image widths
    };
    static constexpr size_t kMaxKeptRows = 4096;

    struct Column {
        QString caption;
        Qt::Alignment alignment = Qt::AlignLeft;
        int imageIndex = -1;
    };

    explicit TAdvListModel(QObject* parent = nullptr);

    // Asked for one row in owner-data mode: item.Index is set and the rest is empty.
    std::function<void(TListItem& item)> OnData;

    bool ownerData() const { return m_ownerData; }
    // Switching the mode drops all rows.
    void setOwnerData(bool on);

    // Owner-data mode: the number of rows. Rows are added or removed at the tail, so the
    // selection and the scroll position stay by index. Cost: O(1) plus the view's relayout.
    void setItemCount(int count);

    // The whole row, fetched through OnData in owner-data mode. Within a paint, each row once
    // per paint (and kept as shown); outside one (exports, sorting, cell reads), through a
    // one-row cache, so a pass over all rows keeps nothing. A row out of range gives an empty
    // item. The reference is valid until the next read of another row.
    const TListItem& rowData(int row) const;
    // A paint: every owner-data row it reads is asked anew, once (the rows kept from earlier
    // paints stay what the list shows until they are painted again).
    void beginPaint() const;
    void endPaint() const { m_painting = false; }
    // The next read of any owner-data row asks for it anew.
    void invalidateCache() const
    {
        m_cacheRow = -1;
        ++m_paint;
    }
    // Owner-data mode: asks the kept rows from first to last again (rows never read count as
    // changed) and emits dataChanged for those that differ, one signal per run of rows, or one
    // over first..last when more than half of them differ. Returns the number of changed rows.
    int updateShownRows(int first, int last);
    // Owner-data mode: the rows after a change the program knows row by row: removed rows in the
    // numbering before, inserted and changed rows in the numbering after, each ascending, the rows
    // that stayed in their order; count is the number of rows after. Emits beginRemoveRows and
    // beginInsertRows per run of rows and dataChanged per run of changed rows, so the selection
    // and the current row stay on their rows and only those rows repaint. One reset instead when
    // the rows were reordered, when the runs do not lead to count, or when more than half of the
    // rows went or came.
    void changeRows(const std::vector<int>& removed, const std::vector<int>& inserted,
        const std::vector<int>& changed, int count, bool reordered);
    // dataChanged for one column over rows first..last (a column whose texts change with time).
    void columnChanged(int column, int first, int last);
    // Number of OnData calls so far (for measurements).
    quint64 onDataCalls() const { return m_onDataCalls; }

    // Item mode.
    int addItem(const TListItem& item);
    void insertItem(int row, const TListItem& item);
    void setItem(int row, const TListItem& item);
    void deleteItem(int row);
    void clearItems();
    // Writable access to an item-mode row; call itemChanged(row) after a change.
    TListItem* itemAt(int row);
    void itemChanged(int row);
    // Reorders item-mode rows: newOrder[i] is the old row of the item that becomes row i.
    // Selection and current row follow their items.
    void applyOrder(const std::vector<int>& newOrder);

    // Columns.
    int columnCountInternal() const { return static_cast<int>(m_columns.size()); }
    void insertColumn(int at, const Column& column);
    void removeColumnAt(int at);
    void clearColumns();
    const Column& column(int index) const { return m_columns[static_cast<size_t>(index)]; }
    void setColumnCaption(int index, const QString& caption);
    void setColumnAlignment(int index, Qt::Alignment alignment);
    void setColumnImage(int index, int image);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool m_ownerData = false;
    int m_count = 0;
    std::vector<TListItem> m_items;
    std::vector<Column> m_columns;
    struct Kept {
        TListItem item;
        quint64 paint = 0; // the paint that fetched it
    };
    TListItem fetch(int row) const;
    mutable std::unordered_map<int, Kept> m_kept;
    mutable quint64 m_paint = 1;
    mutable bool m_painting = false;
    mutable TListItem m_cache;
    mutable int m_cacheRow = -1;
    mutable quint64 m_onDataCalls = 0;
    TListItem m_empty;
};
