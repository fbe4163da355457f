/*
 * Fills the tree widget as a version list target: reset clears it and sets up a flat, read-only,
 * single-selection list with the given headers, each add appends a caption and value row, and done
 * fits every column to its contents.
 */
#include "controls/versinfo/VersInfoView.h"

#include <QHeaderView>

TVersionListView::TVersionListView(QWidget* parent)
    : QTreeWidget(parent)
{
}

void TVersionListView::versionListReset(const QStringList& columns)
{
    clear();
    setRootIsDecorated(false); // a flat report list
    setEditTriggers(QAbstractItemView::NoEditTriggers); // read-only
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnCount(int(columns.size()));
    setHeaderLabels(columns);
    header()->setSectionsClickable(false); // no column clicks
    setSortingEnabled(false);
}

void TVersionListView::versionListAdd(const QString& caption, const QString& value)
{
    addTopLevelItem(new QTreeWidgetItem(QStringList { caption, value }));
}

void TVersionListView::versionListDone()
{
    // Runs over every column, so the widths fit only the rows added before this call.
    for (int i = 0; i < columnCount(); ++i)
        resizeColumnToContents(i);
}
