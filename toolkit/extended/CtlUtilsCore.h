#pragma once

#include <QString>

#include "framework/Exceptions.h"

// The part of the control utilities that needs no GUI: command-line words, the global rounding
// rule of the drawing helpers, and the resource error. CtlUtils.h adds the drawing helpers.
namespace CtlUtils {

// A resource (bitmap, cursor) that could not be loaded.
class EResNotFound final : public Exception {
public:
    using Exception::Exception;
};

// Raises EResNotFound with "Resource %s not found".
[[noreturn]] void ResourceNotFound(const QString& name);

// a * b / c rounded to the nearest integer, halves away from zero, computed in 64 bits.
// A c of 0 gives -1, as the system's routine does.
int MulDiv(int a, int b, int c);

// The longest command-line word kept; longer words are cut.
constexpr int kMaxCmdLineWord = 255;

// Reads the command-line word that starts at or after pos and moves pos past it.
// Characters #1..#32 and "" pairs are skipped first; the word then runs to the next character at or
// below a space; a double-quoted part inside it is taken without its quotes and may hold spaces.
// At most maxChars characters of the word are kept.
QString GetCmdLineWord(const QString& text, qsizetype& pos, qsizetype maxChars = kMaxCmdLineWord);
// Number of words, counted up to the first empty one (so "" arguments vanish).
int CmdLineWordCount(const QString& text);
// Word index (0 is the program); empty beyond the count.
QString CmdLineWord(const QString& text, int index);
// The first word is the program; the others are joined with single spaces, a word holding a space
// put back in double quotes.
void SplitCommandLine(const QString& text, QString& program, QString& params);

} // namespace CtlUtils

#include <vector>

#include "framework/Colors.h"

namespace CtlUtils {

// One band of a gradient: its offset from the start of the rectangle along the gradient, its
// size, and its plain colour.
struct GradientBand {
    int offset = 0;
    int size = 0;
    TColor color = 0;
    bool operator==(const GradientBand&) const = default;
};

// The bands of a gradient over extent pixels between two plain colours (direction 0/1: top to
// bottom, 2/3: left to right; 1 and 3 swap the colours). band count = max(2, min(colors, extent)),
// band size = extent div count; band i takes first + MulDiv(last - first, i, count - 1) per
// component; the remainder at the far end is one more band in the last band's colour. A colour
// count below 2 gives one band of the start colour; an extent below 1 gives none.
std::vector<GradientBand> GradientBands(
    int extent, TColor startColor, TColor endColor, int direction, int colors);

} // namespace CtlUtils
