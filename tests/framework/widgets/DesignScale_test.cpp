#include "framework/widgets/DesignScale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

namespace {

QFont sized(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// The font's size over the design font's: by its letters or its digits, whichever is larger.
double expectedFactor(const QFont& font)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QString digits = QStringLiteral("0123456789");
    const QFontMetricsF metrics(font);
    return std::max(metrics.horizontalAdvance(letters) / letters.size() / DesignScale::kDesignLetterWidth,
        metrics.horizontalAdvance(digits) / digits.size() / DesignScale::kDesignDigitWidth);
}

TEST(DesignScale, SizesGrowWithTheFontAndNeverShrink)
{
    // A font twice the design font's size doubles every size.
    QFont large = sized(24);
    const double expected = expectedFactor(large);
    ASSERT_GT(expected, 1.0);
    EXPECT_DOUBLE_EQ(DesignScale::factor(large), expected);
    EXPECT_EQ(DesignScale::scaled(100, DesignScale::factor(large)), qRound(100 * expected));
    EXPECT_GT(DesignScale::factor(sized(30)), DesignScale::factor(large));
    // A tiny font keeps the design's sizes.
    EXPECT_DOUBLE_EQ(DesignScale::factor(sized(4)), 1.0);
    // Special widths (0, autosize -1 and -2) stay as they are.
    for (int special : { 0, -1, -2 })
        EXPECT_EQ(DesignScale::scaled(special, 1.7), special);
}

TEST(DesignScale, StoredDesignSizesComeBackUnchanged)
{
    for (double by : { 1.0, 1.17, 1.29, 1.5, 2.0, 2.75 }) {
        for (int design = 1; design <= 400; ++design)
            ASSERT_EQ(DesignScale::unscaled(DesignScale::scaled(design, by), by), design) << by;
    }
}

TEST(DesignScale, TheApplicationFontGivesTheDefault)
{
    EXPECT_DOUBLE_EQ(DesignScale::factor(), DesignScale::factor(QApplication::font()));
    EXPECT_EQ(
        DesignScale::scaled(QSize(200, 100)), QSize(DesignScale::scaled(200), DesignScale::scaled(100)));
}

} // namespace
