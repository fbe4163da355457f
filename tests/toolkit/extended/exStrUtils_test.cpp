/*
 * Checks the exStrUtils string helpers against fixed tables: substring replacement, character
 * deletion, the word routines that split on blanks and commas, and the hex XOR codec with its
 * byte-level decoder and older character-level form. Each table row is fed to the functions under
 * test, and the failure message names the row's input. The codec tests fix the encoded form at two
 * lower-case hex digits per UTF-8 byte. They also check that decoding reverses encoding for every
 * byte value and for random texts and keys.
 */
#include "toolkit/extended/exStrUtils.h"

#include <random>

#include <gtest/gtest.h>

using namespace exStrUtils;

namespace {

// Blanks and commas are both delimiters, and a run of them counts as one separator, so " , ,"
// holds no words.
const QString kSpaceComma = QStringLiteral(" ,");

struct ReplaceCase {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
};

TEST(exStrUtils, ReplaceStrTable)
{
    // Matches are replaced left to right without overlap, and inserted text is not searched again.
    // In "aaa" the first "aa" becomes "b" and scanning resumes at index 2, giving "ba". In "aaaa"
    // each "a" doubles, giving eight. An empty search string leaves the text unchanged.
    const ReplaceCase cases[] = {
        { "aaa", "aa", "b", "ba" },
        { "abcabc", "bc", "X", "aXaX" },
        { "abc", "", "X", "abc" },
        { "", "a", "b", "" },
        { "aaaa", "a", "aa", "aaaaaaaa" },
        { "x%2Fy", "%2F", "/", "x/y" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceStr(QString::fromUtf8(c.text), QString::fromUtf8(c.search),
                      QString::fromUtf8(c.replacement)),
            QString::fromUtf8(c.expected))
            << c.text << " / " << c.search;
    }
}

TEST(exStrUtils, DelChars)
{
    EXPECT_EQ(DelChars(QStringLiteral("a&b&&c"), u'&'), QStringLiteral("abc"));
    EXPECT_EQ(DelChars(QString(), u'&'), QString());
}

struct WordCase {
    const char* text;
    int n;
    int count;
    int position;
    const char* word;
};

TEST(exStrUtils, WordRoutinesTable)
{
    // Position is 1-based and is 0 when the word does not exist: in "  10, 20 ,30  " the "2" of
    // "20" is the seventh character, so n=2 gives 7. An n of zero, a negative n or an n past the
    // last word gives 0 and an empty word.
    const WordCase cases[] = {
        { "1,2", 3, 2, 0, "" },
        { "1,2", 1, 2, 1, "1" },
        { "1,2", 2, 2, 3, "2" },
        { "  10, 20 ,30  ", 2, 3, 7, "20" },
        { "", 1, 0, 0, "" },
        { " , ,", 1, 0, 0, "" },
        { "abc", 0, 1, 0, "" },
        { "abc", -1, 1, 0, "" },
        { "100,200,300,400", 4, 4, 13, "400" },
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(WordCount(text, kSpaceComma), c.count) << c.text;
        EXPECT_EQ(WordPosition(c.n, text, kSpaceComma), c.position) << c.text << " n=" << c.n;
        EXPECT_EQ(ExtractWord(c.n, text, kSpaceComma), QString::fromUtf8(c.word)) << c.text << " n=" << c.n;
    }
}

struct CodecCase {
    const char* key;
    const char* plain;
    const char* encoded;
};

TEST(exStrUtils, XorEncodeTable)
{
    // The text is encoded as UTF-8 and each byte is XORed with the key's bytes in turn, then
    // written as two lower-case hex digits. An empty key leaves the bytes alone. For key "k" and
    // text "a": 0x6b ^ 0x61 = 0x0a.
    const CodecCase cases[] = {
        { "", "abc", "616263" },
        { "k", "a", "0a" },
        { "", "", "" },
        { "ab", "abab", "00000000" },
        { "ab", "aaa", "000300" }, // the key cycles: a^a, a^b, a^a
        { "", "\xc3\xa9", "c3a9" }, // UTF-8 bytes of e-acute
        { "\x01", "\xc3\xa9", "c2a8" }, // the key applies per byte
        { "", "J\n", "4a0a" },
    };
    for (const auto& c : cases) {
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(XorEncode(key, QString::fromUtf8(c.plain)), QString::fromUtf8(c.encoded)) << c.plain;
        EXPECT_EQ(XorDecode(key, QString::fromUtf8(c.encoded)), QString::fromUtf8(c.plain)) << c.encoded;
    }
}

TEST(exStrUtils, XorDecodeTable)
{
    const CodecCase cases[] = {
        { "", " ", "6g" }, // not a hex pair: a space
        { "", "a", "616" }, // a trailing odd character is ignored
        { "", "J", "4A" }, // upper-case digits
        { "", "J", "4a" },
        { "", "", "" },
        { "", "", "z" },
        { "k", "K", "zz" }, // a bad pair gives 32, XORed with the key too: 0x20 ^ 0x6b = 0x4b
        { "k", "a", "0a" },
        { "", "  ", "g0g1" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            XorDecode(QString::fromUtf8(c.key), QString::fromUtf8(c.encoded)), QString::fromUtf8(c.plain))
            << c.encoded;
    }
}

TEST(exStrUtils, EveryByteValueEncodesAsTwoLowerHexDigits)
{
    for (int b = 0; b < 256; ++b) {
        // One-byte texts through the byte level: decode gives back exactly the byte.
        const QByteArray bytes(1, char(b));
        const QString hex = QString::asprintf("%02x", b);
        EXPECT_EQ(XorDecodeBytes(QString(), hex), bytes) << b;
        EXPECT_EQ(XorDecodeBytes(QString(), hex.toUpper()), bytes) << b;
    }
    // Every character of the first 256 code points, with and without a key, round-trips.
    QString all;
    for (int c = 1; c < 256; ++c)
        all += QChar(char16_t(c));
    for (const QString& key : { QString(), QStringLiteral("k"), QStringLiteral("s3cr\u00e9t") }) {
        const QString enc = XorEncode(key, all);
        // Code points 128 to 255 take two UTF-8 bytes, so the length is checked against bytes
        // rather than characters.
        EXPECT_EQ(enc.size(), all.toUtf8().size() * 2);
        EXPECT_EQ(enc, enc.toLower());
        EXPECT_EQ(XorDecode(key, enc), all);
    }
}

TEST(exStrUtils, RandomBytesAndKeysRoundTrip)
{
    // A fixed seed makes every run draw the same 300 texts and keys.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        QString text;
        QString key;
        const int tl = int(rng() % 40);
        const int kl = int(rng() % 6);
        for (int i = 0; i < tl; ++i)
            text += QChar(char16_t(1 + rng() % 0xD7FF));
        for (int i = 0; i < kl; ++i)
            key += QChar(char16_t(1 + rng() % 0x7FF));
        const QString enc = XorEncode(key, text);
        ASSERT_EQ(XorDecode(key, enc), text);
        ASSERT_EQ(XorDecodeBytes(key, enc).size(), enc.size() / 2);
    }
}

TEST(exStrUtils, OldFormatXorString)
{
    EXPECT_EQ(XorString(QString(), QStringLiteral("abc")), QStringLiteral("abc"));
    const QString key = QStringLiteral("\x01\x02");
    // XorString works on characters rather than UTF-8 bytes and produces no hex: 'a' ^ 1, 'b' ^ 2
    // and 'c' ^ 1 give '`', '`' and 'b', and a second pass restores the text.
    const QString once = XorString(key, QStringLiteral("abc"));
    EXPECT_EQ(once, QStringLiteral("``b"));
    EXPECT_EQ(XorString(key, once), QStringLiteral("abc"));
}

} // namespace
