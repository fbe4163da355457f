// The info panel in the main window on a real X desktop: a row clicked with the pointer fills the
// connection page, a tab clicked turns the page; a screenshot of the window is kept for review
// (screenshots/info_panel.png in the build tree).
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include "tests/support/TestPaths.h"
#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/InfoPanel.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;

namespace {
class InfoPanelX11Test : public MainWindowTest { };
} // namespace

TEST_F(InfoPanelX11Test, PanelFollowsTheClickedRowAndTab)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    TInfoPanel* panel = MainWindowParts::infoPanel(window);
    ASSERT_NE(panel, nullptr);
    source.tcp.rows = { row(1, 443), row(2, 80), row(3, 22) };
    window->resize(900, 650);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->setInfoPanelOpen(true);
    window->tb1Click();

    // A click on the second row of the list.
    const QRect second = listView(window)->GetCellRect(1, 2);
    ASSERT_TRUE(desktop.click(listView(window)->viewport()->mapToGlobal(second.center())));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return panel->infIP->text() == u"10.0.0.2"_s; }, 10000));
    EXPECT_EQ(panel->infRPort->text(), u"80"_s);

    // A click on the "Port Info" tab turns the page.
    const QRect tab = panel->tab1->tabRect(TInfoPanel::PortPage);
    ASSERT_TRUE(desktop.click(panel->tab1->mapToGlobal(tab.center())));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return panel->currentPage() == TInfoPanel::PortPage; }, 10000));
    ASSERT_TRUE(
        desktop.click(panel->tab1->mapToGlobal(panel->tab1->tabRect(TInfoPanel::ConnectionPage).center())));
    ASSERT_TRUE(
        X11Desktop::waitFor([&] { return panel->currentPage() == TInfoPanel::ConnectionPage; }, 10000));
    QTest::qWait(100);

    const QRect area = window->frameGeometry();
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(TestBinaryDir() + QStringLiteral("/screenshots"));
    EXPECT_TRUE(shot.save(TestBinaryDir() + QStringLiteral("/screenshots/info_panel.png")));
}
