// The main window in the tray, as the program wires it: minimise and restore, the tray hint, the
// connection events' balloons one after another, the flash and the balloon click, on a scripted tray
// and a moved clock.
#include <QApplication>
#include <QTest>
#include <QWindowStateChangeEvent>

#include "controls/toolbars/TBCtls.h"
#include "controls/trayicon/TrayBalloon.h"
#include "core/ConnectionEvents.h"
#include "rules/RuleActions.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmAlert.h"
#include "rules/forms/frmRecentMessages.h"
#include "stats/forms/unStats.h"
#include "tests/ui/TrayStatusFixture.h"
#include "ui/logic/TrayPacer.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"

using namespace Qt::StringLiterals;
using namespace MainWindowParts;

namespace {

const QString kProduct = u"Quorvel Professional 5.2"_s;

using MainTrayTest = TrayStatusTest;

} // namespace

TEST_F(MainTrayTest, MinimizeShowsTheIconHintAndBalloonAndHidesTheWindow)
{
    window->show();
    window->tray().MinimizeToTray();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(tray->visible);
    EXPECT_TRUE(window->tray().trayIconShown());
    EXPECT_TRUE(program->actions().trayIconVisible());
    EXPECT_EQ(tray->tip, kProduct);
    ASSERT_EQ(tray->messages.size(), 1u);
    EXPECT_EQ(tray->messages[0].title, kProduct);
    EXPECT_EQ(tray->messages[0].text,
        TTrayBalloon::bodyText(
            u"Monitoring "_s + window->statusArea().statsWindow()->adapter() + u"\r\r1 connections"_s,
            false));
    EXPECT_EQ(tray->messages[0].icon, QSystemTrayIcon::Information);

    // The balloon goes after 1500 ms, taken down by the program itself.
    tick += 1500;
    MainWindowParts::balloons(window)->pump();
    ASSERT_EQ(tray->messages.size(), 2u);
    EXPECT_TRUE(tray->messages[1].text.isEmpty());
}

TEST_F(MainTrayTest, RestoreHidesTheIconStopsTheFlashAndGivesBackTheWindowState)
{
    window->showMaximized();
    window->tray().MinimizeToTray();
    EXPECT_EQ(window->tray().lastWindowState(), Qt::WindowMaximized);
    window->tray().startTrayFlash();
    tick += 2000; // two ticks: tag back to 1, icon 1
    MainWindowParts::trayFlash(window)->pump();
    EXPECT_EQ(MainWindowParts::trayFlash(window)->tag(), 1);
    EXPECT_EQ(MainWindowParts::tray(window)->iconIndex(), 1);

    window->tray().RestoreFromTray();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_FALSE(tray->visible);
    EXPECT_FALSE(MainWindowParts::trayFlash(window)->active());
    EXPECT_EQ(MainWindowParts::tray(window)->iconIndex(), 0);
    EXPECT_FALSE(MainWindowParts::balloons(window)->current().has_value()); // nothing left for a hidden icon
    EXPECT_FALSE(program->actions().trayIconVisible());
}

TEST_F(MainTrayTest, WithoutATrayTheWindowIsMinimisedNotHidden)
{
    tray->available = false;
    window->show();
    window->tray().MinimizeToTray();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(tray->visible);
    EXPECT_TRUE(tray->messages.empty());
}

