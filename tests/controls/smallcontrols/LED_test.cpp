/*
 * Checks TLED, a lamp of fixed size painted from one bitmap that all lamps share. The lamp's state
 * picks one cell of that bitmap: the column by whether it is lit, the row by its colour, and a
 * disabled lamp always takes the unlit cell of the grey row. The paint tests compare a grab of the
 * lamp with that cell drawn by hand over the parent's background. The shared bitmap exists while
 * at least one lamp lives and is built again by the next lamp.
 */
#include "controls/smallcontrols/LED.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

QImage shot(TLED& led)
{
    // Converting to RGB32 gives the grab the same format as cellImage, so the two compare pixel
    // for pixel.
    return led.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage cellImage(QPoint cell, QColor back)
{
    // Filling with the background first lets the bitmap's transparent parts show the parent's
    // colour, as a real paint does; lit green, cell (1,1), is cut from (kWidth, kHeight) with size
    // kWidth by kHeight.
    QImage img(TLED::kWidth, TLED::kHeight, QImage::Format_RGB32);
    img.fill(back);
    QPainter p(&img);
    p.drawImage(QPoint(0, 0), TLED::sharedBitmap(),
        QRect(cell.x() * TLED::kWidth, cell.y() * TLED::kHeight, TLED::kWidth, TLED::kHeight));
    return img;
}

} // namespace

TEST(LED, DefaultsAndFixedSize)
{
    QWidget parent;
    TLED led(&parent);
    EXPECT_FALSE(led.lit());
    EXPECT_EQ(led.color(), lcRed);
    led.resize(20, 20);
    // Neither resize nor setGeometry changes the 12x13 size, though setGeometry still moves the
    // lamp.
    EXPECT_EQ(led.size(), QSize(12, 13));
    led.setGeometry(3, 4, 40, 40);
    EXPECT_EQ(led.size(), QSize(12, 13));
    EXPECT_EQ(led.pos(), QPoint(3, 4));
}

TEST(LED, ChangeStateFiresOncePerChange)
{
    QWidget parent;
    TLED led(&parent);
    int changes = 0;
    QObject::connect(&led, &TLED::OnChangeState, [&] { ++changes; });
    led.setLit(true);
    led.setLit(true);
    // Setting the same lit state or colour again emits nothing; disabling the lamp counts as a
    // change too.
    EXPECT_EQ(changes, 1);
    led.setColor(lcGreen);
    led.setColor(lcGreen);
    EXPECT_EQ(changes, 2);
    led.setEnabled(false);
    EXPECT_EQ(changes, 3);
    led.setLit(false);
    EXPECT_EQ(changes, 4);
}

TEST(LED, CellByStateAndDisabledGrey)
{
    struct Case {
        bool lit;
        TLEDColor color;
        bool enabled;
        QPoint cell;
    } cases[] = {
        { false, lcRed, true, { 0, 0 } },
        { true, lcRed, true, { 1, 0 } },
        { false, lcGreen, true, { 0, 1 } },
        { true, lcGreen, true, { 1, 1 } },
        { true, lcYellow, true, { 1, 2 } },
        { false, lcYellow, true, { 0, 2 } },
        { true, lcGreen, false, { 0, 3 } },
        { false, lcYellow, false, { 0, 3 } },
    };
    QWidget parent;
    parent.setStyleSheet(QString()); // plain palette
    for (const auto& c : cases) {
        // Labels each case by its cell, for example cell (1,2) gives 12.
        SCOPED_TRACE(c.cell.x() * 10 + c.cell.y());
        TLED led(&parent);
        led.setLit(c.lit);
        led.setColor(c.color);
        led.setEnabled(c.enabled);
        EXPECT_EQ(led.cell(), c.cell);
        const QColor back = parent.palette().color(parent.backgroundRole());
        // The parent's background role colour is what shows through the lamp's transparent parts.
        EXPECT_EQ(shot(led), cellImage(c.cell, back));
    }
}

TEST(LED, CellsDifferSoTheStateShows)
{
    QWidget parent;
    TLED led(&parent);
    const QImage unlit = shot(led);
    led.setLit(true);
    const QImage lit = shot(led);
    led.setColor(lcGreen);
    const QImage green = shot(led);
    led.setEnabled(false);
    const QImage grey = shot(led);
    EXPECT_NE(unlit, lit);
    EXPECT_NE(lit, green);
    EXPECT_NE(green, grey);
    // The middle of the lit red lamp is red.
    const QColor mid = lit.pixelColor(6, 7);
    // The middle pixel of the lit red lamp must have more than twice as much red as green.
    EXPECT_GT(mid.red(), 2 * mid.green());
}

TEST(LED, CornerShowsTheParentsColour)
{
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(12, 34, 56));
    parent.setPalette(pal);
    TLED led(&parent);
    led.setLit(true);
    const QImage img = shot(led);
    EXPECT_EQ(img.pixelColor(0, TLED::kHeight - 1), QColor(12, 34, 56));
    EXPECT_EQ(img.pixelColor(TLED::kWidth - 1, 0), QColor(12, 34, 56));
}

TEST(LED, SharedBitmapLivesWithTheLamps)
{
    // Requires that no lamp from an earlier test is still alive, because the bitmap is counted
    // across all lamps.
    ASSERT_FALSE(TLED::sharedBitmapAlive());
    {
        auto a = std::make_unique<TLED>();
        EXPECT_TRUE(TLED::sharedBitmapAlive());
        auto b = std::make_unique<TLED>();
        a.reset();
        // Deleting a while b lives keeps the bitmap; 24x52 holds two columns and four rows of
        // 12x13 cells.
        EXPECT_TRUE(TLED::sharedBitmapAlive());
    }
    EXPECT_FALSE(TLED::sharedBitmapAlive());
    TLED again;
    EXPECT_TRUE(TLED::sharedBitmapAlive());
    EXPECT_EQ(TLED::sharedBitmap().size(), QSize(24, 52));
}

TEST(LED, ClicksAreReported)
{
    TLED led;
    int clicks = 0, dbl = 0;
    QObject::connect(&led, &TLED::OnClick, [&] { ++clicks; });
    QObject::connect(&led, &TLED::OnDblClick, [&] { ++dbl; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QMouseEvent dblEv(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&led, &press);
    QCoreApplication::sendEvent(&led, &release);
    QCoreApplication::sendEvent(&led, &dblEv);
    // The press and release make one click; the double-click event adds one double click and no
    // further click.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dbl, 1);
}
