/*
 * Tests the splash form. applyScreenDpi picks a layout by DPI: 400x225 at 100 and below, and
 * 410x400 with moved labels above 100. It then shapes the window mask to the union of the visible
 * children's rectangles. ShowSplash opens a frameless, stay-on-top splash that the global
 * frmSplash tracks. A click on the logo or a call to CloseSplash closes and frees it.
 */
#include "ui/unSplash.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds the region the mask should equal by adding each widget's geometry; overlapping rectangles
// merge, so the order does not matter.
QRegion unionOf(std::initializer_list<QWidget*> widgets)
{
    QRegion region;
    for (QWidget* w : widgets)
        region += w->geometry();
    return region;
}

TEST(Splash, NormalScreenIsShapedToItsChildren)
{
    TfrmSplash splash;
    splash.applyScreenDpi(96);
    EXPECT_EQ(splash.size(), QSize(400, 225));
    EXPECT_EQ(splash.Label4->text(), u"You've got Connections"_s);
    EXPECT_EQ(splash.lblEdition->text(), u"Professional Edition v5.2"_s);
    EXPECT_EQ(splash.lblLoading->text(), u"Loading..."_s);
    const QRegion expected = unionOf({ splash.imgLogo, splash.imgRadar, splash.lblEdition, splash.Label2,
        splash.lblLoading, splash.Label4 });
    EXPECT_EQ(splash.mask(), expected);
    EXPECT_EQ(splash.mask().boundingRect(), expected.boundingRect());
    // Between the picture's bottom and the labels nothing is drawn.
    EXPECT_FALSE(splash.mask().contains(QPoint(100, 200)));
    // This point lies over one of the children, so it is inside the shape.
    EXPECT_TRUE(splash.mask().contains(QPoint(200, 75)));
}

TEST(Splash, HighDpiScreenGrowsAndMovesTheLabels)
{
    TfrmSplash splash;
    splash.applyScreenDpi(120);
    EXPECT_EQ(splash.size(), QSize(410, 400));
    // At 120 DPI Label2 spans the full 410-pixel width along the bottom 20 rows, from y 380 to
    // 399.
    EXPECT_EQ(splash.Label2->geometry(), QRect(0, 380, 410, 20));
    EXPECT_EQ(splash.lblEdition->x(), 161);
    EXPECT_EQ(splash.Label4->x(), 188);
    const QRegion expected = unionOf({ splash.imgLogo, splash.imgRadar, splash.lblEdition, splash.Label2,
        splash.lblLoading, splash.Label4 });
    EXPECT_EQ(splash.mask(), expected);
    EXPECT_EQ(splash.mask().boundingRect(), QRect(0, 0, 410, 400));
    // In the tall layout this point falls in the empty band between the picture and the labels.
    EXPECT_FALSE(splash.mask().contains(QPoint(200, 300)));
    // Exactly 100 is not "more than 100".
    splash.applyScreenDpi(100);
    EXPECT_EQ(splash.size(), QSize(400, 225));
}

TEST(Splash, HiddenChildrenAreLeftOutOfTheShape)
{
    TfrmSplash splash;
    splash.imgRadar->hide();
    splash.applyScreenDpi(96);
    EXPECT_FALSE(splash.mask().contains(splash.imgRadar->geometry().center()));
    // childrenRegion counts only visible children, so the hidden radar's rectangle drops out of
    // the expected shape.
    EXPECT_EQ(splash.mask(), splash.childrenRegion());
}

TEST(Splash, ClickOnThePictureClosesAndFreesIt)
{
    TfrmSplash* splash = ShowSplash();
    // Clicks reach the window only once it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    // A click elsewhere leaves it open.
    QTest::mouseClick(splash->Label4, Qt::LeftButton);
    EXPECT_TRUE(splash->isVisible());
    QTest::mouseClick(splash->imgLogo, Qt::LeftButton);
    // Runs the deferred delete that closing posted, so the guarded frmSplash becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frmSplash.isNull());
    // Closing what is already gone is harmless.
    CloseSplash();
}

TEST(Splash, CloseSplashEndsIt)
{
    // The returned pointer is not needed, because frmSplash tracks the open splash.
    ShowSplash();
    ASSERT_FALSE(frmSplash.isNull());
    CloseSplash();
    EXPECT_TRUE(frmSplash.isNull());
}

} // namespace
