#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include "framework/Product.h"
#include "tests/support/TestPaths.h"

using namespace Qt::StringLiterals;

// The title follows the project's version: its major and minor parts.
TEST(Product, TitleAndVersionComeFromTheProjectsVersion)
{
    const QStringList parts = TestProjectVersion().split(u'.');
    ASSERT_GE(parts.size(), 2);
    EXPECT_EQ(Product::version(), parts[0] + u'.' + parts[1]);
    EXPECT_EQ(Product::title(), u"Quorvel Professional "_s + parts[0] + u'.' + parts[1]);
    EXPECT_EQ(Product::title(), u"Quorvel Professional 5.2"_s);
}

// The About window and the system information write a day in this form.
TEST(Product, DateTextNamesTheMonthAndTheDayWithItsOrdinal)
{
    const struct {
        QDate date;
        const char16_t* text;
    } cases[] = {
        { QDate(2005, 2, 25), u"February 25th, 2005" },
        { QDate(2026, 1, 1), u"January 1st, 2026" },
        { QDate(2026, 3, 2), u"March 2nd, 2026" },
        { QDate(2026, 4, 3), u"April 3rd, 2026" },
        { QDate(2026, 5, 4), u"May 4th, 2026" },
        { QDate(2026, 6, 11), u"June 11th, 2026" },
        { QDate(2026, 7, 12), u"July 12th, 2026" },
        { QDate(2026, 8, 13), u"August 13th, 2026" },
        { QDate(2026, 9, 21), u"September 21st, 2026" },
        { QDate(2026, 10, 22), u"October 22nd, 2026" },
        { QDate(2026, 11, 23), u"November 23rd, 2026" },
        { QDate(2026, 12, 31), u"December 31st, 2026" },
        { QDate(), u"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Product::dateText(c.date), QString::fromUtf16(c.text)) << c.date.toString().toStdString();
}

// Regression: every build said it was built on February 25th, 2005. The build writes the day into
// a source of its own whenever the day changed, so the file's time gives the same day.
TEST(Product, TheBuildDateIsTheDayTheBuildWroteIt)
{
    const QDate built = Product::buildDate();
    ASSERT_TRUE(built.isValid());
    EXPECT_LE(built, QDateTime::currentDateTimeUtc().date());
    EXPECT_EQ(Product::buildDateText(), Product::dateText(built));
    const QFileInfo written(TestBinaryDir() + u"/framework/BuildDate.cpp"_s);
    ASSERT_TRUE(written.exists()) << written.filePath().toStdString();
    if (qEnvironmentVariableIsEmpty("SOURCE_DATE_EPOCH")) {
        EXPECT_EQ(built, written.lastModified().toUTC().date());
    }
}
