#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Connection.h"

// The owning list of connection rows, in display order (row N of the list view is entry N).
// Deleting or clearing an entry frees it. Entries are also indexed by key, so finding the first
// entry of a key costs O(1) on average instead of a scan.
class TConnectionList final {
public:
    TConnectionList() = default;
    TConnectionList(const TConnectionList&) = delete;
    TConnectionList& operator=(const TConnectionList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TConnection* Items(int index) const { return m_items[static_cast<size_t>(index)].get(); }
    TConnection* operator[](int index) const { return Items(index); }

    // Appends an entry and returns its index.
    int Add(std::unique_ptr<TConnection> entry);
    // Deletes (frees) entry index.
    void Delete(int index);
    void Clear();

    // The index of the first entry (in list order) whose key equals key, or -1.
    int FindConnectionByKey(const TConnKey& key) const;
    // The first entry with key, or nullptr.
    TConnection* FindByKey(const TConnKey& key) const;
    // The index of an entry, or -1.
    int IndexOf(const TConnection* entry) const;

    // Puts the entries in a new order given as a permutation of the current indexes:
    // newOrder[i] is the old index of the entry that becomes entry i.
    void Reorder(const std::vector<int>& newOrder);

    // Number of entries whose RemoteIP equals ip (kept up to date as entries come and go).
    int CountForRemoteIP(const QString& ip) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void rebuildPositions(size_t from);

    std::vector<std::unique_ptr<TConnection>> m_items;
    // Per key, the entries that carry it; the first in list order is found through m_position.
    std::unordered_multimap<quint64, TConnection*> m_byKey;
    std::unordered_map<const TConnection*, int> m_position;
    std::unordered_map<QString, int> m_perRemoteIP;
};

// The program's one connection list.
extern TConnectionList ConnectionList;
