/*
 * Turns the filter bar's text for each column into a filter and applies them all to the connection
 * list, setting each entry's InList and recording which entries stay shown. A text is a port range
 * on the port columns ("1000-2000"), a text the cell must not contain when it starts with %, or
 * else a text the cell must contain, both case-insensitive. ConnectionFilter keeps the raw texts
 * and parsed filters per column; apply() builds m_rows, the ascending indexes of the shown
 * entries, which entryOfRow and rowOfEntry translate through until the next apply().
 */
#include "core/ConnectionFilter.h"

#include <algorithm>

#include "core/ConnectionList.h"
#include "core/RowTexts.h"
#include "core/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// Column numbers in the column table.
constexpr int kIndexColumn = 0;
constexpr int kRemoteAddr = 1;
constexpr int kLocalPort = 2;
constexpr int kRemotePort = 3;
constexpr int kStatus = 4;
constexpr int kTime = 5;
constexpr int kRecognized = 6;
constexpr int kProtocol = 7;
constexpr int kLocalAddr = 8;
constexpr int kAge = 9;
constexpr int kProcess = 10;

bool validNumber(int number)
{
    return number >= 0 && number < kColumnCount;
}

// The cells held as a field of the entry, without a copy; nullptr for the computed ones.
const QString* storedCell(const TConnection& entry, int number)
{
    // The state and protocol texts live in shared static storage, so pointers to them stay valid
    // like those to the entry's own fields.
    switch (number) {
    case kRemoteAddr:
        return &entry.RemoteHost;
    case kStatus:
        return &entry.StateText();
    case kRecognized:
        return &entry.Recognized;
    case kProtocol:
        return &entry.Protocol();
    case kLocalAddr:
        return &entry.LocalHost;
    case kProcess:
        return &entry.ProcessName;
    default:
        return nullptr;
    }
}

bool cellContains(
    TConnection& entry, int number, const QString& text, NameSource& names, const SettingsValues& settings)
{
    // Stored cells are searched in place; the port, time and age cells are first built as text by
    // ConnectionCellText.
    if (const QString* cell = storedCell(entry, number))
        return cell->contains(text, Qt::CaseInsensitive);
    return ConnectionCellText(entry, number, names, settings).contains(text, Qt::CaseInsensitive);
}

} // namespace

ColumnFilter ParseColumnFilter(int number, const QString& text)
{
    ColumnFilter f;
    // The index column, a number out of range and an empty text all give the None filter, which
    // passes every entry.
    if (!validNumber(number) || number == kIndexColumn || text.isEmpty())
        return f;
    // Only the port columns read a dash as a range, split at the first dash: "1000-2000" gives low
    // 1000 and high 2000, and a port passes when low <= port <= high.
    if ((number == kLocalPort || number == kRemotePort) && text.contains(u'-')) {
        const qsizetype dash = text.indexOf(u'-');
        const QString a = text.left(dash);
        const QString b = text.mid(dash + 1);
        bool okA = false;
        bool okB = false;
        const int low = a.toInt(&okA, 10);
        const int high = b.toInt(&okB, 10);
        // An empty side or one that is not a whole number ("1000-", "1000-2000-3000") hides nothing.
        if (a.isEmpty() || b.isEmpty() || !okA || !okB)
            return f;
        f.kind = ColumnFilter::Kind::PortRange;
        f.low = low;
        f.high = high;
        return f;
    }
    if (text.startsWith(u'%')) {
        QString rest = text;
        // Every percent sign is removed, not only the first: "%ab%c" hides the cells containing
        // "abc".
        rest.remove(u'%');
        // "%" alone hides nothing: an empty text is in every cell, and hiding every row is not meant.
        if (rest.isEmpty())
            return f;
        f.kind = ColumnFilter::Kind::Hide;
        f.text = rest;
        return f;
    }
    // Any other text, a port column's text without a dash included, is a plain substring match.
    f.kind = ColumnFilter::Kind::Contains;
    f.text = text;
    return f;
}

QString ConnectionCellText(TConnection& entry, int number, NameSource& names, const SettingsValues& settings)
{
    switch (number) {
    case kLocalPort:
        return LocalPortText(entry, names, settings);
    case kRemotePort:
        return RemotePortText(entry, names, settings);
    case kTime:
        return FirstSeenText(entry);
    case kAge:
        return ConnectionAgeText(entry);
    default:
        if (const QString* cell = storedCell(entry, number))
            return *cell;
        return {};
    }
}

