#pragma once

#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "framework/Colors.h"

// The arithmetic of the speed buttons (ExCtrls.h), apart from any widget: where glyph, caption and
// drop-down mark go, which frames a button draws, and how a glyph strip is divided.

// Paint states, in the order of the sections of a glyph strip.
enum class TExButtonState {
    rbsUp,
    rbsDisabled,
    rbsDown,
    rbsExclusive,
    rbsInactive,
};
constexpr int kButtonStateCount = 5;

enum class TButtonLayout {
    blGlyphLeft,
    blGlyphRight,
    blGlyphTop,
    blGlyphBottom,
};

enum class TButtonStyle {
    bsAutoDetect,
    bsWin31,
    bsNew,
};

enum class TAlignment {
    taLeftJustify,
    taRightJustify,
    taCenter,
};

namespace ExCtrls {

// The widest glyph strip section count.
constexpr int kMaxNumGlyphs = 5;
// Room a drop-down mark takes beside the caption, and beside a glyph.
constexpr int kMarkTextRoom = 9;
constexpr int kMarkGlyphRoom = 6;
// The mark's widest row.
constexpr int kMarkWidth = 7;

// NumGlyphs after a new strip: width / height when the width is an exact multiple of the height
// (1 when that exceeds 5); otherwise the count stays as it was. A strip without height keeps it too.
int NumGlyphsForStrip(int width, int height, int current);

// The grey level of a colour: (77 R + 150 G + 29 B) >> 8.
constexpr int GrayLevel(int r, int g, int b)
{
    return (77 * r + 150 * g + 29 * b) >> 8;
}

// Room left for the caption in a client of the given size (margin or spacing -1 is not subtracted;
// negative room becomes 0).
QSize TextRoom(QSize client, QSize glyph, int margin, int spacing, TButtonLayout layout, bool mark);

struct ButtonLayout {
    QPoint glyph; // top-left of the glyph image
    QRect text; // the caption's box (without the mark's room)
    QPoint mark; // the mark's anchor: its widest row is mark.y() - 1, starting at mark.x()
    bool operator==(const ButtonLayout&) const = default;
};

// Places glyph, caption and mark in client. glyph is the glyph image's size (0 x 0 for none);
// textSize the caption's measured size, already limited to TextRoom (0 x 0 for no caption).
ButtonLayout CalcButtonLayout(const QRect& client, QSize glyph, QSize textSize, int margin, int spacing,
    TButtonLayout layout, bool mark);

// One step of a button frame: a one-pixel 3-D frame (top and left in topLeft, bottom and right in
// bottomRight) that shrinks the rectangle by one, or the old look's pressed shadow line down the
// left and along the top (topLeft only, no shrinking).
struct FrameStep {
    enum Kind { Frame3D, ShadowLine } kind = Frame3D;
    TColor topLeft = 0;
    TColor bottomRight = 0;
    bool operator==(const FrameStep&) const = default;
};

// The frames of a button by look; the content then loses one more pixel on each side.
std::vector<FrameStep> ButtonFrames(bool pressed, bool newLook, bool flat);

} // namespace ExCtrls
