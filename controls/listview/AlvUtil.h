#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// Painting helpers of the list view's owner-drawn cells.
namespace AlvUtil {

// Fills rect with a gradient of steps bands from c1 to c2 (columns when horizontal, else rows);
// band n has the colour c1 + round(n * (c2 - c1) / steps) per channel and starts at
// round(n * size / steps). A valid frame colour then frames the rectangle.
void DrawGradient(QPainter* painter, const QColor& c1, const QColor& c2, int steps, const QRect& rect,
    bool horizontal, const QColor& frame = QColor());

// A progress bar: the rect shrunk by 2, filled from the left for percent (clamped to 0..100) in
// colorFrom, the rest in colorTo, the label "N%" centred, drawn in fontFrom over the filled part
// and in fontTo over the rest, framed in grey one pixel outside the bar.
void DrawProgressBar(QPainter* painter, const QRect& rect, int percent, const QColor& colorFrom,
    const QColor& fontFrom, const QColor& colorTo, const QColor& fontTo, const QFont& font);

// The percentage of a progress cell ("{|" and a whole number); false when the rest is not one.
bool ProgressValue(const QString& cellText, int* percent);

// The shell icon of a file or folder (the real one's when it exists, else by its name's kind);
// a number (a system image index) has no icon here and gives a null image.
QImage ShellIcon(const QString& path, bool large);

} // namespace AlvUtil
