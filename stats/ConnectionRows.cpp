/*
 * Gives the main window's connection table, read from the connection list, the filter and the
 * column settings, to the list exporters as a ListExport::RowSource. The constructor fixes the
 * export moment and starts with every data column. onlyColumns can narrow that set before rows are
 * fetched. fetchRow maps each shown row through the filter to its list entry and fills the chosen
 * cells. Age cells go through a per-object cache of FirstSeen times. ShownConnectionColumns
 * rebuilds the list view's visible column order from the stored positions, for exports that follow
 * what the user sees.
 */
#include "stats/ConnectionRows.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/Columns.h"
#include "core/ConnectionFilter.h"
#include "core/ConnectionList.h"
#include "core/RowTexts.h"

namespace {

// The "Age" column's number.
constexpr int kAgeColumn = 9;

} // namespace

ConnectionRows::ConnectionRows(const TConnectionList& list, const ConnectionFilter& filter, NameSource& names,
    const SettingsValues& settings, const QDateTime& now)
    : m_list(list)
    , m_filter(filter)
    , m_names(names)
    , m_settings(settings)
    , m_nowMs(now.toMSecsSinceEpoch())
{
    // Column 0 is "#", filled from the row number in fetchRow, so only columns 1 and up are cell
    // columns.
    for (int n = 1; n < kColumnCount; ++n)
        m_numbers.push_back(n);
}

void ConnectionRows::onlyColumns(const QList<ListExport::ShownColumn>& shown)
{
    m_numbers.clear();
    for (const ListExport::ShownColumn& column : shown) {
        // Column 0 and numbers outside the table are dropped, so a shown "#" column adds no cell.
        if (column.index > 0 && column.index < kColumnCount)
            m_numbers.push_back(column.index);
    }
}

QList<ListExport::Column> ConnectionRows::columns() const
{
    QList<ListExport::Column> out;
    out.reserve(kColumnCount);
    for (int n = 0; n < kColumnCount; ++n)
        out.append({ QString::fromUtf16(ColumnInfoOf(n).caption), ListExport::Align::Left });
    return out;
}

int ConnectionRows::rowCount() const
{
    return m_filter.rowCount();
}

void ConnectionRows::fetchRow(int row, TListItem& item) const
{
    const int index = m_filter.entryOfRow(row);
    // The filter's index can be stale. The item is then left as it was, not filled from another
    // entry.
    if (index < 0 || index >= m_list.Count())
        return;
    TConnection& entry = *m_list.Items(index);
    item.StateIndex = entry.RuleIcon;
    item.Caption = QString::number(row + 1);
    // Every cell starts empty, and cell n sits at n - 1, after the "#" caption. Columns outside
    // m_numbers stay blank.
    item.SubItems = QStringList(kColumnCount - 1);
    for (const int n : m_numbers)
        item.SubItems[n - 1]
            = n == kAgeColumn ? ageText(entry) : ConnectionCellText(entry, n, m_names, m_settings);
}

QString ConnectionRows::ageText(const TConnection& entry) const
{
    if (!entry.FirstSeen.isValid())
        return AgeText(0);
    const QDate date = entry.FirstSeen.date();
    // The local date and time as one number: the Julian day times the milliseconds in a day, plus
    // the milliseconds since midnight. Entries with equal FirstSeen share a key, so their UTC
    // conversion is done once.
    const qint64 key = date.toJulianDay() * 86400000 + entry.FirstSeen.time().msecsSinceStartOfDay();
    auto found = m_firstSeenMs.find(key);
    if (found == m_firstSeenMs.end())
        found = m_firstSeenMs.emplace(key, entry.FirstSeen.toMSecsSinceEpoch()).first;
    // Every age is measured against the one m_nowMs, so all rows of an export agree.
    return AgeText(ConnectionAgeOfMs(m_nowMs - found->second));
}

QList<ListExport::ShownColumn> ShownConnectionColumns(const ColumnValues& columns)
{
    // The list view's columns are made in column-number order; ApplyColumns then moves each, in
    // the order of the stored positions (stable), to its position. The same moves on a plain
    // order give the order the view shows, even for a damaged set of positions.
    std::vector<int> order(kColumnCount);
    for (int n = 0; n < kColumnCount; ++n)
        order[size_t(n)] = n;
    // For example, with three columns at positions [2,0,1], the sort visits columns 1, 2 and 0.
    // The order [0,1,2] becomes [1,0,2], then [1,2,0], and moving 0 to position 2 keeps [1,2,0].
    // Equal positions keep column-number order.
    std::array<size_t, kColumnCount> byPosition {};
    for (size_t i = 0; i < kColumnCount; ++i)
        byPosition[i] = i;
    std::stable_sort(byPosition.begin(), byPosition.end(),
        [&](size_t a, size_t b) { return columns.position[a] < columns.position[b]; });
    for (const size_t n : byPosition) {
        // Clamping keeps a damaged position inside the list, so the insert is always valid.
        const int to = std::clamp(columns.position[n], 0, kColumnCount - 1);
        const auto from = std::find(order.begin(), order.end(), int(n));
        order.erase(from);
        order.insert(order.begin() + to, int(n));
    }
    QList<ListExport::ShownColumn> shown;
    for (const int n : order) {
        // Columns hidden or with width 0 are left out, but they still took part in the moves, so
        // the others land where the view puts them.
        if (columns.visible[size_t(n)] && columns.width[size_t(n)] != 0)
            shown.append({ QString::fromUtf16(ColumnInfoOf(n).caption), n });
    }
    return shown;
}
