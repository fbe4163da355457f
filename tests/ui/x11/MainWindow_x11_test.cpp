// The main window on a real X desktop, driven by real pointer input: a menu of the menu bar
// opened and a command run from it, and a toolbar button clicked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"

using namespace Qt::StringLiterals;
using namespace MainWindowFixture;

namespace {
class MainWindowX11Test : public MainWindowTest { };
} // namespace

TEST_F(MainWindowX11Test, FileMenuRefreshAndTheRefreshButtonWithRealClicks)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    source.tcp.rows = { row(1, 443) };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // A click on "File" opens the menu; a click on its first item refreshes.
    QMenuBar* bar = window->menuBar();
    QAction* file = window->mnuFile->menuAction();
    ASSERT_TRUE(desktop.click(bar->mapToGlobal(bar->actionGeometry(file).center())));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->mnuFile->isVisible(); }, 10000));
    QAction* refresh = act("actRefresh");
    const QPoint item = window->mnuFile->mapToGlobal(window->mnuFile->actionGeometry(refresh).center());
    ASSERT_TRUE(desktop.click(item));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->refreshCount() == 1; }, 10000));
    EXPECT_FALSE(window->mnuFile->isVisible());
    EXPECT_EQ(ConnectionList().Count(), 1);

    // The Refresh button on the toolbar.
    ASSERT_TRUE(desktop.click(window->tb1->mapToGlobal(window->tb1->rect().center())));
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->refreshCount() == 2; }, 10000));
    QTest::qWait(0);
    EXPECT_EQ(window->refreshCount(), 2); // one click, one refresh
}

TEST_F(MainWindowX11Test, ShiftF8FromTheKeyboardShowsAndHidesTheDebugMenu)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(X11Desktop::waitFor([this] { return window->isActiveWindow(); }, 10000));
    auto* debug = window->findChild<QMenu*>(u"mnuDebug"_s);
    ASSERT_NE(debug, nullptr);
    EXPECT_FALSE(debug->menuAction()->isVisible());
    const QStringList key = { u"key"_s, u"shift+F8"_s }; // real input (XTEST) to the active window
    int exitCode = -1;
    desktop.run(u"xdotool"_s, key, &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_TRUE(X11Desktop::waitFor([debug] { return debug->menuAction()->isVisible(); }, 10000));
    desktop.run(u"xdotool"_s, key, &exitCode);
    EXPECT_TRUE(X11Desktop::waitFor([debug] { return !debug->menuAction()->isVisible(); }, 10000));
}
