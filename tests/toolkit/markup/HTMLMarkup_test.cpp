#include "toolkit/markup/HTMLMarkup.h"

#include <iterator>
#include <utility>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace HTMLMarkup;

TEST(HTMLMarkup, ColorValues)
{
    struct Case {
        QString value;
        TColor color;
    };
    const Case cases[] = {
        { u"#FF0000"_s, 0x0000FF }, // red is RR + GG*256 + BB*65536
        { u"#ff0000"_s, 0x0000FF }, // lower-case hex digits work too
        { u"#00fF80"_s, 0x80FF00 }, { u"#123456"_s, 0x563412 }, { u"clRed"_s, clRed },
        { u"CLNAVY"_s, clNavy }, { u"clteal"_s, clTeal }, { u"cl3ddkshadow"_s, 0x80000015u },
        { u"clBtnFace"_s, clBtnFace }, { u"clInfoBk"_s, clInfoBk },
        { u"clMoneyGreen"_s, clBlack }, // not one of the dialect's names
        { u"purple"_s, clBlack }, { u""_s, clBlack }, { u"#FFF"_s, clBlack }, // too short to hold three pairs
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorOf(c.value), c.color) << c.value.toStdString();
    // Digits outside hex never produce a system colour or "no colour", nor overflow.
    EXPECT_FALSE(isSystemColor(colorOf(u"#ZZZZZZ"_s)));
    EXPECT_FALSE(isSystemColor(colorOf(u"#\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF"_s)));
}

TEST(HTMLMarkup, PreprocessEntitiesAndLineBreaks)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        { u"a&amp;b"_s, u"a&&b"_s }, { u"&AMP;"_s, u"&&"_s }, { u"&quot;x&QUOT;"_s, u"\"x\""_s },
        { u"&sect;&permil;&reg;&copy;&para;&trade;&euro;"_s,
            u"\u00A7\u2030\u00AE\u00A9\u00B6\u2122\u20AC"_s },
        { u"&amp;amp;"_s, u"&&&"_s }, // repeated until none is left
        { u"a<#FF>b>c"_s, u"a#FFb>c"_s }, { u"one\r\ntwo\nthree"_s, u"one<BR>twothree"_s },
        { u"&lt;b&gt;"_s, u"&lt;b&gt;"_s }, // decoded per run, after the tags are split
    };
    for (const Case& c : cases)
        EXPECT_EQ(preprocess(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(decodeRunEntities(u"&lt;b&gt;&nbsp;x"_s), u"<b> x"_s);
}

namespace {

// The entity pass as it reads: every entity replaced, case-insensitively, again and again until
// none is left.
QString entitiesByRepeatedReplace(QString s)
{
    static const std::pair<QString, QString> kEntities[] = {
        { u"&amp;"_s, u"&&"_s },
        { u"&quot;"_s, u"\""_s },
        { u"&sect;"_s, u"\u00A7"_s },
        { u"&permil;"_s, u"\u2030"_s },
        { u"&reg;"_s, u"\u00AE"_s },
        { u"&copy;"_s, u"\u00A9"_s },
        { u"&para;"_s, u"\u00B6"_s },
        { u"&trade;"_s, u"\u2122"_s },
        { u"&euro;"_s, u"\u20AC"_s },
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [name, text] : kEntities) {
            if (s.contains(name, Qt::CaseInsensitive)) {
                s.replace(name, text, Qt::CaseInsensitive);
                changed = true;
            }
        }
    }
    return s;
}

} // namespace

TEST(HTMLMarkup, EntitiesGiveWhatRepeatedReplacingGives)
{
    const QString cases[] = {
        u"&amp;amp;amp;"_s,
        u"&&amp;;amp;"_s,
        u"&AmP;aMp;"_s,
        u"&amp;quot;"_s,
        u"&;amp;"_s,
        u"&am&amp;p;"_s,
        u"&&&&amp;amp;"_s,
        u"x&amp;sect;y"_s,
        u"&amp;&amp;&amp;"_s,
        u";;;&amp"_s,
        u"&permil&amp;permil;"_s,
    };
    for (const QString& c : cases)
        EXPECT_EQ(replaceEntities(c), entitiesByRepeatedReplace(c)) << c.toStdString();
    // Random texts made of the pieces of entities.
    const QString pieces[] = { u"&"_s, u";"_s, u"amp"_s, u"AmP"_s, u"quot"_s, u"sect"_s, u"permil"_s,
        u"reg"_s, u"copy"_s, u"para"_s, u"trade"_s, u"euro"_s, u"a"_s, u"m"_s, u"x"_s };
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int count = int(next() % 24);
        for (int i = 0; i < count; ++i)
            text += pieces[next() % std::size(pieces)];
        ASSERT_EQ(replaceEntities(text), entitiesByRepeatedReplace(text)) << text.toStdString();
    }
}

