/*
 * Tests the one-line font text. FontToText writes ',name,size,styles,colour,charset,' with the
 * style letters b, i, u and s in that order, and the colour as a cl name or as '$' hex.
 * FontFromText reads the fields back by position. On bad text it returns false, fills the error
 * text and leaves the font unchanged.
 */
#include "core/fontSaver1.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FontSaver, BoldItalicTahomaGivesTheListFontText)
{
    TFontDesc font;
    font.name = u"Tahoma"_s;
    font.size = 8;
    font.bold = true;
    font.italic = true;
    font.color = clWindowText;
    font.charset = 1;
    EXPECT_EQ(FontToText(font), u",Tahoma,8,bi,clWindowText,1,"_s);
    font.bold = font.italic = false;
    EXPECT_EQ(FontToText(font), u",Tahoma,8,,clWindowText,1,"_s);
}

TEST(FontSaver, AllStylesInOrderAndHexColour)
{
    TFontDesc font;
    font.name = u"DejaVu Sans Mono"_s;
    font.size = 11;
    font.bold = font.italic = font.underline = font.strikeOut = true;
    // RGB puts red in the lowest byte, so RGB(0x12, 0x34, 0x56) is written $00563412, with blue,
    // green and red from the high byte down.
    font.color = RGB(0x12, 0x34, 0x56);
    font.charset = 0;
    const QString text = FontToText(font);
    EXPECT_EQ(text, u",DejaVu Sans Mono,11,bius,$00563412,0,"_s);
    TFontDesc back;
    ASSERT_TRUE(FontFromText(back, text));
    EXPECT_EQ(back, font);
}

TEST(FontSaver, ReadsFieldsByPosition)
{
    struct Case {
        QString text;
        QString name;
        int size;
        bool b, i, u, s;
        TColor color;
        int charset;
    };
    // Each read sets all four style flags from the field alone, clearing any flags set before.
    // Colour names match regardless of case, as 'clred' shows, and '$000000FF' reads as red 255.
    const Case cases[] = {
        { u",Tahoma,8,,clWindowText,1,"_s, u"Tahoma"_s, 8, false, false, false, false, clWindowText, 1 },
        // Style letters count anywhere in the field, in any order, unknown letters ignored.
        { u",Arial,12,sxb,clRed,0,"_s, u"Arial"_s, 12, true, false, false, true, clRed, 0 },
        { u",Arial,12,uib,clred,0"_s, u"Arial"_s, 12, true, true, true, false, clRed,
            0 }, // no trailing comma
        { u",,9,,$000000FF,238,"_s, u""_s, 9, false, false, false, false, RGB(255, 0, 0), 238 },
    };
    for (const Case& c : cases) {
        TFontDesc font;
        font.bold = true; // cleared unless the field says so
        ASSERT_TRUE(FontFromText(font, c.text)) << c.text.toStdString();
        EXPECT_EQ(font.name, c.name);
        EXPECT_EQ(font.size, c.size);
        EXPECT_EQ(font.bold, c.b) << c.text.toStdString();
        EXPECT_EQ(font.italic, c.i);
        EXPECT_EQ(font.underline, c.u);
        EXPECT_EQ(font.strikeOut, c.s);
        EXPECT_EQ(font.color, c.color);
        EXPECT_EQ(font.charset, c.charset);
    }
}

// Each case fails: a size or charset that is not a number, an unknown colour, a size of zero or
// less, too few fields, and empty text.
TEST(FontSaver, BadFieldsAreErrorsAndLeaveTheFontAlone)
{
    const QString cases[] = {
        u",Tahoma,eight,,clWindowText,1,"_s,
        u",Tahoma,8,,clWindowText,one,"_s,
        u",Tahoma,8,,notAColour,1,"_s,
        u",Tahoma,0,,clWindowText,1,"_s,
        u",Tahoma,-3,,clWindowText,1,"_s,
        u",Tahoma"_s,
        u""_s,
    };
    for (const QString& text : cases) {
        TFontDesc font;
        font.name = u"Keep"_s;
        const TFontDesc before = font;
        QString error;
        EXPECT_FALSE(FontFromText(font, text, &error)) << text.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(font, before) << text.toStdString();
    }
}
