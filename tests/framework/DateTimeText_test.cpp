/*
 * Checks the text forms of dates and times from DateTimeText. The fixture pins the default locale
 * to US English and restores the previous default afterwards. Individual tests can then switch the
 * default or pass a locale of their own. monthDayYear always uses English month names, while the
 * twelve-hour and locale forms take the locale's designators and formats. The long-time format is
 * checked to drop zone fields in several languages.
 */
#include "framework/DateTimeText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Pins the default locale for one test.
class DateTimeTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QLocale() copies the current default, and TearDown puts it back, so locale changes made
        // inside a test do not leak into later tests.
        m_old = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_old); }
    QLocale m_old;
};

TEST_F(DateTimeTextTest, MonthDayYearUsesEnglishMonthsInEveryLocale)
{
    struct Case {
        QDate date;
        const char* text;
    };
    // The format is the English month abbreviation, then a two-digit day and a two-digit year,
    // e.g. 2000-02-29 gives "Feb-29-00".
    const Case cases[] = { { QDate(2026, 12, 12), "Dec-12-26" }, { QDate(2026, 1, 5), "Jan-05-26" },
        { QDate(2000, 2, 29), "Feb-29-00" }, { QDate(1999, 5, 31), "May-31-99" },
        { QDate(2009, 9, 1), "Sep-01-09" } };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeText::monthDayYear(c.date), QString::fromLatin1(c.text));
    // The tests switch the default on purpose, because month names must not follow it. The
    // fixture's TearDown undoes this.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateTimeText::monthDayYear(QDate(2026, 3, 7)), u"Mar-07-26"_s);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(DateTimeText::monthDayYear(QDate(2026, 5, 7)), u"May-07-26"_s); // never "mai"
    // An invalid date yields an empty string rather than placeholder text.
    EXPECT_EQ(DateTimeText::monthDayYear(QDate()), QString());
}

TEST_F(DateTimeTextTest, TwelveHourTimes)
{
    struct Case {
        QTime time;
        const char* ampm;
        const char* lower;
    };
    // The hour has no leading zero and runs 12, 1–11. Hour 0 reads as 12 AM and hour 12 as 12 PM.
    const Case cases[] = { { QTime(0, 0, 0), "12:00:00 AM", "12:00:00 am" },
        { QTime(0, 5, 9), "12:05:09 AM", "12:05:09 am" }, { QTime(9, 5, 7), "9:05:07 AM", "9:05:07 am" },
        { QTime(11, 59, 59), "11:59:59 AM", "11:59:59 am" },
        { QTime(12, 0, 0), "12:00:00 PM", "12:00:00 pm" }, { QTime(13, 1, 2), "1:01:02 PM", "1:01:02 pm" },
        { QTime(23, 59, 59), "11:59:59 PM", "11:59:59 pm" } };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeText::timeAmPm(c.time), QString::fromLatin1(c.ampm));
        EXPECT_EQ(DateTimeText::timeAmPmLower(c.time), QString::fromLatin1(c.lower));
    }
    // The designators are the locale's.
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    // Only the designator comes from the given locale: 14:00 gives "2:00:00 " plus that locale's
    // pmText.
    EXPECT_EQ(DateTimeText::timeAmPm(QTime(14, 0, 0), korean), u"2:00:00 "_s + korean.pmText());
}

TEST_F(DateTimeTextTest, LocaleDateAndLongTimeWithoutZone)
{
    const QDateTime when(QDate(2026, 12, 12), QTime(21, 5, 7));
    // en_US short dates are M/d/yy, so 12 December 2026 gives "12/12/26".
    EXPECT_EQ(DateTimeText::shortDate(when.date()), u"12/12/26"_s);
    EXPECT_EQ(DateTimeText::longTime(when.time()), u"9:05:07 PM"_s);
    EXPECT_EQ(DateTimeText::dateTime(when), u"12/12/26 9:05:07 PM"_s);
    // An invalid QDateTime gives an empty string, just as an invalid date does.
    EXPECT_EQ(DateTimeText::dateTime(QDateTime()), QString());

    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(DateTimeText::longTime(QTime(21, 5, 7), german), u"21:05:07"_s);
    EXPECT_EQ(DateTimeText::dateTime(when, german), u"12.12.26 21:05:07"_s);
    // Zone fields are dropped wherever they stand, quoted text is kept.
    for (const auto language : { QLocale::English, QLocale::German, QLocale::Chinese, QLocale::Korean,
             QLocale::Japanese, QLocale::C }) {
        // Text inside single quotes is literal, so it is skipped before looking for format
        // letters. A 't' left outside quotes would mean a zone field survived. An 's' must remain
        // for seconds. No edge spaces may be left where a zone field was cut.
        const QString format = DateTimeText::longTimeFormat(QLocale(language));
        QString unquoted;
        bool quoted = false;
        for (const QChar c : format) {
            if (c == u'\'')
                quoted = !quoted;
            else if (!quoted)
                unquoted += c;
        }
        EXPECT_FALSE(unquoted.contains(u't')) << qPrintable(format);
        EXPECT_TRUE(unquoted.contains(u's')) << qPrintable(format);
        EXPECT_EQ(format.trimmed(), format) << qPrintable(format);
    }
}

} // namespace
