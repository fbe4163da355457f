/*
 * Checks the position and placement helpers and the property text codec against small tables. It
 * covers formatting and parsing four-integer position strings, mapping show-command numbers to
 * restored states, and mapping border styles to a metric. It also covers moving a rectangle onto a
 * list of screen rectangles and fitting stored edges given as 64-bit values, plus float, enum, set
 * and integer text conversion. Each table runs in a loop that streams or traces its input, so a
 * failure names the case that broke.
 */
#include "toolkit/extended/AppUtils.h"
#include "toolkit/extended/ExPropsCodec.h"

#include <limits>

#include <gtest/gtest.h>

using namespace AppUtils;
using namespace ExPropsCodec;

namespace {

TEST(AppUtils, PositionTexts)
{
    // Negative values are written with their sign, and the separator is a bare comma with no
    // spaces.
    EXPECT_EQ(FormatPosition(-1, -1, -4, -4), QStringLiteral("-1,-1,-4,-4"));
    // Each of the four slots falls back to its own default when its word is missing or not a
    // number. For example, "1,x,3" keeps 1 and 3, takes 20 for the second word and 40 for the
    // absent fourth.
    const std::array<int, 4> defaults { 10, 20, 30, 40 };
    const struct {
        const char* text;
        std::array<int, 4> expected;
    } cases[] = {
        { "1,2,3,4", { 1, 2, 3, 4 } },
        { " 1 , 2  3,4", { 1, 2, 3, 4 } },
        { "1,x,3", { 1, 20, 3, 40 } }, // not a number or missing: the default of that word
        { "", { 10, 20, 30, 40 } },
        { "-5,-6,-7,-8,9", { -5, -6, -7, -8 } },
    };
    // Commas and whitespace both separate words, a run of separators counts as one, and words past
    // the fourth are dropped.
    for (const auto& c : cases)
        EXPECT_EQ(ParsePosition(QString::fromUtf8(c.text), defaults), c.expected) << c.text;
    // The suffix is the size in brackets, written as width "x" height.
    EXPECT_EQ(ResolutionSuffix(QSize(1280, 1024)), QStringLiteral("(1280x1024)"));
}

TEST(AppUtils, ShowCommandsAndMetrics)
{
    // The table fixes the full mapping: 1, 5 and 9 give Normal; 2, 6 and 7 give Minimized; 3 gives
    // Maximized. Every other value, including -1, gives Keep.
    const struct {
        int showCmd;
        TRestoredState state;
    } cases[] = {
        { 1, TRestoredState::Normal },
        { 5, TRestoredState::Normal },
        { 9, TRestoredState::Normal },
        { 2, TRestoredState::Minimized },
        { 6, TRestoredState::Minimized },
        { 7, TRestoredState::Minimized },
        { 3, TRestoredState::Maximized },
        { 0, TRestoredState::Keep },
        { 4, TRestoredState::Keep },
        { 8, TRestoredState::Keep },
        { -1, TRestoredState::Keep },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StateOfShowCmd(c.showCmd), c.state) << c.showCmd;
    // The tool-window styles map like their ordinary counterparts: bsToolWindow like bsSingle, and
    // bsSizeToolWin like bsSizeable.
    EXPECT_EQ(MaxPosMetric(TFormBorderStyle::bsNone), 0);
    EXPECT_EQ(MaxPosMetric(TFormBorderStyle::bsSingle), 1);
    EXPECT_EQ(MaxPosMetric(TFormBorderStyle::bsToolWindow), 1);
    EXPECT_EQ(MaxPosMetric(TFormBorderStyle::bsSizeable), 4);
    EXPECT_EQ(MaxPosMetric(TFormBorderStyle::bsSizeToolWin), 4);
    EXPECT_EQ(MaxPosMetric(TFormBorderStyle::bsDialog), 3);
}

TEST(AppUtils, BringOntoScreen)
{
    // The two screens sit side by side, and the second one ends at x 1824. A 300-wide rectangle
    // pushed right therefore lands at 1824 - 300 = 1524.
    const QList<QRect> screens { QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768) };
    // Meeting a screen: unchanged, even partly off it.
    EXPECT_EQ(BringOntoScreen(QRect(700, 500, 300, 200), screens), QRect(700, 500, 300, 200));
    // Far right: onto the second screen, as far right as it fits.
    EXPECT_EQ(BringOntoScreen(QRect(5000, 100, 300, 200), screens), QRect(1524, 100, 300, 200));
    // Above and left: onto the first screen's corner.
    EXPECT_EQ(BringOntoScreen(QRect(-2000, -900, 300, 200), screens), QRect(0, 0, 300, 200));
    // Larger than the screen: the top-left corner stays visible.
    EXPECT_EQ(BringOntoScreen(QRect(-3000, 50, 2000, 200), screens).topLeft(), QPoint(0, 50));
    // With no screens there is nothing to move onto, so the rectangle comes back unchanged.
    EXPECT_EQ(BringOntoScreen(QRect(5, 5, 1, 1), {}), QRect(5, 5, 1, 1));
}

