/*
 * Tests the file-name, directory and path helpers against a temporary directory, and checks that
 * the four-digit-year flag is fixed by the locale in force when it is first read.
 */
#include "toolkit/extended/FileUtil.h"
#include "toolkit/extended/DateUtil.h"

#include <cstdlib>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace FileUtil;

namespace {

TEST(FileUtil, ValidFileNameTable)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        { "", false },
        { "log.txt", true },
        { "/home/u/logs/log.txt", true },
        { "a<b", false },
        { "a>b", false },
        { "a\"b", false },
        { "a[1].txt", false },
        { "a]", false },
        { "a|b", false },
        { "dir\\name", false },
        { "dir\\x/name", true }, // a "\" only counts in the name part
        { "name with space", true },
    };
    // Any of < > " [ ] | in the name, or an empty string, is invalid, while slashes, spaces and
    // dots pass.
    for (const auto& c : cases)
        EXPECT_EQ(ValidFileName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(FileUtil, FilesAndDirectories)
{
    // The temporary directory and the file made inside it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/f.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(DirExists(dir.path()));
    EXPECT_FALSE(DirExists(file));
    EXPECT_FALSE(DirExists(dir.path() + QStringLiteral("/none")));
    EXPECT_FALSE(DirExists(QString()));
    // An existing path comes back unchanged both ways, while shortening a missing file gives an
    // empty string.
    EXPECT_EQ(ShortToLongFileName(file), file);
    EXPECT_EQ(LongToShortFileName(file), file);
    EXPECT_EQ(LongToShortFileName(file + QStringLiteral(".missing")), QString());
    // Gives true when any character of the first string occurs in the second; an empty first
    // string gives false here.
    EXPECT_TRUE(HasAnyChar(QStringLiteral("xyz"), QStringLiteral("abcz")));
    EXPECT_FALSE(HasAnyChar(QStringLiteral("xyz"), QStringLiteral("abc")));
    EXPECT_FALSE(HasAnyChar(QString(), QStringLiteral("abc")));
}

// The flag is taken once per process, so each locale gets a process of its own (the death-test
// child, started afresh); in it the flag is read under one locale, then again under another.
TEST(DateUtil, FourDigitYearFollowsTheLocaleOfTheFirstUse)
{
    // The threadsafe style re-runs the test binary for each death test, so every child starts with
    // the flag unread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* locale;
        bool fourDigits;
    } cases[] = {
        { "en_US", false }, // M/d/yy
        { "de_DE", false }, // dd.MM.yy
        { "sv_SE", true }, // yyyy-MM-dd
        { "en_GB", true }, // dd/MM/yyyy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The child exits with 0 only when the first read matches the locale and a read under the
        // opposite kind of locale still returns it. std::_Exit skips normal shutdown.
        EXPECT_EXIT(
            {
                QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
                const bool first = DateUtil::FourDigitYear();
                QLocale::setDefault(
                    QLocale(c.fourDigits ? QStringLiteral("en_US") : QStringLiteral("sv_SE")));
                std::_Exit(first == c.fourDigits && DateUtil::FourDigitYear() == first ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
