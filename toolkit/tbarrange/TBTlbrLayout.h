#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include "toolkit/tbarrange/TBDockArrange.h"

// The toolbar's layout as pure functions: lines and groups of controls, wrapping of a floating
// toolbar, its possible floating sizes and the snapping of a floating resize to them. The toolbar
// widget describes its controls, runs these and applies the result.

// One child control of a toolbar, in insertion order.
struct TToolbarItem {
    QSize size; // the control's size (ignored for a separator)
    bool separator = false;
    bool blank = false; // a separator that draws nothing
    int sizeHorz = 6; // a separator's length on a horizontal dock and floating
    int sizeVert = 6; // a separator's length on a vertical dock
    bool shown = true; // laid out at all
};

// A floating line break that fell on a separator.
struct TWrapBreak {
    int position = 0; // across position of the new line
    bool blank = false;
    friend bool operator==(const TWrapBreak&, const TWrapBreak&) = default;
};

struct TToolbarLayoutInput {
    QList<TToolbarItem> items;
    TDockType dockType = TDockType::dtNotDocked; // dtNotDocked = floating
    int wrapWidth = 0; // floating only; 0 = no wrapping
    int lineSize = -1; // size across a line; -1 = ToolbarMaxControlSize
};

struct TToolbarLayoutResult {
    QSize clientSize;
    QList<QRect> bounds; // by item index; a null rect for items not laid out
    QList<TWrapBreak> wrapBreaks;
};

// Size across a line on a dock of that type: the largest height (width on a vertical dock) of the
// shown controls other than separators, at least 8.
int ToolbarMaxControlSize(const QList<TToolbarItem>& items, TDockType dockType);

// Lays out the items. Cost: O(items).
TToolbarLayoutResult ArrangeToolbar(const TToolbarLayoutInput& input);

// The client sizes a floating toolbar can take: the single line first, then one per width at which
// the wrapping changes, narrowest last. Cost: O(width x items) layouts at most, usually far fewer.
QList<QSize> PossibleFloatingSizes(const QList<TToolbarItem>& items);

// Which edge of a floating window is being dragged.
enum class TResizeEdge {
    Left,
    Right,
    Top,
    Bottom,
};

// Snapping a floating resize to the possible sizes.
class TToolbarSnap final {
public:
    // sizes: the possible floating sizes with the non-client size already added, the single line
    // first; current: the window's size when the resize starts; ncLeft: the non-client width on the
    // left (subtracted twice to get a wrap width).
    void begin(TResizeEdge edge, const QList<QSize>& sizes, QSize current, int ncLeft);
    // The cursor asks for wanted (width for left/right, height for top/bottom, measured from the
    // fixed edge): returns the window size to take.
    QSize track(int wanted);
    // The wrap width of the chosen size (0 for the single line).
    int wrapWidth() const { return m_wrapWidth; }
    int snapDistance() const { return m_snap; }
    const QList<QSize>& sortedSizes() const { return m_sizes; }

private:
    int extent(QSize s) const;

    TResizeEdge m_edge = TResizeEdge::Right;
    QList<QSize> m_sizes; // largest first
    QSize m_singleLine;
    QSize m_current;
    int m_ncLeft = 0;
    int m_snap = 12;
    int m_wrapWidth = 0;
    bool m_changed = false;
    int m_lastDirection = 0; // +1 growing, -1 shrinking, 0 none yet
};