// Regression: a stored rectangle larger than every screen was applied as it stood (30000 x 30000
// cost gigabytes to paint), and extreme values overflowed int.
TEST(AppUtils, FitPlacement)
{
    // The edges are qint64 so the cases can pass int extremes, whose widths (kMax - kMin) would
    // overflow int.
    const QList<QRect> screens { QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768) };
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // Right and bottom are exclusive edges, so (10, 20, 310, 220) is a 300 x 200 rectangle. An
    // oversize rectangle takes the size of the chosen screen: "wider only" keeps its height of 200
    // but becomes 800 wide at x 0.
    const struct {
        const char* name;
        qint64 left, top, right, bottom;
        QRect expected;
    } cases[] = {
        { "fits: unchanged", 10, 20, 310, 220, QRect(10, 20, 300, 200) },
        { "partly off a screen: unchanged", 700, 500, 1000, 700, QRect(700, 500, 300, 200) },
        { "larger than its screen: the size of the screen of its corner", 0, 0, 30000, 30000,
            QRect(0, 0, 800, 600) },
        { "wider only: its width", 100, 100, 5100, 300, QRect(0, 100, 800, 200) },
        { "mostly on the second screen: that screen's size", 900, 10, 3000, 2000, QRect(800, 0, 1024, 768) },
        { "off every screen and too large", 50000, 50000, 90000, 90000, QRect(800, 0, 1024, 768) },
        { "extreme values: the screen it covers most", kMin, kMin, kMax, kMax, QRect(800, 0, 1024, 768) },
        { "extreme right only", 5, 5, kMax, 100, QRect(0, 5, 800, 95) },
        { "far off, small", kMin, 100, kMin + 300, 300, QRect(0, 100, 300, 200) },
        { "empty", 10, 10, 10, 50, QRect() },
        { "inverted", 10, 10, 5, 50, QRect() },
        { "no height: one pixel", 10, 10, 110, 10, QRect(10, 10, 100, 1) },
    };
    // SCOPED_TRACE attaches the case name to every failure inside the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitPlacement(c.left, c.top, c.right, c.bottom, screens), c.expected);
    }
    // Without screens only the sizes a window can take are kept.
    const QRect none = FitPlacement(kMin, kMin, kMax, kMax, {});
    // Only these bounds are asserted for the no-screen result: a positive width no larger than
    // 2^24 - 1, and a left edge no lower than -2^24.
    EXPECT_GT(none.width(), 0);
    EXPECT_LE(none.width(), (1 << 24) - 1);
    EXPECT_GE(none.left(), -(1 << 24));
}

