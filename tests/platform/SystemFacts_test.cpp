// The machine facts of the system information text from fixture files and texts.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <QLocale>

#include "platform/SystemFacts.h"
#include "tests/support/TestPaths.h"

using namespace Qt::StringLiterals;

TEST(SystemFacts, ReadsTheFixtureTree)
{
    // The memory text is grouped by the default locale, so English (United States) is set to get
    // "15,872 MB". The default goes back to C right after the read, so later tests format as
    // before.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString root = TestFixturesDir() + QStringLiteral("/sysfacts");
    // read takes the proc, etc and usr/lib roots separately, so the fixture tree can stand in for
    // each of them.
    const SystemFacts::Facts facts
        = SystemFacts::read(root + u"/proc"_s, root + u"/no-etc"_s, root + u"/usrlib"_s);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(facts.distribution, u"Debian GNU/Linux 12 (bookworm)"_s);
    EXPECT_EQ(facts.processor, u"Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz (2 processors)"_s);
    EXPECT_EQ(facts.memory, u"15,872 MB"_s);
    utsname u {};
    ASSERT_EQ(::uname(&u), 0);
    // The kernel text does not come from the roots. It must equal this machine's uname sysname,
    // release and machine, joined by spaces.
    EXPECT_EQ(facts.kernel,
        QString::fromUtf8(u.sysname) + u' ' + QString::fromUtf8(u.release) + u' '
            + QString::fromUtf8(u.machine));

    // Roots that do not exist give empty texts, not a failure. The kernel is not checked here,
    // since it comes from uname.
    const SystemFacts::Facts none
        = SystemFacts::read(u"/nonexistent"_s, u"/nonexistent"_s, u"/nonexistent"_s);
    EXPECT_TRUE(none.distribution.isEmpty());
    EXPECT_TRUE(none.processor.isEmpty());
    EXPECT_TRUE(none.memory.isEmpty());
}

TEST(SystemFacts, ReadsThisMachine)
{
    const SystemFacts::Facts facts = SystemFacts::read();
    EXPECT_FALSE(facts.kernel.isEmpty());
    EXPECT_FALSE(facts.memory.isEmpty());
    EXPECT_TRUE(facts.kernel.startsWith(u"Linux "_s));
}

TEST(SystemFacts, OsReleaseNames)
{
    // PRETTY_NAME wins when it is present; without it, NAME and VERSION are joined by a space.
    // Quotes of either kind are removed, backslash escapes are undone and commented lines are
    // skipped. Input with no usable key gives an empty string.
    const std::vector<std::pair<QByteArray, QString>> cases {
        { "NAME=\"Fedora Linux\"\nVERSION=\"39 (Workstation)\"\nPRETTY_NAME=\"Fedora Linux 39\"\n",
            u"Fedora Linux 39"_s },
        { "NAME=Alpine\nVERSION=3.19\n", u"Alpine 3.19"_s },
        { "NAME='Single quoted'\n", u"Single quoted"_s },
        { "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$x\"\n", u"Say \"hi\" \\ $x"_s },
        { "# PRETTY_NAME=\"commented\"\nNAME=Real\n", u"Real"_s },
        { "garbage without equals\n=novalue\n", QString() },
        { QByteArray(), QString() },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SystemFacts::parseOsRelease(text), expected) << text.toStdString();
}

TEST(SystemFacts, ProcessorNames)
{
    // "(N processors)" is added only when there is more than one "processor" line. The name comes
    // from "model name", "Model", "Hardware" or "cpu", and when both Model and Hardware appear,
    // Model is used. With none of these fields, the result is an empty string.
    const std::vector<std::pair<QByteArray, QString>> cases {
        { "processor\t: 0\nmodel name\t: Only One\n", u"Only One"_s },
        { "processor\t: 0\nBogoMIPS\t: 108.00\nprocessor\t: 1\nHardware\t: BCM2835\nModel\t: Raspberry Pi "
          "4\n",
            u"Raspberry Pi 4 (2 processors)"_s },
        { "processor\t: 0\nHardware\t: Qualcomm\n", u"Qualcomm"_s },
        { "processor\t: 0\ncpu\t\t: POWER9 (raw)\nprocessor\t: 1\n", u"POWER9 (raw) (2 processors)"_s },
        { "processor\t: 0\nflags\t: a b\n", QString() },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SystemFacts::parseCpuInfo(text), expected) << text.toStdString();
}

TEST(SystemFacts, MemTotal)
{
    // Only the MemTotal line counts, and its number is returned as written, in kB. A value that is
    // not a number, is negative or is missing gives nullopt.
    EXPECT_EQ(SystemFacts::parseMemTotalKb("MemFree: 5 kB\nMemTotal:   2048 kB\n"), 2048);
    EXPECT_EQ(SystemFacts::parseMemTotalKb("MemTotal: lots kB\n"), std::nullopt);
    EXPECT_EQ(SystemFacts::parseMemTotalKb("MemTotal: -5 kB\n"), std::nullopt);
    EXPECT_EQ(SystemFacts::parseMemTotalKb("MemFree: 5 kB\n"), std::nullopt);
}
