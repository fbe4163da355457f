#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Connection.h"
#include "core/FlatIndex.h"
#include "framework/Owned.h"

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
    // Deletes (frees) entry index. O(n): use DeleteIndexes for many entries.
    void Delete(int index);
    // Deletes (frees) every entry whose index is listed, in one pass. O(n).
    void DeleteIndexes(std::vector<int> indexes);
    void Clear();

    // The index of the first entry (in list order) whose key equals key, or -1.
    int FindConnectionByKey(const TConnKey& key) const;
    // The first entry with key, or nullptr.
    TConnection* FindByKey(const TConnKey& key) const;
    // Hints for a loop of look-ups (no effect on results): PrefetchKey some rows ahead brings the
    // key's index slot near, PrefetchEntry a few rows later the fields of the entry a refresh reads,
    // PrefetchEntryTexts then the texts those fields hold.
    void PrefetchKey(const TConnKey& key) const { m_byKey.prefetch(key); }
    void PrefetchEntry(const TConnKey& key) const
    {
        if (const TConnection* entry = m_byKey.find(key)) {
            __builtin_prefetch(&entry->Key);
            __builtin_prefetch(&entry->RemoteIP);
            __builtin_prefetch(&entry->State);
        }
    }
    void PrefetchEntryTexts(const TConnKey& key) const
    {
        if (const TConnection* entry = m_byKey.find(key)) {
            __builtin_prefetch(entry->RemoteIP.constData());
            __builtin_prefetch(entry->RemoteHost.constData());
        }
    }
    // The index of an entry, or -1.
    int IndexOf(const TConnection* entry) const;

    // Puts the entries in a new order given as a permutation of the current indexes:
    // newOrder[i] is the old index of the entry that becomes entry i.
    void Reorder(const std::vector<int>& newOrder);

    // Number of entries whose RemoteIP equals ip (kept up to date as entries come and go).
    int CountForRemoteIP(const QString& ip) const;
    // Number of entries whose RemoteHost equals host exactly; 0 for an empty text. O(1).
    int CountForRemoteHost(const QString& host) const;
    // Sets the RemoteHost of an entry of this list (cut to its capacity) and keeps the per-host
    // count right. RemoteHost of a listed entry must only change through here.
    void SetRemoteHost(TConnection* entry, const QString& host);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void rebuildPositions(size_t from);

    std::vector<std::unique_ptr<TConnection>> m_items;
    // One entry per key; the further entries of a key held more than once (rare) wait in
    // m_extraByKey, and the first in list order is found through the positions.
    FlatIndex<TConnKey, TConnection*, nullptr, TConnKeyHash> m_byKey;
    std::unordered_multimap<TConnKey, TConnection*, TConnKeyHash> m_extraByKey;
    std::unordered_map<QString, int> m_perRemoteIP;
    std::unordered_map<QString, int> m_perRemoteHost;
};

// The program's connection list: the list of the current owner (the connection table, see
// Owned<TConnectionList>). There must be one: calling this with no owner alive stops the program.
TConnectionList& ConnectionList();

// The age of an entry in whole seconds since FirstSeen, days included (0 when the clock was set
// back before FirstSeen).
int GetConnectionAge(const TConnection& entry);
// The age GetConnectionAge gives for an entry first seen ms milliseconds ago.
int ConnectionAgeOfMs(qint64 ms);
// The number of entries of list whose RemoteHost equals host exactly; 0 for an empty text. Read
// from the count the list keeps, not a scan.
int NumberOfConnections(const TConnectionList& list, const QString& host);
