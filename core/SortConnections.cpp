#include "core/SortConnections.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

#include <QCollator>

#include "core/ConnectionList.h"
#include "core/Settings.h"

// Implementation notes: each sort first takes the column's key of every entry (a number, a text or a
// collation key), then sorts the indexes with std::stable_sort and puts the list in that order.
// The comparisons are strict weak orders, so the sort is well defined even with many equal keys.

namespace {

constexpr int kLastColumn = 10;

template <class Key, class Less>
std::vector<int> sortedOrder(const std::vector<Key>& keys, bool descending, Less less)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (descending)
        std::stable_sort(
            order.begin(), order.end(), [&](int a, int b) { return less(keys[size_t(b)], keys[size_t(a)]); });
    else
        std::stable_sort(
            order.begin(), order.end(), [&](int a, int b) { return less(keys[size_t(a)], keys[size_t(b)]); });
    return order;
}

std::vector<int> byNumber(const TConnectionList& list, bool descending, qint64 (*key)(const TConnection&))
{
    std::vector<qint64> keys;
    keys.reserve(size_t(list.Count()));
    for (const auto& c : list)
        keys.push_back(key(*c));
    return sortedOrder(keys, descending, std::less<qint64>());
}

std::vector<int> byText(
    const TConnectionList& list, bool descending, const QString& (*key)(const TConnection&))
{
    std::vector<const QString*> keys;
    keys.reserve(size_t(list.Count()));
    for (const auto& c : list)
        keys.push_back(&key(*c));
    return sortedOrder(keys, descending,
        [](const QString* a, const QString* b) { return QString::compare(*a, *b, Qt::CaseInsensitive) < 0; });
}

// Remote names compare as the user's locale orders them, ignoring case.
std::vector<int> byLocaleText(const TConnectionList& list, bool descending)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(list.Count()));
    for (const auto& c : list)
        keys.push_back(collator.sortKey(c->RemoteHost.toCaseFolded())); // not every backend folds case
    return sortedOrder(keys, descending,
        [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
}

} // namespace

void SortConnections(TConnectionList& list, int sortColumn)
{
    const int number = std::abs(sortColumn);
    if (number == 0 || number > kLastColumn || list.Count() < 2)
        return;
    const bool descending = sortColumn < 0;
    std::vector<int> order;
    switch (number) {
    case 1:
        order = byLocaleText(list, descending);
        break;
    case 2:
        order = byNumber(list, descending, [](const TConnection& c) -> qint64 { return c.LocalPort; });
        break;
    case 3:
        order = byNumber(list, descending, [](const TConnection& c) -> qint64 { return c.RemotePort; });
        break;
    case 4:
        order
            = byText(list, descending, [](const TConnection& c) -> const QString& { return c.StateText(); });
        break;
    case 5:
    case 9:
        // Oldest first when ascending: the Age column ascending lists the longest-lived entries first.
        order = byNumber(list, descending, [](const TConnection& c) -> qint64 {
            return c.FirstSeen.isValid() ? c.FirstSeen.toMSecsSinceEpoch() : 0;
        });
        break;
    case 6:
        order = byText(list, descending, [](const TConnection& c) -> const QString& { return c.Recognized; });
        break;
    case 7:
        order = byText(list, descending, [](const TConnection& c) -> const QString& { return c.Protocol(); });
        break;
    case 8:
        order = byText(list, descending, [](const TConnection& c) -> const QString& { return c.LocalHost; });
        break;
    case 10:
        order
            = byText(list, descending, [](const TConnection& c) -> const QString& { return c.ProcessName; });
        break;
    }
    list.Reorder(order);
}

void SortConnectionList(TConnectionList& list, const SettingsValues& settings)
{
    SortConnections(list, settings.lastCol);
}

int SortColumnAfterClick(int lastCol, int number)
{
    if (number <= 0 || number > kLastColumn)
        return lastCol;
    return number == lastCol ? -number : number;
}
