/*
 * Scales pixel sizes laid out for the design font to the font in use. factor measures a font's
 * letter and digit widths once and caches the ratio by font key. The scaled overloads multiply by
 * it and round; unscaled divides back.
 */
#include "framework/widgets/DesignScale.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>

namespace DesignScale {

double factor(const QFont& font)
{
    // Measured once per font: the same font is asked for by every window and column.
    static QHash<QString, double> known;
    // The key covers family, size and style, so equal fonts from different widgets share one cache
    // entry.
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    static const QString digits = QStringLiteral("0123456789");
    const QFontMetricsF metrics(font);
    const double letter = metrics.horizontalAdvance(letters) / letters.size();
    const double digit = metrics.horizontalAdvance(digits) / digits.size();
    // Example: letters averaging 7.0 px give 7.0/5.6 = 1.25, digits at 7.2 px give 1.2; the factor
    // is 1.25.
    const double result = std::max({ 1.0, letter / kDesignLetterWidth, digit / kDesignDigitWidth });
    known.insert(key, result);
    return result;
}

double factor()
{
    return factor(QApplication::font());
}

int scaled(int designPixels, double by)
{
    if (designPixels <= 0)
        return designPixels;
    // lround rounds halves away from zero: 10 at 1.25 gives 12.5, stored as 13.
    return int(std::lround(designPixels * by));
}

int scaled(int designPixels)
{
    return scaled(designPixels, factor());
}

QSize scaled(QSize designSize)
{
    // The factor is fetched once and shared by both dimensions.
    const double by = factor();
    return QSize(scaled(designSize.width(), by), scaled(designSize.height(), by));
}

QRect scaled(const QRect& designRect)
{
    const double by = factor();
    return QRect(scaled(designRect.x(), by), scaled(designRect.y(), by), scaled(designRect.width(), by),
        scaled(designRect.height(), by));
}

int unscaled(int pixels, double by)
{
    // A non-positive factor would divide by zero or flip the sign, so the value is returned as is.
    // Example: 125 at 1.25 gives 100.
    if (pixels <= 0 || by <= 0)
        return pixels;
    return int(std::lround(pixels / by));
}

} // namespace DesignScale
