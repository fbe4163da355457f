#include "core/ConnectionList.h"

#include <algorithm>
#include <limits>

#include "framework/Clock.h"

// Implementation notes: the entries live in a vector in display order, and each keeps its position
// in it. Side tables make the look-ups the refresh and the rules do per row O(1): the entries per
// key (several entries may share a key, e.g. two UDP endpoints on one port; the first in list order
// wins), and the number of entries per remote address and per remote host text. Single deletes
// renumber the tail; the refresh's sweep uses DeleteIndexes, which compacts once.

TConnectionList& ConnectionList()
{
    TConnectionList* list = Owned<TConnectionList>::current();
    if (!list)
        qFatal("ConnectionList(): no connection table is alive");
    return *list;
}

namespace {

void countUp(std::unordered_map<QString, int>& counts, const QString& text)
{
    if (!text.isEmpty())
        ++counts[text];
}

void countDown(std::unordered_map<QString, int>& counts, const QString& text)
{
    if (text.isEmpty())
        return;
    auto it = counts.find(text);
    if (it != counts.end() && --it->second <= 0)
        counts.erase(it);
}

int countOf(const std::unordered_map<QString, int>& counts, const QString& text)
{
    if (text.isEmpty())
        return 0;
    auto it = counts.find(text);
    return it == counts.end() ? 0 : it->second;
}

} // namespace

int TConnectionList::Add(std::unique_ptr<TConnection> entry)
{
    TConnection* raw = entry.get();
    const int index = Count();
    m_items.push_back(std::move(entry));
    const TConnKey& key = raw->Key;
    if (m_byKey.find(key))
        m_extraByKey.emplace(key, raw);
    else
        m_byKey.set(key, raw);
    raw->ListPosition = index;
    countUp(m_perRemoteIP, raw->RemoteIP);
    countUp(m_perRemoteHost, raw->RemoteHost);
    return index;
}

void TConnectionList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    DeleteIndexes({ index });
}

void TConnectionList::DeleteIndexes(std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.empty())
        return;
    for (int index : indexes) {
        if (index < 0 || index >= Count())
            continue;
        TConnection* raw = m_items[static_cast<size_t>(index)].get();
        const TConnKey& key = raw->Key;
        if (m_byKey.find(key) == raw) {
            auto extra = m_extraByKey.find(key);
            if (extra == m_extraByKey.end()) {
                m_byKey.erase(key);
            } else {
                m_byKey.set(key, extra->second);
                m_extraByKey.erase(extra);
            }
        } else {
            auto [first, last] = m_extraByKey.equal_range(key);
            for (auto it = first; it != last; ++it) {
                if (it->second == raw) {
                    m_extraByKey.erase(it);
                    break;
                }
            }
        }
        raw->ListPosition = -1;
        countDown(m_perRemoteIP, raw->RemoteIP);
        countDown(m_perRemoteHost, raw->RemoteHost);
        m_items[static_cast<size_t>(index)].reset();
    }
    const auto firstGone = static_cast<size_t>(std::max(indexes.front(), 0));
    m_items.erase(
        std::remove(m_items.begin() + static_cast<std::ptrdiff_t>(firstGone), m_items.end(), nullptr),
        m_items.end());
    rebuildPositions(firstGone);
}

void TConnectionList::Clear()
{
    m_items.clear();
    m_byKey.clear();
    m_extraByKey.clear();
    m_perRemoteIP.clear();
    m_perRemoteHost.clear();
}

int TConnectionList::FindConnectionByKey(const TConnKey& key) const
{
    const TConnection* found = FindByKey(key);
    return found ? IndexOf(found) : -1;
}

TConnection* TConnectionList::FindByKey(const TConnKey& key) const
{
    TConnection* best = m_byKey.find(key);
    if (!best || m_extraByKey.empty())
        return best; // the usual case: one entry per key
    auto [first, last] = m_extraByKey.equal_range(key);
    int bestPos = IndexOf(best);
    for (auto it = first; it != last; ++it) {
        const int pos = IndexOf(it->second);
        if (pos < bestPos) {
            bestPos = pos;
            best = it->second;
        }
    }
    return best;
}

int TConnectionList::IndexOf(const TConnection* entry) const
{
    // The entry keeps its position; it is this list's when this list holds it there.
    const int pos = entry->ListPosition;
    return pos >= 0 && pos < Count() && m_items[static_cast<size_t>(pos)].get() == entry ? pos : -1;
}

void TConnectionList::Reorder(const std::vector<int>& newOrder)
{
    if (newOrder.size() != m_items.size())
        return;
    std::vector<bool> used(m_items.size(), false);
    for (int old : newOrder) {
        if (old < 0 || old >= Count() || used[static_cast<size_t>(old)])
            return; // not a permutation: keep the order rather than lose entries
        used[static_cast<size_t>(old)] = true;
    }
    std::vector<std::unique_ptr<TConnection>> reordered;
    reordered.reserve(m_items.size());
    for (int old : newOrder)
        reordered.push_back(std::move(m_items[static_cast<size_t>(old)]));
    m_items = std::move(reordered);
    rebuildPositions(0);
}

int TConnectionList::CountForRemoteIP(const QString& ip) const
{
    return countOf(m_perRemoteIP, ip);
}

int TConnectionList::CountForRemoteHost(const QString& host) const
{
    return countOf(m_perRemoteHost, host);
}

void TConnectionList::SetRemoteHost(TConnection* entry, const QString& host)
{
    if (entry->RemoteHost.isSharedWith(host) || (host.size() <= ConnCap::kHost && entry->RemoteHost == host))
        return; // the usual case on a steady refresh: the name did not change
    const QString cut = host.left(ConnCap::kHost);
    if (entry->RemoteHost == cut)
        return;
    const bool listed = IndexOf(entry) >= 0;
    if (listed)
        countDown(m_perRemoteHost, entry->RemoteHost);
    entry->RemoteHost = cut;
    if (listed)
        countUp(m_perRemoteHost, entry->RemoteHost);
}

void TConnectionList::rebuildPositions(size_t from)
{
    for (size_t i = from; i < m_items.size(); ++i)
        m_items[i]->ListPosition = static_cast<int>(i);
}

int GetConnectionAge(const TConnection& entry)
{
    if (!entry.FirstSeen.isValid())
        return 0;
    return ConnectionAgeOfMs(entry.FirstSeen.msecsTo(Clock::now()));
}

int ConnectionAgeOfMs(qint64 ms)
{
    if (ms <= 0)
        return 0; // the clock was set back: no negative ages
    // Whole days count: a connection open for 25 hours is 25 hours old, not one.
    return static_cast<int>(std::min<qint64>(ms / 1000, std::numeric_limits<int>::max()));
}

int NumberOfConnections(const TConnectionList& list, const QString& host)
{
    return list.CountForRemoteHost(host);
}
