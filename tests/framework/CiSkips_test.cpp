// The test entries' CI rule (tests/support/CiSkips.h): under CI a skipped test fails with its reason;
// elsewhere it stays skipped. Checked on a test of this executable that always skips, run in a child
// process (it is not registered with CTest: see CHILD_TESTS in CMakeLists.txt).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "tests/support/CaseNames.h"

using namespace Qt::StringLiterals;

namespace {

struct ChildRun {
    int exitCode = -1;
    QString output;
};

ChildRun runSkippingChild(const QString& ci)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (ci.isNull())
        env.remove(u"CI"_s);
    else
        env.insert(u"CI"_s, ci);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { u"--gtest_filter=CiSkipsChild.*"_s });
    if (!child.waitForFinished(60000))
        return {};
    return { child.exitCode(), QString::fromLocal8Bit(child.readAll()) };
}

TEST(CiSkips, ASkipFailsUnderCiWithItsReason)
{
    const ChildRun run = runSkippingChild(u"true"_s);
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u"skipped under CI (CI=true), where no test may skip: "
                                    "needs the frobnicator (Debian package frobnicator)"_s))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u"[  FAILED  ] CiSkipsChild.SkipsWithAReason"_s))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(u"[  SKIPPED ]"_s)) << "CTest would count it as skipped";
}

TEST(CiSkips, ASkipStaysASkipOutsideCi)
{
    for (const QString& ci : { QString(), u"false"_s, u""_s }) {
        const ChildRun run = runSkippingChild(ci);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(u"[  SKIPPED ] CiSkipsChild.SkipsWithAReason"_s))
            << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(u"needs the frobnicator (Debian package frobnicator)"_s));
    }
}

// Only ever run by the tests above, in a child process.
TEST(CiSkipsChild, SkipsWithAReason)
{
    GTEST_SKIP() << "needs the frobnicator (Debian package frobnicator)";
}

TEST(CaseNames, DescriptionsAndInputsBecomeStableNames)
{
    EXPECT_EQ(caseName("glyph only, centred"), "glyph_only_centred");
    EXPECT_EQ(caseName("  -- "), "empty");
    EXPECT_EQ(spelledName("k=\"a\""), "k_eq_quote_a_quote");
    EXPECT_EQ(spelledName("--1"), "minus_minus_1");
    EXPECT_NE(spelledName("-7"), spelledName("7"));
    EXPECT_EQ(numberName(-1), "minus1");
    EXPECT_EQ(numberName(42), "42");
}

} // namespace