// FloatToText prints up to the given number of significant digits and drops trailing zeros. It
// switches to E notation when the integer part has more digits than the precision, or when the
// value is smaller than 0.00001. The exponent has no plus sign and no leading zeros.
TEST(ExPropsCodec, FloatTextsTable)
{
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        { 0.0, 15, "0" },
        { 1.5, 15, "1.5" },
        { -2.25, 7, "-2.25" },
        { 0.1, 15, "0.1" },
        { 0.1f, 7, "0.1" }, // single: 7 digits hide the binary tail
        { 1.0 / 3.0, 7, "0.3333333" },
        { 1.0 / 3.0, 15, "0.333333333333333" },
        { 123456789.0, 7, "1.234568E8" }, // more integer digits than the precision: scientific
        { 1234567.0, 7, "1234567" },
        { 1e20, 15, "1E20" },
        { 0.00001, 15, "0.00001" }, // fixed down to 0.00001
        { 0.000001, 15, "1E-6" },
        { 2.5e-7, 15, "2.5E-7" },
        { 100.0, 15, "100" },
    };
    // Every printed text must parse back; only the presence of a value is checked, not equality
    // with the input.
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToText(c.value, c.digits), QString::fromUtf8(c.text)) << c.value;
        const auto back = TextToFloat(QString::fromUtf8(c.text));
        ASSERT_TRUE(back.has_value()) << c.text;
    }
    // A comma is not accepted as the decimal mark. Surrounding spaces and an upper-case exponent
    // are accepted.
    EXPECT_FALSE(TextToFloat(QStringLiteral("1,5")).has_value());
    EXPECT_DOUBLE_EQ(*TextToFloat(QStringLiteral(" 2.5E3 ")), 2500.0);
}

TEST(ExPropsCodec, EnumsAndSetsTable)
{
    // A name's index in this list is its enum value, and also its bit number in a set.
    const QStringList names { QStringLiteral("alLeft"), QStringLiteral("alTop"), QStringLiteral("alRight") };
    // The match ignores case: "ALTOP" finds alTop at index 1.
    EXPECT_EQ(TextToEnum(QStringLiteral("ALTOP"), names), 1);
    EXPECT_EQ(TextToEnum(QStringLiteral("true"), BooleanNames()), 1);
    EXPECT_EQ(TextToEnum(QStringLiteral("False"), BooleanNames()), 0);
    EXPECT_FALSE(TextToEnum(QStringLiteral("1"), BooleanNames()).has_value()); // "1" is no boolean name
    EXPECT_FALSE(TextToEnum(QString(), names).has_value());

    // Bit i of members stands for names[i], so 5 (bits 0 and 2) is alLeft and alRight. The text
    // lists names in index order, inside brackets, comma-separated without spaces.
    const struct {
        quint32 members;
        const char* text;
    } sets[] = {
        { 0, "[]" },
        { 1, "[alLeft]" },
        { 5, "[alLeft,alRight]" },
        { 7, "[alLeft,alTop,alRight]" },
    };
    for (const auto& c : sets) {
        EXPECT_EQ(SetToText(c.members, names), QString::fromUtf8(c.text));
        EXPECT_EQ(TextToSet(QString::fromUtf8(c.text), names), c.members);
    }
    // Parsing accepts any case, spaces around commas and a space used as a separator, and it skips
    // words that are not in the list.
    EXPECT_EQ(TextToSet(QStringLiteral("[ alright , bogus alLeft ]"), names), 5u); // unknown words skipped
    // The brackets are optional: a bare "alTop" gives bit 1, which is 2.
    EXPECT_EQ(TextToSet(QStringLiteral("alTop"), names), 2u);

    // TextToInteger trims spaces, accepts a sign, covers the full qint64 range and returns 0 for
    // text that is not a number.
    EXPECT_EQ(TextToInteger(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(TextToInteger(QStringLiteral("-7")), -7);
    EXPECT_EQ(TextToInteger(QStringLiteral("x")), 0);
    EXPECT_EQ(TextToInteger(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
}

} // namespace
