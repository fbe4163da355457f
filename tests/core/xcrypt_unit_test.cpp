/*
 * Tests the password scrambler, its inverse and SwapEndChars. The scrambler is a fixed
 * substitution over A–Z, a–z and 0–9 that leaves every other character alone. SwapEndChars
 * exchanges the first and last characters. Round trips through any mix of these must return the
 * input unchanged.
 */
#include "core/xcrypt_unit.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Xcrypt, SubstitutesLettersAndDigitsOnly)
{
    // Traced from this row: A becomes Q, x becomes b, 0 stays 0, and 1 and 9 trade places.
    EXPECT_EQ(ScramblePassword(u"ABC xyz 019"_s), u"QWE bnm 091"_s);
    EXPECT_EQ(
        ScramblePassword(u"!@#$%^&*() -_=+[]{};:'\",.<>/?\\|`~"_s), u"!@#$%^&*() -_=+[]{};:'\",.<>/?\\|`~"_s);
    // Characters outside the ASCII letters and digits, such as umlauts and the euro sign, are
    // passed through as they are.
    EXPECT_EQ(ScramblePassword(u"ä€"_s), u"ä€"_s);
}

TEST(Xcrypt, EveryPlainCharacterRoundTripsAndIsAPermutation)
{
    const QString plain = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    const QString scrambled = ScramblePassword(plain);
    EXPECT_EQ(scrambled, u"QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0987654321"_s);
    EXPECT_EQ(UnscramblePassword(scrambled), plain);
    // The substitution alphabet holds every plain character exactly once.
    for (const QChar c : plain)
        EXPECT_EQ(scrambled.count(c), 1) << QString(c).toStdString();
}

TEST(Xcrypt, RoundTripOfAwkwardTexts)
{
    const QString cases[] = { u""_s, u"x"_s, u"ab"_s, u"p@ss word!"_s, u"  "_s, u"Zz9"_s, u"ü1ß"_s };
    for (const QString& text : cases) {
        EXPECT_EQ(UnscramblePassword(ScramblePassword(text)), text) << text.toStdString();
        // Swapping twice restores the text, including empty and one-character strings, where a
        // swap changes nothing.
        EXPECT_EQ(SwapEndChars(SwapEndChars(text)), text) << text.toStdString();
        EXPECT_EQ(UnscramblePassword(SwapEndChars(SwapEndChars(ScramblePassword(text)))), text);
    }
}

TEST(Xcrypt, SwapEndChars)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        { u""_s, u""_s },
        { u"a"_s, u"a"_s },
        { u"ab"_s, u"ba"_s },
        { u"abc"_s, u"cba"_s },
        { u"hello"_s, u"oellh"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwapEndChars(c.in), c.out) << c.in.toStdString();
}