bool ColumnFilterPasses(const ColumnFilter& filter, int number, TConnection& entry, NameSource& names,
    const SettingsValues& settings)
{
    switch (filter.kind) {
    case ColumnFilter::Kind::None:
        return true;
    case ColumnFilter::Kind::PortRange: {
        // The range compares the host-order port numbers of the entry, not the cell's text.
        const int port = number == kLocalPort ? entry.LocalPort : entry.RemotePort;
        return port >= filter.low && port <= filter.high;
    }
    case ColumnFilter::Kind::Contains:
        return cellContains(entry, number, filter.text, names, settings);
    case ColumnFilter::Kind::Hide:
        return !cellContains(entry, number, filter.text, names, settings);
    }
    return true;
}

bool ConnectionFilter::setText(int number, const QString& text)
{
    if (!validNumber(number))
        return false;
    const auto n = static_cast<size_t>(number);
    // The raw text is kept even when its filter is unchanged, so the bar shows what was typed.
    m_texts[n] = text;
    ColumnFilter parsed = ParseColumnFilter(number, text);
    // True only when the parsed filter changed: going from "" to "%" or to "1000-" keeps None and
    // asks for no new apply().
    if (parsed == m_filters[n])
        return false;
    m_filters[n] = std::move(parsed);
    return true;
}

QString ConnectionFilter::text(int number) const
{
    return validNumber(number) ? m_texts[static_cast<size_t>(number)] : QString();
}

void ConnectionFilter::clear()
{
    // m_rows and m_hidden are left as they are, so the next apply() still puts back the flags of
    // entries hidden before.
    m_texts.fill(QString());
    m_filters.fill(ColumnFilter());
}

bool ConnectionFilter::active() const
{
    return std::any_of(m_filters.begin(), m_filters.end(),
        [](const ColumnFilter& f) { return f.kind != ColumnFilter::Kind::None; });
}

void ConnectionFilter::apply(TConnectionList& list, NameSource& names, const SettingsValues& settings)
{
    const int count = list.Count();
    if (!active()) {
        // New entries start shown: only entries an earlier filter hid need their flag back.
        if (m_hidden > 0) {
            for (const auto& entry : list)
                entry->InList = true;
        }
        // Identity mode: row and entry index are the same, and m_rows stays empty.
        m_identity = true;
        m_count = count;
        m_hidden = 0;
        m_rows.clear();
        return;
    }

    // The range filters first: they cost a comparison, the text filters a search (and perhaps a
    // text built for the cell).
    std::vector<int> order;
    for (int n = 0; n < kColumnCount; ++n) {
        if (m_filters[size_t(n)].kind == ColumnFilter::Kind::PortRange)
            order.push_back(n);
    }
    for (int n = 0; n < kColumnCount; ++n) {
        const ColumnFilter::Kind kind = m_filters[size_t(n)].kind;
        if (kind == ColumnFilter::Kind::Contains || kind == ColumnFilter::Kind::Hide)
            order.push_back(n);
    }

    m_identity = false;
    m_rows.clear();
    m_rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TConnection& entry = *list.Items(i);
        bool shown = true;
        // Filters combine with AND: the first failing one hides the entry and the rest are not
        // tried.
        for (int n : order) {
            if (!ColumnFilterPasses(m_filters[size_t(n)], n, entry, names, settings)) {
                shown = false;
                break;
            }
        }
        entry.InList = shown;
        // Entries are visited in index order, so m_rows stays ascending, which the binary search
        // in rowOfEntry needs.
        if (shown)
            m_rows.push_back(i);
    }
    // m_count remembers the list size this mapping was built for.
    m_count = count;
    m_hidden = count - static_cast<int>(m_rows.size());
}

int ConnectionFilter::entryOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    // Example: with m_rows {0, 3, 4}, row 1 is entry 3.
    return m_identity ? row : m_rows[size_t(row)];
}

int ConnectionFilter::rowOfEntry(int index) const
{
    if (index < 0 || index >= m_count)
        return -1;
    if (m_identity)
        return index;
    // Binary search in the ascending m_rows: with {0, 3, 4}, entry 3 is row 1, and entry 2, which
    // is hidden, gives -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), index);
    if (it == m_rows.end() || *it != index)
        return -1;
    return static_cast<int>(it - m_rows.begin());
}
