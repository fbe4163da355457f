/*
 * Lays out a toolbar's items along lines. ArrangeToolbar groups the shown items into runs that
 * each end with a separator, places every item along the dock, centred across a common line size,
 * and wraps a floating toolbar onto new lines when wrapWidth is set. PossibleFloatingSizes runs
 * ArrangeToolbar at falling wrap widths to list the distinct client sizes a floating toolbar can
 * take. TToolbarSnap receives such a list in begin; during a resize, track turns the pointer's
 * wanted extent into one of those sizes and records the wrap width to lay out with.
 */
#include "toolkit/tbarrange/TBTlbrLayout.h"

#include <algorithm>
#include <climits>

int ToolbarMaxControlSize(const QList<TToolbarItem>& items, TDockType dockType)
{
    // 8 is the floor, and also the result when no item is shown.
    int size = 8;
    for (const TToolbarItem& item : items) {
        if (!item.shown || item.separator)
            continue;
        // The across size is the width on a vertical dock and the height otherwise, floating
        // included.
        size = std::max(size, dockType == TDockType::dtVertical ? item.size.width() : item.size.height());
    }
    return size;
}

TToolbarLayoutResult ArrangeToolbar(const TToolbarLayoutInput& input)
{
    const bool floating = input.dockType == TDockType::dtNotDocked;
    const bool vertical = input.dockType == TDockType::dtVertical;
    TToolbarLayoutResult result;
    result.bounds.resize(input.items.size());

    // On a floating toolbar with wrapWidth 0 this limit is never reached, so nothing wraps.
    int wrapLimit = INT_MAX / 2;
    if (floating && input.wrapWidth != 0) {
        int widest = 0;
        for (const TToolbarItem& item : input.items) {
            if (item.shown && !item.separator)
                widest = std::max(widest, item.size.width());
        }
        // The limit is at least the widest item + 8, so any single item fits on a line after the
        // 4-pixel start and the 4 at its end.
        wrapLimit = std::max(input.wrapWidth, widest + 8);
    }
    const int lineSize
        = input.lineSize >= 0 ? input.lineSize : ToolbarMaxControlSize(input.items, input.dockType);
    auto lengthOf = [&](const TToolbarItem& item) {
        if (item.separator)
            return vertical ? item.sizeVert : item.sizeHorz;
        return vertical ? item.size.height() : item.size.width();
    };

    // Groups: runs of shown items, each ending with (and including) a separator.
    QList<QList<int>> groups;
    QList<int> run;
    // Hidden items join no group and keep an empty QRect.
    for (int i = 0; i < input.items.size(); ++i) {
        if (!input.items[i].shown)
            continue;
        run.append(i);
        if (input.items[i].separator) {
            groups.append(run);
            run.clear();
        }
    }
    if (!run.isEmpty())
        groups.append(run);

    const int alongStart = floating ? 4 : 0;
    int across = floating ? 2 : 0;
    int along = alongStart;
    int longest = alongStart;
    int longestBeforeSeparator = longest;
    bool forceNewLine = false;
    bool any = false;
    for (int g = 0; g < groups.size(); ++g) {
        const QList<int>& group = groups[g];
        if (floating) {
            int groupLength = 0;
            for (int i : group) {
                if (!input.items[i].separator)
                    groupLength += input.items[i].size.width();
            }
            // A whole group moves to a new line when its items, not counting the separator, do not
            // fit before the limit, or when the previous group already wrapped inside itself.
            if (forceNewLine || wrapLimit < along + groupLength + 4) {
                forceNewLine = false;
                along = alongStart;
                if (g > 0) {
                    // The extra 6 pixels leave room between lines. The separator that closed the
                    // previous group gets width 0, is recorded as a break at the new line's
                    // offset, and its length is dropped from longest.
                    across += lineSize + 6;
                    const int last = groups[g - 1].last();
                    if (input.items[last].separator) {
                        result.bounds[last].setWidth(0);
                        result.wrapBreaks.append({ across, input.items[last].blank });
                        longest = longestBeforeSeparator;
                    }
                }
            }
        }
        for (int i : group) {
            const TToolbarItem& item = input.items[i];
            const int length = lengthOf(item);
            // An item that does not fit wraps without the 6-pixel gap, and the next group is then
            // forced onto a fresh line.
            if (floating && !item.separator && wrapLimit < along + length + 4) {
                along = alongStart;
                across += lineSize;
                forceNewLine = true;
            }
            if (item.separator)
                longestBeforeSeparator = longest;
            QRect r;
            if (vertical) {
                r = item.separator
                    ? QRect(across, along, lineSize, item.sizeVert)
                    : QRect(QPoint(across + (lineSize - item.size.width()) / 2, along), item.size);
            } else {
                r = item.separator
                    ? QRect(along, across, item.sizeHorz, lineSize)
                    : QRect(QPoint(along, across + (lineSize - item.size.height()) / 2), item.size);
            }
            result.bounds[i] = r;
            along += length;
            longest = std::max(longest, along);
            any = true;
        }
    }
    // With no shown item, the length is as if a single 8-pixel item stood there.
    if (!any)
        longest = alongStart + 8;
    const int alongExtent = longest + (floating ? 4 : 0);
    // A floating toolbar pads 4 at both ends along, and 2 before and 1 after across. One line of
    // items 100 long at line size 22 gives 108 by 25 when horizontal.
    const int acrossExtent = across + lineSize + (floating ? 1 : 0);
    result.clientSize = vertical ? QSize(acrossExtent, alongExtent) : QSize(alongExtent, acrossExtent);
    return result;
}