// Regression: the entity pass was quadratic, one pass over the whole text per level of nesting:
// an 80 KB cell of nested "&amp;" took 25 s to paint. A megabyte of them would take hours that way.
TEST(HTMLMarkup, DeeplyNestedEntitiesInOnePass)
{
    const int levels = 250000;
    const QString text = u"&"_s + QString(u"amp;"_s).repeated(levels);
    const QString out = replaceEntities(text);
    EXPECT_EQ(out, QString(levels + 1, u'&'));
    EXPECT_EQ(preprocess(u"<B>"_s + text + u"</B>"_s), u"<B>"_s + out + u"</B>"_s);
}

TEST(HTMLMarkup, Attributes)
{
    const QString tag = u"<IMG src=\"Logo.PNG\" ALT=\"hover\" width=\"16\">"_s;
    const QString upper = tag.toUpper();
    bool found = false;
    EXPECT_EQ(attribute(upper, tag, u"SRC", &found), u"Logo.PNG"_s);
    EXPECT_TRUE(found);
    EXPECT_EQ(attribute(upper, upper, u"ALT"), u"HOVER"_s);
    EXPECT_EQ(attribute(upper, upper, u"HEIGHT", &found), QString());
    EXPECT_FALSE(found);
    // Unbalanced quotes give nothing, and never read past the end.
    EXPECT_EQ(attribute(u"<A HREF=\"x>"_s, u"<A HREF=\"x>"_s, u"HREF", &found), QString());
    EXPECT_FALSE(found);
    EXPECT_EQ(firstQuoted(u"<a \"http://Host/Path\">"_s), u"http://Host/Path"_s);
    EXPECT_EQ(numberAfter(u"<FONT SIZE=3>"_s, u"SIZE", -1), 3);
    EXPECT_EQ(numberAfter(u"<FONT SIZE=\"24\">"_s, u"SIZE", -1), 24);
    EXPECT_EQ(numberAfter(u"<FONT SIZE>"_s, u"SIZE", -1), -1);
}

TEST(HTMLMarkup, PlainTextAndVisiblePositions)
{
    EXPECT_EQ(HTMLTextToPlain(u"a<b>b</b>&amp;"_s), u"ab&amp;"_s);
    const QString text = u"<b>ab</b>c"_s;
    EXPECT_EQ(VisiblePosition(text, 1), 4);
    EXPECT_EQ(VisiblePosition(text, 2), 5);
    EXPECT_EQ(VisiblePosition(text, 3), 10);
    EXPECT_EQ(VisiblePosition(text, 4), int(text.size()) + 1); // just past the end
    EXPECT_EQ(VisiblePosition(text, 5), 0); // beyond that
    EXPECT_EQ(VisiblePosition(text, 0), 0);
    EXPECT_EQ(FindVisibleText(text, u"bc"_s, true), 2);
    EXPECT_EQ(FindVisibleText(text, u"BC"_s, true), 0);
    EXPECT_EQ(FindVisibleText(text, u"BC"_s, false), 2);
    EXPECT_EQ(FindVisibleText(u"abab"_s, u"ab"_s, true, 1), 3);
}

TEST(HTMLMarkup, MarkVisibleTextWrapsOccurrences)
{
    EXPECT_EQ(
        MarkVisibleText(u"a foo b Foo"_s, u"foo"_s, false, u"hi"_s), u"a <hi>foo</hi> b <hi>Foo</hi>"_s);
    EXPECT_EQ(MarkVisibleText(u"a foo b Foo"_s, u"foo"_s, true, u"hi"_s), u"a <hi>foo</hi> b Foo"_s);
    // Text inside tags is never matched.
    EXPECT_EQ(
        MarkVisibleText(u"<font>font</font>"_s, u"font"_s, true, u"hi"_s), u"<font><hi>font</hi></font>"_s);
    EXPECT_EQ(MarkVisibleText(u"abc"_s, QString(), true, u"hi"_s), u"abc"_s);
}
