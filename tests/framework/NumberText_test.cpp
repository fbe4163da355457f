// The count form every window shares.
#include <gtest/gtest.h>

#include "framework/NumberText.h"

using namespace Qt::StringLiterals;

TEST(NumberText, CountFormByLocale)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const struct {
        quint64 value;
        const char16_t* text;
    } cases[] = { { 0, u"0" }, { 999, u"999" }, { 1000, u"1,000" }, { 1234567, u"1,234,567" },
        { UINT64_MAX, u"18,446,744,073,709,551,615" } };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCount(c.value, us), QString::fromUtf16(c.text)) << c.value;
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatCount(999, de), u"999");
    EXPECT_EQ(FormatCount(1234567, de), u"1.234.567");
    // The C locale groups with ",".
    EXPECT_EQ(FormatCount(1000, QLocale::c()), u"1,000");
    // The one-argument form follows the process default.
    QLocale::setDefault(de);
    EXPECT_EQ(FormatCount(1000), u"1.000");
    QLocale::setDefault(QLocale::c());
}
