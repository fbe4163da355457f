/*
 * Table-driven checks of the core string helpers: each row pairs an input with the exact output,
 * and a failing row prints its input. Edge inputs such as empty text, trailing dots and missing
 * markers are covered. The last two tests compare the folder, user and host name helpers with what
 * the running Unix process reports.
 */
#include "core/stools.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// One table row: the text handed to the helper and the exact text it must return.
struct TextCase {
    QString in;
    QString out;
};
} // namespace

TEST(Stools, GetRegistrableDomain)
{
    const TextCase cases[] = {
        { u"www.example.com"_s, u"example.com"_s },
        { u"a.b.c.example.org"_s, u"example.org"_s },
        { u"mail.shop.bbc.co.uk"_s, u"bbc.co.uk"_s }, // five labels with ".co."
        { u"bbc.co.uk"_s, u"bbc.co.uk"_s },
        { u"example.com"_s, u"example.com"_s },
        { u"localhost"_s, u"localhost"_s },
        { u""_s, u""_s },
        { u"www.example.com."_s, u"example.com."_s }, // the trailing dot is not examined
        { u"example.com."_s, u"example.com."_s },
        { u"10.1.2.3"_s, u"2.3"_s },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(GetRegistrableDomain(c.in), c.out) << c.in.toStdString();
}

TEST(Stools, GetTopLevelDomain)
{
    // The text after the last dot is expected, so a trailing dot gives empty text and a name with
    // no dot comes back whole.
    const TextCase cases[] = {
        { u"www.example.com"_s, u"com"_s },
        { u"localhost"_s, u"localhost"_s },
        { u"host."_s, u""_s },
        { u""_s, u""_s },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(GetTopLevelDomain(c.in), c.out) << c.in.toStdString();
}

TEST(Stools, TextBeforeSlash)
{
    // The cut falls at the first blank-slash pair and keeps the blank; a slash on its own does not
    // cut.
    const TextCase cases[] = {
        { u"/usr/bin/prog /switch"_s, u"/usr/bin/prog "_s },
        { u"/usr/bin/prog"_s, u"/usr/bin/prog"_s },
        { u"a /b /c"_s, u"a "_s },
        { u" /x"_s, u" "_s },
        { u""_s, u""_s },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(TextBeforeSlash(c.in), c.out) << c.in.toStdString();
}

TEST(Stools, ContainsLetter)
{
    EXPECT_TRUE(ContainsLetter(u"host.example"_s));
    EXPECT_TRUE(ContainsLetter(u"1.2.3.Z"_s));
    EXPECT_FALSE(ContainsLetter(u"192.168.0.1"_s));
    EXPECT_FALSE(ContainsLetter(u""_s));
    EXPECT_FALSE(ContainsLetter(u"é-ß_1"_s)); // only A-Z and a-z count
}

TEST(Stools, ReplaceAllText)
{
    struct Case {
        QString search, replacement, text, out;
    };
    // Matches run left to right without overlap: in "aaaaa" the search "aa" matches at 0 and 2,
    // which leaves the last "a".
    const Case cases[] = {
        { u"a"_s, u"b"_s, u"banana"_s, u"bbnbnb"_s },
        { u"aa"_s, u"x"_s, u"aaaaa"_s, u"xxa"_s }, // left to right, no overlap
        { u"a"_s, u"aa"_s, u"aba"_s, u"aabaa"_s }, // the replacement is not scanned again
        { u"A"_s, u"x"_s, u"aA"_s, u"ax"_s }, // case-sensitive
        { u"%host%"_s, u""_s, u"go %host% now"_s, u"go  now"_s },
        { u"zz"_s, u"y"_s, u"abc"_s, u"abc"_s },
        { u""_s, u"y"_s, u"abc"_s, u"abc"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAllText(c.search, c.replacement, c.text), c.out) << c.text.toStdString();
}

TEST(Stools, TextBetween)
{
    struct Case {
        QString text, start, end, out;
    };
    // The result is the text between the first start marker and the first end marker after it; the
    // rows below show how missing markers degrade.
    const Case cases[] = {
        { u"MAC Address = 00-11-22\r\nNext"_s, u"MAC Address = "_s, u"\r"_s, u"00-11-22"_s },
        { u"key=value"_s, u"key="_s, u";"_s, u"value"_s }, // end missing: the rest stays
        { u"no marker here"_s, u"MAC"_s, u"\r"_s, u"no marker here"_s }, // start missing: unchanged
        { u"abc;def"_s, u""_s, u";"_s, u"abc"_s }, // empty start
        { u"x[a]y[b]"_s, u"["_s, u"]"_s, u"a"_s }, // first occurrences
        { u"[]"_s, u"["_s, u"]"_s, u""_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.out) << c.text.toStdString();
}

// Log and alert texts: breaking characters become blanks, bidirectional controls go.
TEST(Stools, OneLineTextRemovesBidirectionalControls)
{
    EXPECT_EQ(OneLineText(u"evil\u202Etxt.exe"_s), u"eviltxt.exe"_s);
    // CR and LF each become a blank, hence the two blanks between a and b, while the isolate and
    // mark controls vanish.
    EXPECT_EQ(OneLineText(u"a\r\nb\u2066c\u2069\u200F"_s), u"a  bc"_s);
    // Line breaks survive here, but the override character still goes and the bell becomes a
    // blank.
    EXPECT_EQ(KeepLineBreaksText(u"a\r\n\u202Db\u0007"_s), u"a\r\nb "_s);
    // Ordinary non-ASCII letters must pass through untouched.
    EXPECT_EQ(OneLineText(u"B\u00fccher"_s), u"B\u00fccher"_s);
}

TEST(Stools, NoBrackets)
{
    // When "[[" occurs anywhere, the first and last characters are dropped; otherwise the text
    // comes back unchanged.
    const TextCase cases[] = {
        { u"[[System Process]]"_s, u"[System Process]"_s },
        { u"[[kernel]]"_s, u"[kernel]"_s },
        { u"[firefox]"_s, u"[firefox]"_s },
        { u"[]"_s, u"[]"_s },
        // Only the outer characters go, wherever the "[[" stands.
        { u" [[kernel]]"_s, u"[[kernel]"_s },
        { u"a[[b"_s, u"[["_s },
        { u""_s, u""_s },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(NoBrackets(c.in), c.out) << c.in.toStdString();
}

TEST(Stools, SystemFoldersAndUser)
{
    // These helpers map Windows notions onto fixed Unix paths.
    EXPECT_EQ(GetWindowsDir(), u"/"_s);
    EXPECT_EQ(GetSystemDir(), u"/usr/bin"_s);
    EXPECT_TRUE(IsNTPlatform());
    // The account of the real user id, whatever $USER says.
    const QByteArray oldUser = qgetenv("USER");
    // USER is restored right after the call, so later tests see the original value.
    qputenv("USER", "someone-else");
    const QString user = GetWindowsUserName();
    qputenv("USER", oldUser);
    EXPECT_FALSE(user.isEmpty());
    EXPECT_NE(user, u"someone-else"_s);
}

TEST(Stools, LocalHostName)
{
    char name[256] = {};
    // One byte is held back so the name stays NUL-terminated; the helper's result is expected to
    // be trimmed to 128 characters.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(GetLocalHostName(), QString::fromLocal8Bit(name).left(128));
}
