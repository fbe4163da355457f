// The toolbar button under a real X server with real input (xdotool): a press that closes the
// menu over the same button does not drop it again, and hover follows the real pointer.
// Runs on the private desktop of the x11 harness; without it every test is skipped.
#include "controls/toolbars/TBCtls.h"
#include "tests/support/X11Desktop.h"

#include <optional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// Runs xdotool on the test's desktop and waits for it to end, so that input arrives at the X server
// in the order the test sends it (two tools started without waiting may run in either order).
void xdotool(const QStringList& args)
{
    int rc = -1;
    X11Desktop::instance()->run(QStringLiteral("xdotool"), args, &rc);
    EXPECT_EQ(rc, 0) << "xdotool " << args.join(u' ').toStdString();
}

// Moves the pointer to a global point.
void xdotoolMove(QPoint global)
{
    xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) });
}

// Moves the pointer to a global point and clicks the left button there.
void xdotoolClick(QPoint global)
{
    xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
        QStringLiteral("click"), QStringLiteral("1") });
}

class DropdownX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool (Debian package xdotool)";
        window.resize(240, 120);
        window.move(40, 40);
        drop = new TToolbarButton(&window);
        drop->setGeometry(20, 20, 40, 22);
        drop->SetCaption(QStringLiteral("Drop"));
        menu = new QMenu(&window);
        menu->addAction(QStringLiteral("First item"));
        menu->addAction(QStringLiteral("Second item"));
        drop->SetDropdownMenu(menu);
        QObject::connect(drop, &TToolbarButton::OnDropdown, drop, [this](bool&, bool&) {
            ++dropdowns;
            if (!clickWhileOpen)
                return;
            // Runs inside the menu's own loop, once the menu shows.
            QTimer::singleShot(0, menu, [this, target = *clickWhileOpen] {
                if (QTest::qWaitFor([this] { return menu->isVisible(); }, 5000))
                    xdotoolClick(target);
            });
            clickWhileOpen.reset();
        });
        other = new TToolbarButton(&window);
        other->setGeometry(160, 60, 40, 22);
        QObject::connect(other, &TToolbarButton::clicked, other, [this] { ++otherClicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QPoint centre(QWidget* w) const { return w->mapToGlobal(w->rect().center()); }

    // Clicks the drop button for real; while the menu is open, clicks at target.
    void dropAndClickWhileOpen(QPoint target)
    {
        clickWhileOpen = target;
        xdotoolClick(centre(drop));
        ASSERT_TRUE(QTest::qWaitFor([this] { return dropdowns >= 1 && !menu->isVisible(); }, 10000));
    }

    QWidget window;
    TToolbarButton* drop = nullptr;
    TToolbarButton* other = nullptr;
    QMenu* menu = nullptr;
    int dropdowns = 0;
    int otherClicks = 0;
    std::optional<QPoint> clickWhileOpen;
};

TEST_F(DropdownX11Test, PressOnTheSameButtonClosesTheMenuWithoutReopeningIt)
{
    dropAndClickWhileOpen(centre(drop));
    // A later click elsewhere is handled after anything the closing press could still cause.
    xdotoolClick(centre(other));
    ASSERT_TRUE(QTest::qWaitFor([this] { return otherClicks == 1; }, 10000));
    EXPECT_EQ(dropdowns, 1);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(DropdownX11Test, HoverFollowsThePointer)
{
    other->SetCaption(QStringLiteral("Other"));
    QStringList events;
    QObject::connect(other, &TToolbarButton::OnMouseEnter, other, [&] { events << QStringLiteral("enter"); });
    QObject::connect(other, &TToolbarButton::OnMouseExit, other, [&] { events << QStringLiteral("exit"); });
    xdotoolMove(window.mapToGlobal(QPoint(120, 110)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !other->underMouse(); }, 10000));
    xdotoolMove(centre(other));
    ASSERT_TRUE(QTest::qWaitFor([this] { return other->CursorInside(); }, 10000));
    EXPECT_TRUE(other->underMouse());
    EXPECT_EQ(other->State(), bsHot);
    EXPECT_EQ(TToolbarButton::HotButton(), other);
    // A click leaves the button pressed-looking only while it runs; the next move over it makes it
    // hot again without leaving it.
    xdotoolClick(centre(other));
    ASSERT_TRUE(QTest::qWaitFor([this] { return otherClicks == 1; }, 10000));
    xdotoolMove(centre(other) + QPoint(3, 1));
    ASSERT_TRUE(QTest::qWaitFor([this] { return other->CursorInside(); }, 10000));
    xdotoolMove(window.mapToGlobal(QPoint(120, 110)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !other->CursorInside(); }, 10000));
    EXPECT_EQ(other->State(), bsUp);
    EXPECT_EQ(TToolbarButton::HotButton(), nullptr);
    EXPECT_EQ(events.first(), QStringLiteral("enter"));
    EXPECT_EQ(events.last(), QStringLiteral("exit"));
}

} // namespace
