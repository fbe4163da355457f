/*
 * Splits command lines into words, rounds scaled integer products, raises the resource error, and
 * divides a gradient into plain-colour bands. GetCmdLineWord is the one tokenizer. The word count,
 * the indexed word and the program/parameter split each start at position 0 and call it repeatedly
 * until it returns an empty word. GradientBands relies on MulDiv for the colour steps between
 * bands.
 */
#include "toolkit/extended/CtlUtilsCore.h"

#include <algorithm>
#include <cstdlib>

namespace CtlUtils {

void ResourceNotFound(const QString& name)
{
    throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name));
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits, where any two ints fit, and rounded on its absolute value:
    // MulDiv(7, 1, 2) gives (7 + 1) / 2 = 4, and MulDiv(-7, 1, 2) gives -4.
    const qint64 n = qint64(a) * qint64(b);
    const bool negative = (n < 0) != (c < 0);
    const qint64 an = n < 0 ? -n : n;
    const qint64 ac = c < 0 ? -qint64(c) : qint64(c);
    const qint64 q = (an + ac / 2) / ac;
    return int(negative ? -q : q);
}

QString GetCmdLineWord(const QString& text, qsizetype& pos, qsizetype maxChars)
{
    const qsizetype len = text.size();
    // A negative position starts from the beginning of the text.
    if (pos < 0)
        pos = 0;
    for (;;) {
        // Controls and spaces (codes 1 to 32) and empty quote pairs are skipped before the word. A
        // code 0 stops the skip and cannot start a word, so it yields an empty word.
        if (pos < len && text[pos].unicode() >= 1 && text[pos].unicode() <= 32) {
            ++pos;
        } else if (pos + 1 < len && text[pos] == u'"' && text[pos + 1] == u'"') {
            pos += 2;
        } else {
            break;
        }
    }
    QString word;
    while (pos < len && text[pos].unicode() > 32) {
        // Inside quotes, spaces are kept, and an unclosed quote runs to the end of the text: a"b
        // c"d gives ab cd.
        if (text[pos] == u'"') {
            ++pos;
            while (pos < len && text[pos] != u'"') {
                // Characters beyond maxChars are passed over but dropped, so pos still ends after
                // the whole word.
                if (word.size() < maxChars)
                    word += text[pos];
                ++pos;
            }
            if (pos < len)
                ++pos; // the closing quote
        } else {
            if (word.size() < maxChars)
                word += text[pos];
            ++pos;
        }
    }
    return word;
}

int CmdLineWordCount(const QString& text)
{
    qsizetype pos = 0;
    int count = 0;
    // Counting stops at the first empty word, even if more text follows it.
    while (!GetCmdLineWord(text, pos).isEmpty())
        ++count;
    return count;
}

QString CmdLineWord(const QString& text, int index)
{
    if (index < 0)
        return QString();
    qsizetype pos = 0;
    for (int i = 0;; ++i) {
        QString word = GetCmdLineWord(text, pos);
        // An empty word before reaching index means the index is past the count.
        if (word.isEmpty() || i == index)
            return word;
    }
}

void SplitCommandLine(const QString& text, QString& program, QString& params)
{
    qsizetype pos = 0;
    program = GetCmdLineWord(text, pos);
    params.clear();
    if (program.isEmpty())
        return;
    for (;;) {
        const QString word = GetCmdLineWord(text, pos);
        if (word.isEmpty())
            break;
        if (!params.isEmpty())
            params += QLatin1Char(' ');
        // Only a space causes the quotes to be added back.
        if (word.contains(QLatin1Char(' ')))
            params += QLatin1Char('"') + word + QLatin1Char('"');
        else
            params += word;
    }
}

} // namespace CtlUtils

namespace CtlUtils {

std::vector<GradientBand> GradientBands(
    int extent, TColor startColor, TColor endColor, int direction, int colors)
{
    std::vector<GradientBand> bands;
    if (extent < 1)
        return bands;
    // The single band's colour drops the top byte of the start colour.
    if (colors < 2) {
        bands.push_back({ 0, extent, startColor & 0xFFFFFF });
        return bands;
    }
    TColor first = startColor;
    TColor last = endColor;
    // Directions 1 and 3 run from the end colour to the start colour.
    if (direction == 1 || direction == 3)
        std::swap(first, last);
    // At least two bands and no more bands than pixels, so count - 1 is never 0 and every band is
    // at least one pixel wide.
    const int count = std::max(2, std::min(colors, extent));
    const int size = extent / count;
    auto component = [](TColor c, int shift) { return int((c >> shift) & 0xFF); };
    bands.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        int rgb[3];
        for (int k = 0; k < 3; ++k) {
            const int a = component(first, 8 * k);
            const int b = component(last, 8 * k);
            // Each channel moves in rounded, even steps from first (band 0) to last (band count -
            // 1): 0 to 255 over 4 bands gives 0, 85, 170, 255.
            rgb[k] = a + MulDiv(b - a, i, count - 1);
        }
        bands.push_back({ i * size, size, RGB(rgb[0], rgb[1], rgb[2]) });
    }
    // The remainder of the integer division becomes one extra band at the far end, which is why
    // count + 1 was reserved: extent 10 with 4 colours gives four 2-pixel bands and one more
    // 2-pixel band.
    const int rest = extent - count * size;
    if (rest > 0)
        bands.push_back({ count * size, rest, bands.back().color });
    return bands;
}

} // namespace CtlUtils
