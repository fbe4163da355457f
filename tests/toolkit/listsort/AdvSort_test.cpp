// The list's item sort without a view: comparison styles, number and date parsing, the merge sort.
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include "toolkit/listsort/AdvSort.h"

namespace {

// One row of the compareByStyle table: the style, the two texts compared in the order a then b,
// the prefix and suffix passed through unchanged, and the exact result expected. name labels
// failures and becomes the test name.
struct StyleCase {
    const char* name;
    TSortStyle style;
    const char* a;
    const char* b;
    const char* prefix;
    const char* suffix;
    int expected;
};

class StyleCompare : public ::testing::TestWithParam<StyleCase> { };

TEST_P(StyleCompare, Answer)
{
    const StyleCase& c = GetParam();
    // Every row uses the C locale, so '.' is the decimal point and ',' the group separator
    // whatever the machine's locale is.
    const QLocale c_locale(QLocale::C);
    // A positive result means a sorts after b; for example "2.5" against "2.25" gives 1.
    EXPECT_EQ(AdvSort::compareByStyle(c.style, QString::fromUtf8(c.a), QString::fromUtf8(c.b),
                  QString::fromUtf8(c.prefix), QString::fromUtf8(c.suffix), c_locale),
        c.expected)
        << c.name;
}

using S = TSortStyle;
// ssNone and a style value outside the enumeration answer 1 even for equal texts. ssAlphabetic and
// ssAlphaCase compare ordinally, so "B" comes before "a". The numeric styles strip the prefix or
// suffix, read an empty text as 0 and give 0 when a side fails to parse, as "abc" and "12x" do.
// Only ssFinancial accepts the group in "1,000". Short dates accept '-', '.' and '/' with or
// without leading zeros, so "01/02/2005" equals "1.2.05".
INSTANTIATE_TEST_SUITE_P(Cases, StyleCompare,
    ::testing::Values(StyleCase { "none always greater", S::ssNone, "a", "b", "", "", 1 },
        StyleCase { "none even when equal", S::ssNone, "a", "a", "", "", 1 },
        StyleCase { "unknown style", static_cast<S>(42), "a", "b", "", "", 1 },
        StyleCase { "ordinal less", S::ssAlphabetic, "B", "a", "", "", -1 },
        StyleCase { "ordinal equal", S::ssAlphaCase, "abc", "abc", "", "", 0 },
        StyleCase { "ordinal greater", S::ssAlphaCase, "b", "B", "", "", 1 },
        StyleCase { "nocase lower vs upper", S::ssAlphaNoCase, "abc", "ABC", "", "", -1 },
        StyleCase { "nocase upper vs lower", S::ssAlphaNoCase, "ABC", "abc", "", "", -1 },
        StyleCase { "nocase greater", S::ssAlphaNoCase, "b", "A", "", "", 1 },
        StyleCase { "nocase equal", S::ssAlphaNoCase, "x", "x", "", "", 0 },
        StyleCase { "prefix dollars", S::ssNumeric, "$10", "$9", "$", "", 1 },
        StyleCase { "suffix", S::ssNumeric, "5 kB", "40 kB", "", " kB", -1 },
        StyleCase { "empty is zero", S::ssNumeric, "", "0", "", "", 0 },
        StyleCase { "empty below one", S::ssNumeric, "", "1", "", "", -1 },
        StyleCase { "text vs number equal", S::ssNumeric, "abc", "5", "", "", 0 },
        StyleCase { "decimals", S::ssNumeric, "2.5", "2.25", "", "", 1 },
        StyleCase { "negative", S::ssNumeric, "-3", "2", "", "", -1 },
        StyleCase { "trailing garbage fails", S::ssNumeric, "12x", "3", "", "", 0 },
        StyleCase { "financial groups", S::ssFinancial, "1,000", "999", "", "", 1 },
        StyleCase { "numeric keeps groups", S::ssNumeric, "1,000", "999", "", "", 0 },
        StyleCase { "eu date", S::ssShortDateEU, "31-12-99", "1.2.05", "", "", -1 },
        StyleCase { "eu date same", S::ssShortDateEU, "01/02/2005", "1.2.05", "", "", 0 },
        StyleCase { "us date", S::ssShortDateUS, "12/31/99", "1/1/00", "", "", -1 },
        StyleCase { "impossible date is zero", S::ssShortDateEU, "31-02-99", "", "", "", 0 },
        StyleCase { "four digit year as written", S::ssShortDateEU, "1-1-2005", "1-1-1999", "", "", 1 }),
    [](const ::testing::TestParamInfo<StyleCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so the spaces in
        // each case name become underscores.
        return QString::fromLatin1(info.param.name).replace(u' ', u'_').toStdString();
    });

} // namespace

