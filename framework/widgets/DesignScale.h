#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// The windows' pixel sizes (column, panel and label widths, window sizes, control places) were
// made for an 8-point font at 96 dots per inch, whose 52 letters average 5.6 pixels wide and whose
// digits are 6 pixels wide. On a desktop whose font is larger, or whose screen has more dots per
// inch, the texts grow and those sizes must grow with them, or the texts are cut. These scale a
// design size to the font in use.
namespace DesignScale {

// The average width of the letters A-Z and a-z, and of the digits, in the design font, in pixels.
inline constexpr double kDesignLetterWidth = 5.6;
inline constexpr double kDesignDigitWidth = 6.0;

// How much larger than the design font `font` is on the screen in use: the larger of the average
// width of its letters over kDesignLetterWidth and of its digits over kDesignDigitWidth (texts of
// counts and times grow with the digits), and never below 1 (a smaller font keeps the design's
// sizes).
double factor(const QFont& font);
// The same for the application's font.
double factor();
// A design size scaled by factor() and rounded; 0 and negative values (special widths) as they are.
int scaled(int designPixels, double by);
int scaled(int designPixels);
QSize scaled(QSize designSize);
QRect scaled(const QRect& designRect);
// A scaled size back in design pixels (for what is stored in design pixels), rounded.
int unscaled(int pixels, double by);

} // namespace DesignScale