QList<QSize> PossibleFloatingSizes(const QList<TToolbarItem>& items)
{
    TToolbarLayoutInput input;
    input.items = items;
    const QSize natural = ArrangeToolbar(input).clientSize;
    QList<QSize> sizes { natural };
    // Widths fall from one below the natural width down to 8; the natural size is always entry 0.
    int i = natural.width() - 1;
    while (i >= 8) {
        input.wrapWidth = i;
        const QSize s = ArrangeToolbar(input).clientSize;
        // A result wider than asked means the items cannot get narrower, so the search ends.
        if (s.width() > i)
            break;
        if (s.width() < i) {
            // A narrower result jumps straight to that width, skipping widths that would give the
            // same layout.
            i = s.width();
            continue;
        }
        // When the height matches the previous entry, the narrower size replaces it, so each
        // height keeps its narrowest width. Entry 0 is never replaced.
        if (sizes.size() >= 2 && sizes.last().height() == s.height())
            sizes.last() = s;
        else
            sizes.append(s);
        --i;
    }
    return sizes;
}

int TToolbarSnap::extent(QSize s) const
{
    return m_edge == TResizeEdge::Top || m_edge == TResizeEdge::Bottom ? s.height() : s.width();
}

void TToolbarSnap::begin(TResizeEdge edge, const QList<QSize>& sizes, QSize current, int ncLeft)
{
    m_edge = edge;
    m_sizes = sizes;
    // The first size passed in, taken before sorting, counts as the single-line one; choosing it
    // later gives wrap width 0.
    m_singleLine = sizes.isEmpty() ? QSize() : sizes.first();
    m_current = current;
    m_ncLeft = ncLeft;
    m_changed = false;
    m_lastDirection = 0;
    m_wrapWidth = 0;
    // Sizes are sorted largest first by the extent the dragged edge changes: height for Top and
    // Bottom, width otherwise.
    std::stable_sort(
        m_sizes.begin(), m_sizes.end(), [this](QSize a, QSize b) { return extent(a) > extent(b); });
    // The dead zone is 12, cut to one below the gap to each neighbour of the current size: extents
    // 300, 150 and 140 at 150 give min(12, 149, 9) = 9. If the current size is not in the list, it
    // stays 12.
    m_snap = 12;
    const int at = int(std::find(m_sizes.cbegin(), m_sizes.cend(), current) - m_sizes.cbegin());
    if (at < m_sizes.size()) {
        if (at > 0)
            m_snap = std::min(m_snap, std::abs(extent(m_sizes[at - 1]) - extent(current)) - 1);
        if (at + 1 < m_sizes.size())
            m_snap = std::min(m_snap, std::abs(extent(m_sizes[at + 1]) - extent(current)) - 1);
    }
    m_snap = std::max(m_snap, 0);
}

QSize TToolbarSnap::track(int wanted)
{
    if (m_sizes.isEmpty())
        return m_current;
    const int current = extent(m_current);
    const int direction = wanted > current ? 1 : (wanted < current ? -1 : 0);
    const bool reversed = direction != 0 && m_lastDirection != 0 && direction != m_lastDirection;
    if (direction != 0)
        m_lastDirection = direction;
    // Before the first change, or right after the drag turns back, moves within the dead zone keep
    // the current size.
    if ((!m_changed || reversed) && std::abs(wanted - current) <= m_snap)
        wanted = current;
    const bool growing = wanted > current;
    QSize choice = m_current;
    // Because the sizes are sorted largest first, growing picks the smallest extent above wanted
    // (or the largest size if none is above). Shrinking or standing still picks the largest extent
    // at or below wanted (or the smallest size if none is). With extents 300, 150 and 100 at 150,
    // wanted 170 gives 300 and wanted 120 gives 100.
    if (growing) {
        for (int i = 0; i < m_sizes.size(); ++i) {
            if (i == 0 || extent(m_sizes[i]) > wanted)
                choice = m_sizes[i];
        }
    } else {
        for (int i = m_sizes.size() - 1; i >= 0; --i) {
            if (i == m_sizes.size() - 1 || extent(m_sizes[i]) <= wanted)
                choice = m_sizes[i];
        }
    }
    if (choice != m_current) {
        m_changed = true;
        m_current = choice;
    }
    // Otherwise the wrap width is the chosen width less ncLeft on both sides: width 120 with
    // ncLeft 3 gives 114.
    m_wrapWidth = choice == m_singleLine ? 0 : choice.width() - 2 * m_ncLeft;
    return choice;
}
