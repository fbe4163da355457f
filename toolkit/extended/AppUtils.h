#pragma once

#include <array>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The window-placement values of the form storage and the rules that read them back.
// Pure functions; the form storage (Placemnt) applies them to a window.
namespace AppUtils {

// What the placement covers.
enum TPlacementOption : unsigned {
    fpState = 1,
    fpPosition = 2,
    fpActiveControl = 4,
};
using TPlacementOptions = unsigned;

// The window's placement record: flags (2 = restore to maximised), show command (1 normal,
// 2 minimised, 3 maximised, 0 hidden), minimised and maximised positions, and the normal
// rectangle (frame origin and client size, which round-trips exactly with move() + resize()).
struct TWindowPlacement {
    int flags = 0;
    int showCmd = 1;
    QPoint minPos { -1, -1 };
    QPoint maxPos { -1, -1 };
    QRect normal;
};

enum class TFormBorderStyle {
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin,
};

// The border width the maximised position is moved out by: 0 for none, 1 (SM_CXBORDER) for a
// single or tool border, 4 (SM_CXFRAME) for a sizeable one, 3 (SM_CXDLGFRAME) for a dialog.
int MaxPosMetric(TFormBorderStyle style);

// "%d,%d,%d,%d".
QString FormatPosition(int a, int b, int c, int d);
// Words 1 to 4 of text (delimiters space and ","), each the default when it is not a number.
std::array<int, 4> ParsePosition(const QString& text, const std::array<int, 4>& defaults);
// "(%dx%d)" of a screen size, the suffix of the resolution-bound value names.
QString ResolutionSuffix(const QSize& screen);

enum class TRestoredState {
    Keep,
    Normal,
    Minimized,
    Maximized,
};
// 1, 5, 9: normal; 2, 6, 7: minimised; 3: maximised; anything else keeps the default.
TRestoredState StateOfShowCmd(int showCmd);

// A frame rectangle that meets none of the available screen areas is moved into the nearest one
// (top-left kept inside; as much of the window as fits). One that meets some area is unchanged.
QRect BringOntoScreen(const QRect& frame, const QList<QRect>& available);

// A stored normal rectangle (left, top, right, bottom: any values a text may hold, taken in 64 bits)
// made fit for the screens. Its size is limited to the available area of the screen it goes on
// (the one holding its top-left corner, else the one it meets most, else the nearest), so a
// rectangle saved on a larger monitor, or a corrupt one, opens no larger than that screen; a side
// that had to shrink starts at the area's edge. One that meets no screen is then moved onto the
// nearest (BringOntoScreen). Empty when right <= left: there is nothing to apply. Without screens
// the values are only kept within what a window can take.
QRect FitPlacement(qint64 left, qint64 top, qint64 right, qint64 bottom, const QList<QRect>& available);

} // namespace AppUtils
