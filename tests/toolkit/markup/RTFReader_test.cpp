/*
 * Checks RTFReader::read, which turns RTF text into a Document of paragraphs, each with an
 * alignment and a list of runs that carry text and a format (bold, italic, underline, strike,
 * colour, background, font name, size in half points). The first test reads a document with a font
 * table, a colour table and inline switches and checks the resulting runs. The second checks that
 * ignorable destinations are dropped, that non-RTF input comes back as plain text, and that
 * truncated, unbalanced or 5000-deep input ends quietly.
 */
#include "toolkit/markup/RTFReader.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(RTFReader, FormatsColoursAndParagraphs)
{
    const QString rtf = uR"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1 Courier New;}}
{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}
\pard\qc Plain \b bold\b0  \i it\i0  \ul under\ulnone  \strike gone\strike0\par
\ql\cf1 red \cf2\highlight1 blue on red\cf0\highlight0  \f1\fs36 big\par
caf\'e9 \u8364?x\line y\tab z}
)"_s;
    const RTFReader::Document doc = RTFReader::read(rtf);
    // Two \par end the first two paragraphs, and the text after the second one, up to the closing
    // brace, forms the third.
    ASSERT_EQ(doc.paragraphs.size(), 3);
    const auto& p0 = doc.paragraphs.at(0);
    EXPECT_EQ(p0.align, RTFReader::Align::Center);
    ASSERT_GE(p0.runs.size(), 5);
    EXPECT_EQ(p0.runs.at(0).text, u"Plain "_s);
    EXPECT_FALSE(p0.runs.at(0).format.bold);
    EXPECT_EQ(p0.runs.at(1).text, u"bold"_s);
    EXPECT_TRUE(p0.runs.at(1).format.bold);
    // Returns the first run whose text contains the piece, or nullptr; the ASSERT_TRUE lines guard
    // the dereferences that follow.
    auto runWith = [&](const RTFReader::Paragraph& p, const QString& text) -> const RTFReader::Run* {
        for (const auto& r : p.runs) {
            if (r.text.contains(text))
                return &r;
        }
        return nullptr;
    };
    ASSERT_TRUE(runWith(p0, u"it"_s));
    EXPECT_TRUE(runWith(p0, u"it"_s)->format.italic);
    EXPECT_TRUE(runWith(p0, u"under"_s)->format.underline);
    EXPECT_TRUE(runWith(p0, u"gone"_s)->format.strike);
    const auto& p1 = doc.paragraphs.at(1);
    EXPECT_EQ(p1.align, RTFReader::Align::Left);
    const auto* red = runWith(p1, u"red "_s);
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->format.hasColor);
    // Colour table entry 1 is \red255\green0\blue0, packed with red in the high byte, so \cf1
    // gives 0xFF0000. Entry 0 is the empty one before the first ';'.
    EXPECT_EQ(red->format.color, 0xFF0000u);
    const auto* blue = runWith(p1, u"blue on red"_s);
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->format.color, 0x0000FFu);
    EXPECT_TRUE(blue->format.hasBackground);
    EXPECT_EQ(blue->format.background, 0xFF0000u);
    const auto* big = runWith(p1, u"big"_s);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->format.fontName, u"Courier New"_s);
    // \fs36 is kept in half points, that is 18 pt.
    EXPECT_EQ(big->format.halfPoints, 36);
    EXPECT_FALSE(big->format.hasColor); // \cf0 is the automatic colour
    // Hex bytes are Windows-1252; \u skips its one-character fallback.
    EXPECT_EQ(doc.paragraphs.at(2).runs.at(0).text, u"caf\u00E9 \u20ACx\u2028y\tz"_s);
}

TEST(RTFReader, SkipsDestinationsAndSurvivesBadInput)
{
    const RTFReader::Document doc = RTFReader::read(
        uR"({\rtf1{\*\generator Riched20;}{\info{\title T}}{\pict\pngblip 89504e47}Text \{x\}\\})"_s);
    EXPECT_EQ(doc.plainText(), u"Text {x}\\"_s);
    // Not RTF: the text as it stands.
    EXPECT_EQ(RTFReader::read(u"plain {text}"_s).plainText(), u"plain {text}"_s);
    // Truncated control words, unbalanced groups and deep nesting end quietly.
    EXPECT_EQ(RTFReader::read(u"{\\rtf1 abc\\"_s).plainText(), u"abc"_s);
    EXPECT_EQ(RTFReader::read(u"{\\rtf1 abc\\'4"_s).plainText(), u"abc"_s);
    // Text after the group that closed \rtf1 is dropped, so the trailing "b" never appears.
    EXPECT_EQ(RTFReader::read(u"{\\rtf1 a}}}}b"_s).plainText(), u"a"_s);
    QString deep = u"{\\rtf1 "_s;
    for (int i = 0; i < 5000; ++i)
        deep += u"{\\b "_s;
    deep += u"x"_s;
    const RTFReader::Document d = RTFReader::read(deep);
    EXPECT_EQ(d.plainText(), u"x"_s);
    // Every one of the 5000 nested groups switches bold on, so the innermost text is bold.
    EXPECT_TRUE(d.paragraphs.at(0).runs.at(0).format.bold);
}
