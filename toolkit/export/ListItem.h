#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// One row of a report list: the caption (first column) and the sub-items (the other columns).
// In owner-data mode the program fills one of these per request; in item mode the list keeps them.
struct TListItem {
    int Index = -1; // row number; set by the list before it asks OnData
    QString Caption;
    QStringList SubItems; // sub-item k is shown in column k + 1
    int ImageIndex = -1; // into SmallImages
    int StateIndex = -1; // into StateImages
    QList<int> SubItemImages; // image of sub-item k, -1 none (with SubImages)
    int Indent = 0; // in image widths
    bool Checked = false;
    quintptr Data = 0;

    // The text of a cell: column 0 is the caption, column k the sub-item k - 1; "" when missing.
    QString cellText(int column) const
    {
        if (column == 0)
            return Caption;
        if (column < 0 || column - 1 >= SubItems.size())
            return {};
        return SubItems.at(column - 1);
    }

    // The same text without a copy, for readers of many cells (the exports).
    const QString& cellRef(int column) const
    {
        static const QString kNone;
        if (column == 0)
            return Caption;
        if (column < 0 || column - 1 >= SubItems.size())
            return kNone;
        return SubItems.at(column - 1);
    }

    bool operator==(const TListItem&) const = default;

    // Resets everything but the index.
    void clear()
    {
        const int keep = Index;
        *this = TListItem();
        Index = keep;
    }
};
