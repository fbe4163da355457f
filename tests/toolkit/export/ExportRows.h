#pragma once

#include <functional>
#include <vector>

#include "toolkit/export/ListExport.h"

// A row source for the export tests: fixed rows (as an item-mode list keeps them) or rows made
// on request from their index (as an owner-data list gives them), counting the requests.
class ExportRows final : public ListExport::RowSource {
public:
    QList<ListExport::Column> cols;
    std::vector<TListItem> items;
    // When set, rows are made by it (owner data) and `count` says how many there are.
    std::function<void(TListItem&)> make;
    int count = 0;
    mutable int fetches = 0;

    QList<ListExport::Column> columns() const override { return cols; }
    int rowCount() const override { return make ? count : int(items.size()); }
    void fetchRow(int row, TListItem& item) const override
    {
        ++fetches;
        if (make) {
            make(item);
            return;
        }
        const int index = item.Index;
        item = items.at(size_t(row));
        item.Index = index;
    }

    void addColumn(const QString& caption, ListExport::Align align = ListExport::Align::Left)
    {
        cols.append({ caption, align });
    }
    void addRow(const QString& caption, const QStringList& subItems = {})
    {
        TListItem item;
        item.Caption = caption;
        item.SubItems = subItems;
        items.push_back(item);
    }
};
