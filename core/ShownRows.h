#pragma once

#include <vector>

#include "core/Connection.h"

class ConnectionFilter;
class TConnectionList;
struct TableChanges;

// What one refresh did to the rows the list shows, in list rows: what the list view is told so that
// it repaints the rows that changed and keeps its selection and current row on their connections.
struct ShownRowChanges {
    std::vector<int> removed; // rows gone, numbered as before the refresh, ascending
    std::vector<int> inserted; // rows new to the list, numbered as after it, ascending
    std::vector<int> changed; // rows whose connection changed, numbered as after it, ascending
    // The rows that stayed shown changed their order (a sort on a changed value): the list is
    // told to start afresh, and removed and inserted are empty.
    bool reordered = false;
};

// The keys of the rows shown, in row order. O(rows).
std::vector<TConnKey> ShownKeys(const TConnectionList& list, const ConnectionFilter& filter);

// The change from the rows shown before a refresh (their keys) to the rows filter shows of list
// now, from the table's report of that refresh. One pass over both row sequences; a key is
// looked up in a set only where the sequences part: at the rows the refresh added, removed or
// changed (a changed row may now pass a filter, or no longer pass it).
ShownRowChanges ShownRowChangesOf(const std::vector<TConnKey>& before, const TableChanges& changes,
    const TConnectionList& list, const ConnectionFilter& filter);
