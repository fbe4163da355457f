/*
 * Works out how the rows a filtered list shows changed over one refresh. ShownKeys reads the
 * visible keys in row order through the filter. ShownRowChangesOf rebuilds that sequence for now
 * and walks it against the earlier one with two cursors. It decides from the table's added and
 * removed keys where it can, and builds lookup sets of the visible rows only when it cannot.
 * Changed connections are then mapped to their current rows.
 */
#include "core/ShownRows.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "core/ConnectionFilter.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"

namespace {

using KeySet = std::unordered_set<TConnKey, TConnKeyHash>;

KeySet setOf(const std::vector<TConnKey>& keys)
{
    return KeySet(keys.begin(), keys.end());
}

} // namespace

std::vector<TConnKey> ShownKeys(const TConnectionList& list, const ConnectionFilter& filter)
{
    std::vector<TConnKey> keys;
    const int rows = filter.rowCount();
    keys.reserve(static_cast<size_t>(std::max(rows, 0)));
    for (int row = 0; row < rows; ++row) {
        const int index = filter.entryOfRow(row);
        // The loop breaks rather than skipping, so no rows after the first bad index are read.
        if (index < 0 || index >= list.Count())
            break;
        keys.push_back(list.Items(index)->Key);
    }
    return keys;
}

ShownRowChanges ShownRowChangesOf(const std::vector<TConnKey>& before, const TableChanges& changes,
    const TConnectionList& list, const ConnectionFilter& filter)
{
    ShownRowChanges out;
    const std::vector<TConnKey> after = ShownKeys(list, filter);
    const KeySet added = setOf(changes.added);
    const KeySet removed = setOf(changes.removed);
    // Built only when a row neither added nor removed by the table parts the sequences.
    std::optional<KeySet> shownBefore;
    std::optional<KeySet> shownAfter;
    const auto wasShown = [&](const TConnKey& key) {
        if (!shownBefore)
            shownBefore = setOf(before);
        return shownBefore->count(key) > 0;
    };
    const auto isShown = [&](const TConnKey& key) {
        if (!shownAfter)
            shownAfter = setOf(after);
        return shownAfter->count(key) > 0;
    };

    size_t i = 0;
    size_t j = 0;
    // The two cursors only move forward, so removed and inserted come out ascending. For example,
    // before [A,B,C] and after [A,C,D], with B removed and D added, give removed [1] and inserted
    // [2].
    while (i < before.size() || j < after.size()) {
        if (i < before.size() && j < after.size() && before[i] == after[j]) {
            ++i;
            ++j;
            continue;
        }
        // A row that is still shown but no longer at this position falls through to the next test.
        if (i < before.size() && (removed.count(before[i]) > 0 || !isShown(before[i]))) {
            out.removed.push_back(static_cast<int>(i++));
            continue;
        }
        if (j < after.size() && (added.count(after[j]) > 0 || !wasShown(after[j]))) {
            out.inserted.push_back(static_cast<int>(j++));
            continue;
        }
        // Both rows stay shown, in another order.
        out.reordered = true;
        // Partial lists would be wrong once the list is told to start afresh. The changed rows are
        // still worked out below.
        out.removed.clear();
        out.inserted.clear();
        break;
    }

    for (const TConnKey& key : changes.changed) {
        const int row = filter.rowOfEntry(list.FindConnectionByKey(key));
        // A negative row means the connection is not shown under the filter, so it has nothing to
        // repaint.
        if (row >= 0)
            out.changed.push_back(row);
    }
    std::sort(out.changed.begin(), out.changed.end());
    // The same row can come from a key listed more than once, so duplicates are dropped.
    out.changed.erase(std::unique(out.changed.begin(), out.changed.end()), out.changed.end());
    return out;
}
