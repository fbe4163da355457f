/*
 * Lays out a dock's bars in rows, then packs each row's counting bars along the dock and gives
 * each row a band across it. Each bar's row is first clamped to 0 or more, empty rows close up,
 * and a counting full-size bar that shares a row splits that row. Work holds the rows and
 * positions by input index, plus an index order that sortOrder keeps sorted by row and then
 * position. isolateFullSize and countingRows read that order, so the steps must run in the
 * sequence ArrangeDockBars uses. DockRowAtPoint maps a pixel across the dock back onto the same
 * row bands.
 */
#include "toolkit/tbarrange/TBDockArrange.h"

#include <algorithm>
#include <numeric>

namespace {

struct Work {
    const TDockArrangeInput& in;
    QList<int> row;
    QList<int> pos;
    QList<int> order;

    bool counts(int i) const { return in.bars[i].counts; }
    int length(int i) const { return in.bars[i].length; }

    void sortOrder()
    {
        // The sort is stable, so bars with equal row and position keep their input order.
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            if (row[a] != row[b])
                return row[a] < row[b];
            return pos[a] < pos[b];
        });
    }

    int highestRow() const
    {
        // Starting at -1 means an empty list gives -1, which becomes a row count of 0.
        int highest = -1;
        for (int r : row)
            highest = std::max(highest, r);
        return highest;
    }

    // Rows without any bar (counting or not) close up, so bars that only remember this dock keep
    // their row relative to the others.
    void removeEmptyRows()
    {
        int highest = highestRow();
        // r is not advanced after a close-up, so the same index is checked again: rows {0, 2, 5}
        // become {0, 1, 4}, then {0, 1, 3}, then {0, 1, 2}.
        for (int r = 0; r <= highest;) {
            if (std::find(row.cbegin(), row.cend(), r) != row.cend()) {
                ++r;
                continue;
            }
            for (int& other : row) {
                if (other > r)
                    --other;
            }
            --highest;
        }
    }

    // A counting full-size bar that shares its row pushes the others of that row, and every later
    // row, one row down.
    void isolateFullSize()
    {
        // highestRow is read again on every pass because a split adds a row. The pushed bars land
        // in r + 1 and are examined next, so a second counting full-size bar from the same row is
        // split off in turn.
        for (int r = 0; r <= highestRow(); ++r) {
            int fullBar = -1;
            // Every bar in the row is counted here, whether it counts or not.
            int members = 0;
            for (int i : std::as_const(order)) {
                if (row[i] != r)
                    continue;
                ++members;
                if (fullBar < 0 && in.bars[i].fullSize && counts(i))
                    fullBar = i;
            }
            if (fullBar < 0 || members < 2)
                continue;
            for (int i = 0; i < row.size(); ++i) {
                if (i != fullBar && row[i] >= r)
                    ++row[i];
            }
            sortOrder();
        }
    }

    // The counting bars of each row, in order.
    QList<QList<int>> countingRows(int rowCount) const
    {
        // A row left without counting bars stays as an empty list, which gives it thickness 0
        // below.
        QList<QList<int>> rows(rowCount);
        for (int i : order) {
            if (counts(i))
                rows[row[i]].append(i);
        }
        return rows;
    }
};

} // namespace