TEST(SortDates, DayMonthYearValues)
{
    // Days since 1899-12-30.
    const QDate epoch(1899, 12, 30);
    // The second argument picks the field order: true reads day-month-year, false reads
    // month-day-year, as the "12/31/99" line shows.
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("31-12-99"), true), epoch.daysTo(QDate(1999, 12, 31)));
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("1.2.05"), true), epoch.daysTo(QDate(2005, 2, 1)));
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("12/31/99"), false), epoch.daysTo(QDate(1999, 12, 31)));
    // These two lines pin the two-digit-year window at its edge: "25" reads as 2025 and "26" as
    // 1926. A four-digit year is taken as written.
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("1-1-25"), true), epoch.daysTo(QDate(2025, 1, 1)));
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("1-1-26"), true), epoch.daysTo(QDate(1926, 1, 1)));
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("1-1-2005"), true), epoch.daysTo(QDate(2005, 1, 1)));
    // Fewer than three fields, or fields that are not digits, give 0, the same value as the epoch
    // day itself.
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("12"), true), 0);
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("1-2"), true), 0);
    EXPECT_EQ(AdvSort::parseShortDate(QStringLiteral("a-b-c"), true), 0);
}

TEST(SortNumbers, LocaleWithCommaDecimals)
{
    // The German locale groups with '.' and uses ',' as the decimal separator.
    const QLocale de(QLocale::German, QLocale::Germany);
    double v = 0;
    // The two empty arguments are the prefix and suffix. The fourth argument allows group
    // separators, and the value comes back through the pointer.
    ASSERT_TRUE(AdvSort::parseNumber(QStringLiteral("1.234,5"), {}, {}, true, de, &v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    // With group separators refused, the '.' in "1.234,5" makes the parse fail, so the call
    // returns false.
    EXPECT_FALSE(AdvSort::parseNumber(QStringLiteral("1.234,5"), {}, {}, false, de, &v));
    EXPECT_EQ(AdvSort::compareByStyle(
                  TSortStyle::ssFinancial, QStringLiteral("1.000,5"), QStringLiteral("999,9"), {}, {}, de),
        1);
}

TEST(SortLocaleDate, ShortFormatAndFailure)
{
    const QLocale c(QLocale::C);
    // The text is made by the locale itself, so the test holds whatever the C locale's short
    // format looks like.
    const QString text = c.toString(QDateTime(QDate(2004, 12, 1), QTime(6, 0)), QLocale::ShortFormat);
    // The result counts whole days since 1899-12-30 plus the time of day as a fraction of a day:
    // 06:00 is 6/24 = 0.25.
    EXPECT_DOUBLE_EQ(
        AdvSort::parseLocaleDateTime(text, c), QDate(1899, 12, 30).daysTo(QDate(2004, 12, 1)) + 0.25);
    EXPECT_EQ(AdvSort::parseLocaleDateTime(QStringLiteral("not a date"), c), 0);
}

// ---- The merge sort stays safe with any comparison ----

TEST(MergeSort, InconsistentComparisonsKeepEveryItem)
{
    // A fixed seed keeps the random comparison reproducible from run to run.
    std::mt19937 rng(7);
    const int n = 10000;
    // Each of these comparisons breaks a rule that std::sort relies on, and mergeSortOrder must
    // still return a permutation of 0..n-1.
    const std::vector<std::function<int(int, int)>> comparisons = {
        [](int, int) { return 1; }, // style 0
        [&](int, int) { return static_cast<int>(rng() % 3) - 1; }, // random
        [](int a, int b) { return (a % 7) > (b % 5) ? 1 : -1; }, // neither antisymmetric nor transitive
    };
    for (const auto& compare : comparisons) {
        int calls = 0;
        const std::vector<int> order = AdvSort::mergeSortOrder(n, [&](int a, int b) {
            ++calls;
            EXPECT_TRUE(a >= 0 && a < n && b >= 0 && b < n);
            return compare(a, b);
        });
        // Sorting the returned order and finding every index exactly once proves no item was lost
        // or duplicated.
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
        // log2(10000) is about 13.3, so 15 * n calls covers n log2 n.
        EXPECT_LE(calls, n * 15); // n log2 n bound
    }
}

TEST(MergeSort, StableAndAlwaysGreaterKeepsOrder)
{
    const std::vector<int> keys = { 3, 1, 3, 2, 1, 3 };
    const std::vector<int> order = AdvSort::mergeSortOrder(
        6, [&](int a, int b) { return keys[static_cast<size_t>(a)] - keys[static_cast<size_t>(b)]; });
    // The keys are 3,1,3,2,1,3, so the indices with key 1 (1 and 4) come first, then 3 (key 2),
    // then 0, 2 and 5 (key 3), with ties kept in input order.
    EXPECT_EQ(order, (std::vector<int> { 1, 4, 3, 0, 2, 5 }));
    const std::vector<int> same = AdvSort::mergeSortOrder(5, [](int, int) { return 1; });
    EXPECT_EQ(same, (std::vector<int> { 0, 1, 2, 3, 4 }));
    // With n = 0 the result is an empty order.
    EXPECT_TRUE(AdvSort::mergeSortOrder(0, [](int, int) { return 0; }).empty());
}
