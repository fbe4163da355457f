#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>

#include "controls/listview/ListItem.h"

// The model behind TAdvListView. Model columns are the list's logical columns
// (0 = caption, n = sub-item n - 1); the header keeps the display order apart.
//
// Two modes:
//  - item mode: the model owns a vector of TListItem;
//  - owner-data mode: the program says how many rows there are and fills one row per request
//    through OnData. One row is cached; the cache is dropped on every repaint request and at
//    the start of every paint, so a paint never shows texts older than itself (the Age column
//    changes every second).
//
// IMPLEMENTATION NOTES
// The view paints whole rows from rowData() and never asks data() per cell and role, so one
// paint costs one OnData per visible row. Never emit dataChanged over all rows: at 100,000 rows
// that costs tens of milliseconds. Repaint by dropping the cache and updating the viewport.
class TAdvListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvListModel)

public:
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

    // The row, fetched through OnData in owner-data mode (one-row cache). A row out of range
    // gives an empty item.
    const TListItem& rowData(int row) const;
    // Drops the cached owner-data row.
    void invalidateCache() const { m_cacheRow = -1; }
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
    mutable TListItem m_cache;
    mutable int m_cacheRow = -1;
    mutable quint64 m_onDataCalls = 0;
    TListItem m_empty;
};