TDockArrangeResult ArrangeDockBars(const TDockArrangeInput& input)
{
    const int n = int(input.bars.size());
    Work work { input, {}, {}, {} };
    work.row.reserve(n);
    work.pos.reserve(n);
    bool anyCounting = false;
    for (const TDockBarInfo& bar : input.bars) {
        work.row.append(std::max(bar.dockRow, 0));
        work.pos.append(bar.dockPos);
        anyCounting = anyCounting || bar.counts;
    }
    work.order.resize(n);
    std::iota(work.order.begin(), work.order.end(), 0);

    TDockArrangeResult result;
    result.bounds.resize(n);
    result.anyCounting = anyCounting;
    // With nothing counting, rows and positions come back unchanged, bounds stay empty QRects and
    // rowThickness stays empty.
    if (!anyCounting) {
        result.order = work.order;
        for (const TDockBarInfo& bar : input.bars) {
            result.dockRow.append(bar.dockRow);
            result.dockPos.append(bar.dockPos);
        }
        result.thickness = input.fixAlign ? 1 : 0;
        return result;
    }

    const int available = std::max(input.availableLength, 0);
    // isolateFullSize still runs after this, so a counting full-size bar still moves its
    // companions to row 1.
    if (input.limitToOneRow)
        std::fill(work.row.begin(), work.row.end(), 0);
    work.removeEmptyRows();
    work.sortOrder();
    work.isolateFullSize();

    const int rowCount = work.highestRow() + 1;
    const QList<QList<int>> rows = work.countingRows(rowCount);
    result.rowThickness.resize(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        int thickness = 0;
        for (int i : rows[r])
            thickness = std::max(thickness, input.bars[i].maxControlSize);
        // Counting bars asking 5 and 22 give 22, while a row whose only counting bar asks 5 gets
        // 8.
        result.rowThickness[r] = rows[r].isEmpty() ? 0 : std::max(thickness, kDockMinRowThickness);
    }

    // First pass: no bar starts before the end of the one before it.
    for (const QList<int>& members : rows) {
        int end = 0;
        for (int i : members) {
            // A bar still at -1 (not placed yet) lands at the end of the bar before it.
            if (input.bars[i].fullSize)
                work.pos[i] = 0;
            else if (work.pos[i] < end)
                work.pos[i] = end;
            end = work.pos[i] + work.length(i);
        }
    }

    // Second pass squeezes from the right end so the row fits the dock, the third keeps bars from
    // overlapping when it cannot (the later bars then overflow the dock).
    QList<int> working = work.pos;
    // With 100 available and three bars 40 long at 0, 40 and 80, the backward sweep moves them to
    // -20, 20 and 60. The forward sweep restores 0, 40 and 80, so the third bar overflows to 120.
    // Two bars 30 long at 0 and 90 end at 0 and 70.
    for (const QList<int>& members : rows) {
        int limit = available;
        for (auto it = members.crbegin(); it != members.crend(); ++it) {
            const int i = *it;
            if (input.bars[i].fullSize)
                continue;
            limit -= work.length(i);
            if (working[i] > limit)
                working[i] = limit;
            limit = working[i];
        }
        int end = 0;
        for (int i : members) {
            if (input.bars[i].fullSize)
                continue;
            if (working[i] < end)
                working[i] = end;
            end = working[i] + work.length(i);
        }
    }
    // Without clipPositions the returned DockPos keeps the first-pass value, while the bounds
    // below still use the packed one.
    if (input.clipPositions)
        work.pos = working;

    int offset = 0;
    for (int r = 0; r < rowCount; ++r) {
        // A row without counting bars takes no band, so offset does not move past it.
        const int band = result.rowThickness[r] == 0 ? 0 : result.rowThickness[r] + kDockRowBandExtra;
        for (int i : rows[r]) {
            // Full-size bars span the whole available length from 0, whatever their own length.
            const int along = input.bars[i].fullSize ? available : work.length(i);
            const int start = input.bars[i].fullSize ? 0 : working[i];
            if (input.dockType == TDockType::dtVertical)
                result.bounds[i] = QRect(offset, start, band, along);
            else
                result.bounds[i] = QRect(start, offset, along, band);
        }
        offset += band;
    }

    result.order = work.order;
    result.dockRow = work.row;
    result.dockPos = work.pos;
    result.thickness = offset;
    return result;
}

TDockRowAtPoint DockRowAtPoint(const QList<int>& rowThickness, int pos)
{
    int start = 0;
    for (int r = 0; r < rowThickness.size(); ++r) {
        if (rowThickness[r] == 0)
            continue;
        const int end = start + rowThickness[r] + kDockRowBandExtra;
        // The first 5 pixels of a band insert before row r, and its last 5 fall through to the
        // next band's first 5. With thicknesses {22} (band 26), pos 3 gives {0, true}, 10 gives
        // {0, false}, 22 gives {1, true} and 40 gives {1, false}.
        if (pos < start + 5)
            return { r, true };
        if (pos < end - 5)
            return { r, false };
        start = end;
    }
    const int last = int(rowThickness.size());
    return { last, pos < start + 5 };
}
