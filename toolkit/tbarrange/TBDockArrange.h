#pragma once

#include <QList>
#include <QRect>

// The dock's arrangement of its bars as a pure function: the dock widget describes its bars,
// calls ArrangeDockBars and applies the result (new rows and positions, bar bounds, thickness).

enum class TDockType {
    dtNotDocked,
    dtHorizontal, // a top or bottom dock: rows run left to right, stacked downwards
    dtVertical, // a left or right dock: rows run top to bottom, stacked rightwards
};

// One bar of the dock's BarList (bars docked here or remembering it as their last dock).
struct TDockBarInfo {
    int dockRow = 0;
    int dockPos = -1; // pixels from the start of the row; -1 = not placed yet
    bool fullSize = false; // takes its row alone and spans the whole dock
    bool counts = false; // docked on this dock and visible
    int length = 0; // size along the dock (width on a horizontal dock, height on a vertical one)
    int maxControlSize = 0; // size across the row the bar asks for (GetMaxControlSize)
};

struct TDockArrangeInput {
    QList<TDockBarInfo> bars; // in BarList order
    TDockType dockType = TDockType::dtHorizontal;
    int availableLength = 0; // client length along the dock
    bool limitToOneRow = false;
    bool fixAlign = false; // an empty dock keeps a thickness of 1 instead of 0
    bool clipPositions = false; // store the packed positions back into DockPos
};

struct TDockArrangeResult {
    // Input indices in their new BarList order (by DockRow, then DockPos; stable).
    QList<int> order;
    // The bars' DockRow and DockPos after the arrangement, by input index.
    QList<int> dockRow;
    QList<int> dockPos;
    // Bounds in client coordinates for counting bars (empty for the others), by input index.
    QList<QRect> bounds;
    // Thickness of each row (0 for a row without counting bars).
    QList<int> rowThickness;
    // Client size across the dock: the sum of the row bands (thickness + 4 each), or the empty
    // thickness (0, 1 with fixAlign) when no bar counts.
    int thickness = 0;
    bool anyCounting = false;
};

// Space between a row's thickness and its band: the bar's border above and below.
constexpr int kDockRowBandExtra = 4;
// Smallest thickness of a row that holds a counting bar.
constexpr int kDockMinRowThickness = 8;

// Runs the dock arrangement. Cost: O(n log n) in the number of bars.
TDockArrangeResult ArrangeDockBars(const TDockArrangeInput& input);

// Where a point across the rows (client pixels) drops a bar: the row, and whether a new row is to
// be inserted there. Rows of thickness 0 are skipped; past the last row comes a new last row.
struct TDockRowAtPoint {
    int row = 0;
    bool insert = false;
    friend bool operator==(const TDockRowAtPoint&, const TDockRowAtPoint&) = default;
};
TDockRowAtPoint DockRowAtPoint(const QList<int>& rowThickness, int pos);
