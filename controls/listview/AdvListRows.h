#pragma once

#include "toolkit/export/ListExport.h"

class TAdvListView;

// A list view's rows as the exports and page builders read them: every column in index order
// (those hidden by width 0 too) with its alignment, and the rows the list has, each asked for
// when it is read (through OnData in owner-data mode). Holds nothing of its own; valid while the
// list lives and keeps its columns.
class TAdvListRows final : public ListExport::RowSource {
public:
    explicit TAdvListRows(const TAdvListView& list);

    QList<ListExport::Column> columns() const override;
    // The columns the list shows (width not 0), in display order.
    QList<ListExport::ShownColumn> shownColumns() const;
    int rowCount() const override;
    void fetchRow(int row, TListItem& item) const override;

private:
    const TAdvListView& m_list;
};
