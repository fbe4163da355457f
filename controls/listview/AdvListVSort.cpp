// Sorting of TAdvListView: the glyph state, the header click flow and the item sort.
#include "controls/listview/AdvListV.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListModel.h"

// ---- Sorting ----

void TAdvListView::SetSortShow(bool on)
{
    if (on == m_sortShow)
        return;
    m_sortShow = on;
    // Hiding the glyph parks m_sortColumn at ColumnCount() + 1, past every column.
    if (!on)
        m_sortColumn = ColumnCount() + 1;
    m_header->viewport()->update();
}

void TAdvListView::SetSortDirection(TSortDirection direction)
{
    m_sortDirection = direction;
    m_header->viewport()->update();
}

void TAdvListView::SetSortIndicator(TSortIndicator indicator)
{
    m_sortIndicator = indicator;
    m_header->viewport()->update();
}

// An out-of-range column sets m_lastSortedColumn to -1. The next header click then matches no
// column and keeps the current direction.
void TAdvListView::SetSortIndicator(int column, TSortDirection direction)
{
    if (column < 0 || column >= ColumnCount()) {
        m_sortColumn = -2;
        m_lastSortedColumn = -1;
    } else {
        m_sortColumn = column;
        m_lastSortedColumn = column;
    }
    m_sortDirection = direction;
    m_header->viewport()->update();
}

void TAdvListView::SetSortUpGlyph(const QPixmap& glyph)
{
    m_sortUpGlyph = glyph;
    m_header->viewport()->update();
}

void TAdvListView::SetSortDownGlyph(const QPixmap& glyph)
{
    m_sortDownGlyph = glyph;
    m_header->viewport()->update();
}

// A 9 by 6 filled triangle on a transparent pixmap: the apex is at the top centre for up, at the
// bottom centre for down.
QPixmap TAdvListView::MakeSortGlyph(bool up, const QColor& color)
{
    QPixmap pm(9, 6);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (up) {
        path.moveTo(4.5, 0);
        path.lineTo(9, 6);
        path.lineTo(0, 6);
    } else {
        path.moveTo(0, 0);
        path.lineTo(9, 0);
        path.lineTo(4.5, 6);
    }
    path.closeSubpath();
    p.fillPath(path, color);
    return pm;
}

void TAdvListView::SortByColumn(int column)
{
    m_lastSortedColumn = column;
    m_sortColumn = column;
    // The platform cannot sort an owner-data list: only the glyph follows.
    if (!OwnerData() && ItemCount() > 1) {
        const std::vector<int> order
            = AdvSort::mergeSortOrder(ItemCount(), [this](int a, int b) { return CompareItems(a, b); });
        m_model->applyOrder(order);
    }
    m_header->viewport()->update();
    viewport()->update();
}

int TAdvListView::CompareItems(int row1, int row2) const
{
    if (row1 < 0 || row2 < 0 || row1 >= ItemCount() || row2 >= ItemCount())
        return 0;
    // Example: m_sortColumn 3 passes column 2 to the handlers and reads cell 3; m_sortColumn 0
    // passes -1 and reads cell 0.
    const int column = m_sortColumn - 1; // -1: the caption
    // Each text is taken before the next row is asked for: an owner-data row is one shared cache.
    const int cell = column < 0 ? 0 : column + 1;
    const QString s1 = m_model->rowData(row1).cellText(cell);
    const QString s2 = m_model->rowData(row2).cellText(cell);
    TSortStyle style = TSortStyle::ssAlphabetic;
    QString prefix;
    QString suffix;
    if (OnGetFormat)
        OnGetFormat(column, style, prefix, suffix);
    // A custom or raw style whose handler is not set leaves the result at 1.
    int res = 1;
    if (style == TSortStyle::ssCustom) {
        if (OnCustomCompare)
            OnCustomCompare(column, s1, s2, res);
    } else if (style == TSortStyle::ssRaw) {
        if (OnRawCompare)
            OnRawCompare(column, row1, row2, res);
    } else {
        res = AdvSort::compareByStyle(style, s1, s2, prefix, suffix, QLocale());
    }
    // Descending order negates the result, for whichever style produced it.
    return m_sortDirection == TSortDirection::sdAscending ? res : -res;
}

void TAdvListView::headerClicked(int column)
{
    if (m_sortShow) {
        // A second click on the sorted column flips the direction; a different column keeps the
        // current one.
        if (column == m_lastSortedColumn)
            m_sortDirection = m_sortDirection == TSortDirection::sdAscending ? TSortDirection::sdDescending
                                                                             : TSortDirection::sdAscending;
        bool enable = true;
        emit OnSortStart(column, enable);
        if (enable) {
            SortByColumn(column);
            emit OnSortDone(column);
        }
    }
    // Sent on every click, whether or not sorting ran or a handler vetoed it.
    emit OnColumnClick(column);
}
