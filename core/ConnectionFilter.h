#pragma once

#include <array>
#include <vector>

#include <QString>

#include "core/Columns.h"

struct TConnection;
class NameSource;
struct SettingsValues;
class TConnectionList;

// The filter row of the connection list: one text per column, read as a port range, a hide
// filter or a contains filter. A filter hides rows from the list; it never removes an entry, so
// a hidden connection keeps its age, raises no event when it is found again and still meets the
// rules. An entry's InList tells whether the list shows it; the shown rows are an index kept here
// and rebuilt once per refresh or filter change, never per paint.

// One column's filter, parsed from the text typed for it.
struct ColumnFilter {
    enum class Kind {
        None, // hides nothing (empty text, "%" alone, the "#" column, a range that does not read)
        PortRange, // keeps ports low..high, both included
        Contains, // keeps cells that contain text, in any case
        Hide, // hides cells that contain text, in any case
    };
    Kind kind = Kind::None;
    int low = 0;
    int high = 0;
    QString text;

    bool operator==(const ColumnFilter&) const = default;
};

// Reads the text typed for column `number` (its number in the column table):
// - in "Local Port" and "Remote Port" a text with "-" is a range a-b: the text before the first "-"
//   and the text after it must both be whole numbers, else the filter hides nothing;
// - a text starting with "%" hides cells containing it without any "%" ("%" alone hides nothing);
// - any other text keeps the cells containing it.
// The "#" column holds only row numbers: its filter hides nothing.
ColumnFilter ParseColumnFilter(int number, const QString& text);

// The text the list shows in column `number` of entry (1..10; the "#" column has none of its own).
// A port cell may fill the entry's port name from names, as the list does when it paints it.
QString ConnectionCellText(TConnection& entry, int number, NameSource& names, const SettingsValues& settings);

// Whether entry passes filter on column number.
bool ColumnFilterPasses(const ColumnFilter& filter, int number, TConnection& entry, NameSource& names,
    const SettingsValues& settings);

class ConnectionFilter final {
public:
    // Sets the text of column `number`; false when the column's filter did not change.
    bool setText(int number, const QString& text);
    QString text(int number) const;
    const ColumnFilter& filter(int number) const { return m_filters[static_cast<size_t>(number)]; }
    // Clears every column's text.
    void clear();
    // True when some column's filter can hide a row.
    bool active() const;

    // Sets InList of every entry of list (false for the entries some filter hides) and rebuilds the
    // shown rows. Cost O(n) per column with a filter, nothing when no filter was or is set.
    void apply(TConnectionList& list, NameSource& names, const SettingsValues& settings);

    // The rows shown, as of the last apply.
    int rowCount() const { return m_identity ? m_count : static_cast<int>(m_rows.size()); }
    // The list index of shown row `row`, or -1.
    int entryOfRow(int row) const;
    // The shown row of list index `index`, or -1 when it is hidden or outside. O(log n).
    int rowOfEntry(int index) const;
    // Entries the last apply hid.
    int hiddenCount() const { return m_hidden; }

private:
    std::array<QString, kColumnCount> m_texts;
    std::array<ColumnFilter, kColumnCount> m_filters;
    // Without a filter the rows are the list itself; otherwise m_rows holds the shown list
    // indexes in ascending order.
    bool m_identity = true;
    int m_count = 0;
    int m_hidden = 0;
    std::vector<int> m_rows;
};
