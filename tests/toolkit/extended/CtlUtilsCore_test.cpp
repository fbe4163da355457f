/*
 * Checks the widget-free CtlUtils helpers: MulDiv's rounding, cutting an extent into gradient
 * colour bands, splitting a command line into quoted words, and the message of the
 * resource-not-found exception. Gradient colours are compared with refComponent, which
 * interpolates each channel separately so that the expected values do not reuse the code under
 * test.
 */
#include "toolkit/extended/CtlUtilsCore.h"

#include <gtest/gtest.h>

using namespace CtlUtils;

namespace {

TEST(CtlUtilsCore, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    };
    // Each case computes a * b / c with halves rounded away from zero. A divisor of 0 returns -1,
    // and 2000000000 * 2 still divides correctly, so the product is not held in 32 bits.
    const Case cases[] = {
        { 10, 1, 4, 3 }, // 2.5 -> 3
        { -10, 1, 4, -3 }, // -2.5 -> -3
        { 10, 1, -4, -3 },
        { 9, 1, 4, 2 }, // 2.25 -> 2
        { 11, 1, 4, 3 }, // 2.75 -> 3
        { 0, 5, 7, 0 },
        { 1, 1, 0, -1 },
        { 2000000000, 2, 4, 1000000000 }, // no 32-bit overflow
        { -192, 31, 31, -192 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// The reference band colour for component values, computed independently.
int refComponent(int first, int last, int i, int count)
{
    // The divisor count - 1 makes band 0 equal first and band count - 1 equal last. For example,
    // 10 to 250 over 32 bands gives band 31 = 10 + 240 * 31 / 31 = 250.
    const double exact = double(last - first) * i / (count - 1);
    // Halves round away from zero on both sides, matching MulDiv, so falling channels such as 200
    // to 0 round symmetrically.
    const int rounded = exact >= 0 ? int(exact + 0.5) : -int(-exact + 0.5);
    return first + rounded;
}

TEST(CtlUtilsCore, GradientHundredPixelsThirtyTwoColours)
{
    const TColor start = RGB(10, 200, 255);
    const TColor end = RGB(250, 0, 1);
    // 100 pixels over 32 colours gives bands 100 / 32 = 3 pixels wide. The 32 bands cover 96
    // pixels, and a 33rd band takes the remaining 4 pixels.
    const auto bands = GradientBands(100, start, end, 0, 32);
    ASSERT_EQ(bands.size(), 33u);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(bands[i].offset, i * 3);
        EXPECT_EQ(bands[i].size, 3);
        EXPECT_EQ(bands[i].color,
            RGB(refComponent(10, 250, i, 32), refComponent(200, 0, i, 32), refComponent(255, 1, i, 32)))
            << i;
    }
    EXPECT_EQ(bands[31].color, end);
    EXPECT_EQ(bands[32].offset, 96);
    EXPECT_EQ(bands[32].size, 4);
    EXPECT_EQ(bands[32].color, end);
}

TEST(CtlUtilsCore, GradientRulesTable)
{
    // Directions 1 and 3 swap the colours; the remainder keeps the last band's colour.
    auto swapped = GradientBands(10, clBlack, clWhite, 1, 3);
    // 10 pixels over 3 colours gives 3-pixel bands and one leftover pixel. That extra band, at
    // offset 9, repeats the last colour, which is black once the colours are swapped.
    ASSERT_EQ(swapped.size(), 4u);
    EXPECT_EQ(swapped[0].color, clWhite);
    EXPECT_EQ(swapped[2].color, clBlack);
    EXPECT_EQ(swapped[3].color, clBlack);
    EXPECT_EQ(swapped[3].size, 1);

    // Fewer pixels than colours: one band per pixel.
    auto small = GradientBands(5, clBlack, clWhite, 2, 256);
    // With 256 colours the count drops to the 5 pixels. Band i then gets 255 * i / 4 per channel.
    ASSERT_EQ(small.size(), 5u);
    EXPECT_EQ(small[0].color, clBlack);
    EXPECT_EQ(small[4].color, clWhite);
    EXPECT_EQ(small[2].color, RGB(128, 128, 128)); // 255 * 2 / 4 = 127.5 -> 128

    // A colour count below 2 fills with the start colour; an empty extent draws nothing.
    auto one = GradientBands(50, clRed, clBlue, 0, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (GradientBand { 0, 50, clRed }));
    EXPECT_TRUE(GradientBands(0, clRed, clBlue, 0, 32).empty());

    // A one-pixel extent still counts two bands (max(2, ...)), of size 0, then the remainder.
    auto tiny = GradientBands(1, clBlack, clWhite, 0, 32);
    // The count becomes 2 and the band size 1 / 2 = 0. Two empty bands are followed by a 1-pixel
    // remainder at offset 0 in the end colour.
    ASSERT_EQ(tiny.size(), 3u);
    EXPECT_EQ(tiny[2], (GradientBand { 0, 1, clWhite }));
}

// program is the first word with its quotes removed. params is the remaining words joined by
// single spaces.
struct CmdCase {
    const char* text;
    int count;
    const char* program;
    const char* params;
};

TEST(CtlUtilsCore, CommandLineTable)
{
    // In params, a word that holds a space keeps its quotes, and an unterminated quote is closed.
    // Quotes inside a word only group text: pre"fix mid"post is one word, prefix midpost. Tabs
    // separate words like spaces.
    const CmdCase cases[] = {
        { "prog.exe \"a b\" c", 3, "prog.exe", "\"a b\" c" },
        { "  prog   x\ty  ", 3, "prog", "x y" },
        { "\"/opt/my prog/run\" -v", 2, "/opt/my prog/run", "-v" },
        { "prog \"\" after", 2, "prog", "after" }, // "" pairs are skipped before a word
        { "", 0, "", "" },
        { "   ", 0, "", "" },
        { "pre\"fix mid\"post x", 2, "prefix midpost", "x" },
        { "prog \"unterminated word", 2, "prog", "\"unterminated word\"" },
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CmdLineWordCount(text), c.count) << c.text;
        QString program, params;
        SplitCommandLine(text, program, params);
        EXPECT_EQ(program, QString::fromUtf8(c.program)) << c.text;
        EXPECT_EQ(params, QString::fromUtf8(c.params)) << c.text;
    }
    // Word indexes start at 0. An index past the last word, or a negative one, gives an empty
    // string.
    EXPECT_EQ(CmdLineWord(QStringLiteral("a \"b c\" d"), 1), QStringLiteral("b c"));
    EXPECT_EQ(CmdLineWord(QStringLiteral("a \"b c\" d"), 3), QString());
    EXPECT_EQ(CmdLineWord(QStringLiteral("a"), -1), QString());
}

TEST(CtlUtilsCore, CommandLineWordIsCutAt255)
{
    const QString longWord(400, u'x');
    qsizetype pos = 0;
    const QString text = longWord + QStringLiteral(" next");
    // Only the first 255 characters come back, but pos moves past the whole 400-character word,
    // because the next call returns "next".
    EXPECT_EQ(GetCmdLineWord(text, pos), QString(255, u'x'));
    EXPECT_EQ(GetCmdLineWord(text, pos), QStringLiteral("next"));
    EXPECT_EQ(GetCmdLineWord(text, pos), QString());
    // Past the last word the call returns an empty string and leaves pos at the end of the text.
    EXPECT_EQ(pos, text.size());
}

TEST(CtlUtilsCore, ResourceNotFoundText)
{
    // ResourceNotFound must throw; returning normally reaches FAIL.
    try {
        ResourceNotFound(QStringLiteral("EX_HANDCUR"));
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Resource EX_HANDCUR not found"));
    }
}

} // namespace
