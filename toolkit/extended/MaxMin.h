#pragma once

#include <QRect>

#include "framework/Colors.h"

// Small number and rectangle helpers shared by the extended controls.
namespace MaxMin {

constexpr int Max(int a, int b)
{
    return a > b ? a : b;
}
constexpr int Min(int a, int b)
{
    return a < b ? a : b;
}

// right - left and bottom - top of a rectangle given as exclusive edges (QRect's right() is
// inclusive, so these are width() and height()).
inline int RectWidth(const QRect& r)
{
    return r.width();
}
inline int RectHeight(const QRect& r)
{
    return r.height();
}

// The colour with the palette-relative flag set (plain colours only; system colours unchanged).
constexpr TColor PaletteColor(TColor color)
{
    return isSystemColor(color) ? color : (color | 0x02000000u);
}

} // namespace MaxMin
