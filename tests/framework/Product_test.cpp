#include <gtest/gtest.h>

#include <QStringList>

#include "framework/Product.h"

using namespace Qt::StringLiterals;

// The title follows the project's version: its major and minor parts.
TEST(Product, TitleAndVersionComeFromTheProjectsVersion)
{
    const QStringList parts = QStringLiteral(QRV_PROJECT_VERSION).split(u'.');
    ASSERT_GE(parts.size(), 2);
    EXPECT_EQ(Product::version(), parts[0] + u'.' + parts[1]);
    EXPECT_EQ(Product::title(), u"Quorvel Professional "_s + parts[0] + u'.' + parts[1]);
    EXPECT_EQ(Product::title(), u"Quorvel Professional 5.2"_s);
}