TEST_F(MainTrayTest, TheWindowManagersMinimiseGoesToTheTray)
{
    window->show();
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(tray->visible);
    EXPECT_EQ(window->tray().lastWindowState(), Qt::WindowNoState);
    // Hidden once the state change is through.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    window->tray().RestoreFromTray();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainTrayTest, ConnectionEventBalloonsQueueEachForItsTime)
{
    TestSettings().connEvents = 0; // in the tray
    window->show();
    window->tray().MinimizeToTray();
    tick += 1500;
    MainWindowParts::balloons(window)->pump(); // the minimise balloon is gone
    const size_t before = tray->messages.size();

    program->events().addConnectionEvent(u"New Connection"_s, u"first.example"_s);
    program->events().addConnectionEvent(u"New Connection"_s, u"second.example"_s);
    // The first shows at once; the second waits its turn without anything waiting.
    ASSERT_EQ(tray->messages.size(), before + 1);
    EXPECT_EQ(tray->messages.back().text, u"first.example"_s);
    EXPECT_EQ(MainWindowParts::balloons(window)->waiting(), 1u);
    tick += 2499;
    MainWindowParts::balloons(window)->pump();
    EXPECT_EQ(tray->messages.size(), before + 1);
    tick += 1;
    MainWindowParts::balloons(window)->pump();
    ASSERT_EQ(tray->messages.size(), before + 3); // taken down, then the next
    EXPECT_TRUE(tray->messages[before + 1].text.isEmpty());
    EXPECT_EQ(tray->messages.back().text, u"second.example"_s);
}

TEST_F(MainTrayTest, BalloonTextsFromOutsideShowAsPlainText)
{
    TestSettings().connEvents = 0;
    window->tray().MinimizeToTray();
    tick += 1500;
    MainWindowParts::balloons(window)->pump();
    program->events().addConnectionEvent(u"<b>Rule</b> & <i>x</i>"_s, u"<a href=\"x\">host</a> & co"_s);
    const ScriptedTray::Message& m = tray->messages.back();
    // The tray's own balloon reads markup in its title: the title comes escaped, the text as it is
    // (that balloon shows its text plain).
    EXPECT_TRUE(m.title.contains(u"&lt;b&gt;Rule&lt;/b&gt; &amp; &lt;i&gt;x&lt;/i&gt;"_s))
        << m.title.toStdString();
    EXPECT_EQ(m.text, u"<a href=\"x\">host</a> & co"_s);
    // Where the notification server reads markup in the body, the body goes escaped.
    EXPECT_EQ(TTrayBalloon::bodyText(m.text, true), u"&lt;a href=&quot;x&quot;&gt;host&lt;/a&gt; &amp; co"_s);
}

TEST_F(MainTrayTest, RulesWriteTheHintAndFlashThroughTheActions)
{
    window->tray().MinimizeToTray();
    RuleActions& actions = program->actions();
    actions.setTrayHint(u"bad.example met rule #3"_s);
    EXPECT_EQ(tray->tip, u"bad.example met rule #3"_s);
    actions.startTrayFlash();
    EXPECT_TRUE(MainWindowParts::trayFlash(window)->active());
    tick += 1000;
    MainWindowParts::trayFlash(window)->pump();
    tick += 1000;
    MainWindowParts::trayFlash(window)->pump();
    EXPECT_EQ(MainWindowParts::tray(window)->iconIndex(), 1);
    actions.stopTrayFlash();
    EXPECT_FALSE(MainWindowParts::trayFlash(window)->active());
    EXPECT_EQ(MainWindowParts::tray(window)->iconIndex(), 0);
}

TEST_F(MainTrayTest, BalloonClickShowsTheAlertWindowAfterARuleElseTheRecentMessages)
{
    window->tray().MinimizeToTray();
    ASSERT_NE(frmAlert, nullptr);
    ASSERT_NE(frmRecentMessages, nullptr);
    LastEventWasRule() = true;
    emit tray->messageClicked();
    EXPECT_TRUE(frmAlert->isVisible());
    EXPECT_FALSE(frmRecentMessages->isVisible());
    frmAlert->hide();

    RecentMessages().add(u"New Connection"_s, u"10:00:00"_s, u"x.example"_s);
    LastEventWasRule() = false;
    emit tray->messageClicked();
    EXPECT_TRUE(frmRecentMessages->isVisible());
    EXPECT_FALSE(frmAlert->isVisible());
}

TEST_F(MainTrayTest, DoubleClickOnTheIconRestoresAndTheMenuIsTheTraysMenu)
{
    QMenu menu;
    window->tray().setTrayMenu(&menu);
    EXPECT_EQ(MainWindowParts::tray(window)->popupMenu(), &menu);
    window->tray().MinimizeToTray();
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(tray->visible);
}

TEST_F(MainTrayTest, TrayButtonMinimisesAndTheTrayMenusRestoreBringsTheWindowBack)
{
    // The window hands its own tray menu to the icon.
    EXPECT_EQ(MainWindowParts::tray(window)->popupMenu(), static_cast<QMenu*>(popupMenu(window, "traypop")));
    window->show();
    ASSERT_TRUE(toolbarButton(window, "tb3")->isEnabled());
    toolbarButton(window, "tb3")->Click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(tray->visible);

    QAction* restore = window->findChild<QAction*>(u"actRestore"_s);
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(popupMenu(window, "traypop")->actions().contains(restore));
    EXPECT_TRUE(restore->isEnabled());
    restore->trigger();
    EXPECT_FALSE(window->isVisible()); // a moment after the menu closes, not at once
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->isVisible(); }, 5000));
    EXPECT_FALSE(tray->visible);
}
