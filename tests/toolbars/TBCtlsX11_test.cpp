// The toolbar button's drop-down under a real X server with real input (xdotool): a press that
// closes the menu over the same button does not drop it again.
// Runs on the private desktop of the x11 harness; without it every test is skipped.
#include "controls/toolbars/TBCtls.h"
#include "tests/support/X11Desktop.h"

#include <optional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// Moves the pointer to a global point and clicks the left button there.
void xdotoolClick(QPoint global)
{
    QProcess::startDetached(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
        { QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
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
        drop->OnDropdown = [this](bool&, bool&) {
            ++dropdowns;
            if (!clickWhileOpen)
                return;
            // Runs inside the menu's own loop, once the menu shows.
            QTimer::singleShot(0, menu, [this, target = *clickWhileOpen] {
                if (QTest::qWaitFor([this] { return menu->isVisible(); }, 5000))
                    xdotoolClick(target);
            });
            clickWhileOpen.reset();
        };
        other = new TToolbarButton(&window);
        other->setGeometry(160, 60, 40, 22);
        other->OnClick = [this] { ++otherClicks; };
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

} // namespace
