#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "toolkit/extended/CtlUtilsCore.h"
#include "framework/Colors.h"

class QWidget;

// Drawing and window helpers shared by the extended controls (GUI thread only).
// Colours are TColor values; system colours resolve through the application palette.
namespace CtlUtils {

// Bitmaps are QImages. A monochrome bitmap is one of format Mono or MonoLSB.
bool IsMonochrome(const QImage& image);

// Loads a bitmap from the Qt resources (":/name" or a full ":/..." path).
// Raises EResNotFound ("Resource %s not found") when there is none.
QPixmap LoadBitmapResource(const QString& name);

// Cell index of a columns x rows grid of source (columns and rows below 1 count as 1, a negative
// index as 0). The cell is width div columns by height div rows, at column index mod columns and
// row index div columns. The caller keeps the source's transparent colour for the cell.
QImage GlyphCutter(const QImage& source, int columns, int index, int rows);

// The transparent colour actually used for a bitmap: white for a monochrome one, the bottom-left
// pixel for clDefault, else the colour as given (clNone stays clNone).
TColor TransparentColorOf(const QImage& bitmap, TColor transparent);

// Draws src of bitmap (a side below 1: the whole bitmap) into (x, y, width, height) (a side below 1:
// the bitmap's size), leaving the destination visible where the bitmap has the transparent colour
// (see TransparentColorOf). clNone draws the bitmap as it is.
void StretchBitmapRectTransparent(QPainter& painter, int x, int y, int width, int height,
    const QImage& bitmap, QRect src, TColor transparent);
// The same with the bitmap's own size and whole area.
void DrawBitmapTransparent(QPainter& painter, int x, int y, const QImage& bitmap, TColor transparent);

// The embossed "disabled" look of a bitmap: a result of the same size filled with back; every pixel
// that does not have the outline colour is painted at (1, 1) in highlight (when drawHighlight),
// then at (0, 0) in shadow. A monochrome bitmap is turned into colour first.
QImage CreateDisabledBitmapEx(
    const QImage& bitmap, TColor outline, TColor back, TColor highlight, TColor shadow, bool drawHighlight);
// Back clBtnFace, shadow clBtnShadow, highlight clBtnHighlight, highlight drawn.
QImage CreateDisabledBitmap(const QImage& bitmap, TColor outline);

// Draws an image-list image (an image with alpha) as a silhouette: its opaque pixels at
// (x + 1, y + 1) in highlight when drawHighlight, then at (x, y) in shadow.
void ImageListDrawDisabled(QPainter& painter, const QImage& image, int x, int y, TColor highlight,
    TColor shadow, bool drawHighlight);

// Fills rect with the bands of GradientBands (system colours resolved first). An empty rectangle
// draws nothing.
void GradientFillRect(
    QPainter& painter, const QRect& rect, TColor startColor, TColor endColor, int direction, int colors);

// The text as it is when it fits maxWidth; else the longest head of it followed by "..." that fits,
// or "..." alone when none does.
QString ShortenString(const QString& text, const QFontMetrics& metrics, int maxWidth);

// True when one of the program's windows is the active window.
bool IsForegroundTask();

// Keeps the mouse press that closes a popup from reaching the widget under it again (the popup's
// own button), so that the click does not reopen it.
void SuppressMouseReplay(QWidget* popup);

// Restores the normal cursor, shows "Function not yet implemented" and ends the current operation
// with the silent abort (EAbort), which the application's event handler drops.
[[noreturn]] void NotImplemented();

} // namespace CtlUtils
