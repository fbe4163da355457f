/*
 * Checks how colours are packed and named, and how they convert to and from text. A plain colour
 * holds red in its low byte, green and blue above it. A system colour sets a flag bit and keeps
 * its index in the low bits. StringToColor and ColorToString are checked as inverses over every
 * name and over chosen numbers. A short test at the end covers TFontDesc defaults and equality.
 */
#include "framework/Colors.h"

#include <gtest/gtest.h>

#include "framework/FontDesc.h"

using namespace Qt::StringLiterals;

namespace {

TEST(Colors, Layout)
{
    // Red ends up lowest, so RGB(0x12, 0x34, 0x56) reads back as 0x563412.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetGValue(0x563412), 0x34);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    EXPECT_EQ(clRed, RGB(255, 0, 0));
    EXPECT_EQ(clBtnFace, 0x8000000Fu);
    EXPECT_TRUE(isSystemColor(clWindowText));
    EXPECT_FALSE(isSystemColor(clNone));
    // Only the flag bit is stripped, so clInfoBk gives its index, 24.
    EXPECT_EQ(systemColorIndex(clInfoBk), 24);
}

TEST(Colors, EveryNameRoundTrips)
{
    const char* const names[] = { "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal",
        "clGray", "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite",
        "clMoneyGreen", "clSkyBlue", "clCream", "clMedGray", "clNone", "clDefault", "clScrollBar",
        "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow", "clWindowFrame",
        "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder", "clInactiveBorder", "clAppWorkSpace",
        "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText", "clBtnText",
        "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk",
        "clHotLight", "clGradientActiveCaption", "clGradientInactiveCaption", "clMenuHighlight",
        "clMenuBar" };
    // Each name must parse to a colour that prints back under that same name, so two names sharing
    // one value would fail here.
    for (const char* name : names) {
        const auto color = StringToColor(QString::fromLatin1(name));
        ASSERT_TRUE(color) << name;
        EXPECT_EQ(ColorToString(*color), QString::fromLatin1(name));
    }
}

TEST(Colors, TextForms)
{
    struct Case {
        const char* text;
        std::optional<TColor> color;
    };
    // Parsing ignores case and surrounding spaces and takes old aliases. It accepts "$" hex, "0x"
    // hex and signed decimal, read as 32 bits. So -2147483643 plus 2^32 gives 0x80000005, which is
    // clWindow. A value wider than 32 bits, an empty digit run or trailing text gives nullopt.
    const Case cases[] = {
        { "clwindowtext", clWindowText },
        { "CLRED", clRed },
        { " clBtnFace ", clBtnFace },
        { "clLtGray", clSilver },
        { "clDkGray", clGray },
        { "$00123456", 0x123456u },
        { "$80000005", clWindow },
        { "0xFF", 0xFFu },
        { "255", 0xFFu },
        { "-2147483643", clWindow },
        { "536870911", clNone },
        { "$100000000", std::nullopt },
        { "clNoSuchColor", std::nullopt },
        { "", std::nullopt },
        { "$", std::nullopt },
        { "12px", std::nullopt },
        { "$-1", std::nullopt },
        { "4294967296", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), c.color) << c.text;
    // A value with no name prints as "$" and eight upper-case hex digits.
    EXPECT_EQ(ColorToString(0x123456), u"$00123456"_s);
    EXPECT_EQ(ColorToString(0xABCDEF), u"$00ABCDEF"_s);
    EXPECT_EQ(ColorToString(clSilver), u"clSilver"_s);
    // Index 25 (0x19) has no name here, so the flagged value falls back to hex.
    EXPECT_EQ(ColorToString(kSystemColorFlag | 25), u"$80000019"_s);
    for (const TColor value : { 0x000001u, 0x7F7F7Fu, 0xFEFEFEu, 0x8000001Fu })
        EXPECT_EQ(StringToColor(ColorToString(value)), value);
}

TEST(FontDesc, DefaultsAndEquality)
{
    // A default TFontDesc has size 8, clWindowText and charset 1, and a copy compares equal until
    // one field, here strikeOut, differs.
    TFontDesc a;
    EXPECT_EQ(a.size, 8);
    EXPECT_EQ(a.color, clWindowText);
    EXPECT_EQ(a.charset, 1);
    TFontDesc b = a;
    EXPECT_EQ(a, b);
    b.strikeOut = true;
    EXPECT_NE(a, b);
}

} // namespace
