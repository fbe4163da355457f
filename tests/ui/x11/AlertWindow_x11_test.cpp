// The alert window on a real X desktop, where it stays on top of the other windows: an alert that
// comes while a modal dialog runs waits for the dialog's end and is then used with real clicks; one
// that shows when a modal dialog begins steps aside until it ends; the rule editor opened from the
// alert lies above it, so that a real click on the editor reaches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "names/forms/unLookup.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmAlert.h"
#include "rules/forms/frmEditRule.h"
#include "rules/unRules.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/unOptions.h"

using namespace Qt::StringLiterals;
using namespace MainWindowFixture;

namespace {

class AlertWindowX11Test : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        CreateRulesWindows(window, program->table().list(), program->rulesData(), program->actions());
        // A rule with its own alert text for the row to 10.0.0.4.
        auto rule = std::make_unique<TRule>();
        rule->ipTrig = u"10.0.0.4"_s;
        rule->msgAlertTxt = u"Look"_s;
        rule->enabled = true;
        RuleList().Add(std::move(rule));
    }

    // A refresh that finds the rule's row: its alert pops up.
    void refreshWithAlert()
    {
        source.tcp.rows = { row(4, 22) };
        window->tb1Click();
        ASSERT_EQ(AlertList().Count(), 1);
    }

    // A real click on a button, in the middle of it.
    static bool clickOn(QWidget* button)
    {
        return X11Desktop::instance()->click(button->mapToGlobal(button->rect().center()));
    }
};

} // namespace

// Regression: an alert that came while a modal dialog ran lay over the dialog and could not be used
// or closed until the dialog ended. It waits, shows when the dialog ends, and is used then; an alert
// on show when a modal dialog begins steps aside for it.
TEST_F(AlertWindowX11Test, AnAlertWaitsForAModalDialogThenIsUsable)
{
    QRV_REQUIRE_DESKTOP();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The Options dialog, shown as its button shows it; a refresh meanwhile brings the alert.
    bool shownDuringDialog = true;
    bool waited = false;
    onModal<TfrmOptions>([&](TfrmOptions* options) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
        refreshWithAlert();
        QTest::qWait(200); // time for a window that would map to map
        shownDuringDialog = frmAlert->isVisible();
        waited = frmAlert->waitingForModal();
        ASSERT_TRUE(clickOn(options->btnCancel));
        X11Desktop::waitFor([options] { return !options->isVisible(); }, 10000);
    });
    program->ShowOptions(TfrmOptions::GeneralPage, true);
    EXPECT_FALSE(shownDuringDialog);
    EXPECT_TRUE(waited);
    ASSERT_TRUE(X11Desktop::waitFor([] { return frmAlert->isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAlert));
    EXPECT_EQ(frmAlert->lblHeader->text(), u"Look"_s);

    // On show when another modal dialog begins: hidden while it runs, back after it.
    bool hiddenDuringDialog = false;
    onModal<TfrmOptions>([&](TfrmOptions* options) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
        hiddenDuringDialog = X11Desktop::waitFor([] { return !frmAlert->isVisible(); }, 10000);
        ASSERT_TRUE(clickOn(options->btnCancel));
        X11Desktop::waitFor([options] { return !options->isVisible(); }, 10000);
    });
    program->ShowOptions(TfrmOptions::GeneralPage, true);
    EXPECT_TRUE(hiddenDuringDialog);
    ASSERT_TRUE(X11Desktop::waitFor([] { return frmAlert->isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAlert));

    // Usable: a real click on its OK closes it.
    ASSERT_TRUE(clickOn(frmAlert->btnOK));
    EXPECT_TRUE(X11Desktop::waitFor([] { return !frmAlert->isVisible(); }, 10000));
}

// Regression: "Edit Rule" opened the rule editor below the alert, which stays on top: the editor's
// header, tabs and first conditions were hidden and a click did not reach them. The editor opens
// above the alert: a real click on its first condition, where the alert lies, ticks it.
TEST_F(AlertWindowX11Test, TheRuleEditorOpensAboveTheAlert)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    refreshWithAlert();
    ASSERT_TRUE(frmAlert->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAlert));

    bool ticked = false;
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        QCheckBox* first = editor->chkMinConns;
        const QPoint target = first->mapToGlobal(first->rect().center());
        // The alert over the editor's first condition.
        frmAlert->move(target - QPoint(frmAlert->width() / 2, frmAlert->height() / 2));
        ASSERT_TRUE(X11Desktop::waitFor(
            [&] { return desktop.windowGeometry(frmAlert->winId()).contains(target); }, 10000));
        const bool before = first->isChecked();
        ASSERT_TRUE(desktop.click(target));
        ticked = X11Desktop::waitFor([&] { return first->isChecked() != before; }, 5000);
        editor->btnCancel->click();
    });
    frmAlert->btnEdit->click();
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(frmAlert->isVisible()); // the alert stays while its editor runs
}

// Regression: a lookup of the alert's Actions menu opened the lookup tools window, which belongs to
// the whole program, beside the alert; the alert, which stays on top, came up over it again with
// the next alert and hid the tools' tabs and fields from clicks. While the alert shows, the lookup
// window stays above it: a real click on a tab where the alert lies selects the tab. Once the alert
// has closed the two are apart again: the next alert comes up above the lookup window.
TEST_F(AlertWindowX11Test, TheLookupToolsOpenedFromTheAlertStayAboveIt)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    // The rule's rows on the loopback network: the lookup asks nothing beyond this machine.
    RuleList().Items(0)->ipTrig = u"127.0.0.4"_s;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    source.tcp.rows = { TestTcpRow(4, 22, 0x7F000000u) };
    window->tb1Click();
    ASSERT_EQ(AlertList().Count(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAlert));

    // Actions > NBlookup, with real clicks. The button runs its menu in an event loop of its own:
    // the item is clicked from inside it.
    TfrmLookup& lookup = program->lookupWindow();
    lookup.setNbtstatOptions({ .port = 137, .tries = 1, .tryTimeoutMs = 200 });
    QMenu* menu = frmAlert->popActions;
    bool itemClicked = false;
    QTimer menuWatch;
    menuWatch.setInterval(20);
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        if (itemClicked || !menu->isVisible())
            return;
        itemClicked = true;
        desktop.click(menu->mapToGlobal(menu->actionGeometry(frmAlert->actNBlookup).center()));
    });
    menuWatch.start();
    ASSERT_TRUE(clickOn(frmAlert->btnActions));
    ASSERT_TRUE(X11Desktop::waitFor(
        [&] { return lookup.isVisible() && lookup.currentTab() == TfrmLookup::kNbTab; }, 10000));
    menuWatch.stop();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lookup));

    // The next alert comes up (a connection to another port) and lies over the WhoIs tab.
    source.tcp.rows.push_back(TestTcpRow(4, 23, 0x7F000000u));
    window->tb1Click();
    ASSERT_EQ(AlertList().Count(), 2);
    const QPoint whois = lookup.tabs->mapToGlobal(lookup.tabs->tabRect(TfrmLookup::kWhoisTab).center());
    frmAlert->move(whois - QPoint(frmAlert->width() / 2, frmAlert->height() / 2));
    ASSERT_TRUE(X11Desktop::waitFor(
        [&] { return desktop.windowGeometry(frmAlert->winId()).contains(whois); }, 10000));
    ASSERT_TRUE(desktop.click(whois));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return lookup.currentTab() == TfrmLookup::kWhoisTab; }, 5000));
    EXPECT_TRUE(frmAlert->isVisible());

    // The alert closed and a third one come: it shows above the lookup window, and a real click on
    // its OK where the lookup window lies reaches the alert.
    frmAlert->btnOK->click();
    ASSERT_TRUE(X11Desktop::waitFor([] { return !frmAlert->isVisible(); }, 10000));
    // The window manager is told that the lookup window belongs to no other window any more (the
    // alert comes back under the same window id).
    const auto owner = [&] {
        return desktop.run(u"xprop"_s, { u"-id"_s, QString::number(lookup.winId()), u"WM_TRANSIENT_FOR"_s });
    };
    EXPECT_TRUE(X11Desktop::waitFor([&] { return owner().contains(u"not found"_s); }, 10000))
        << owner().toStdString();
    source.tcp.rows.push_back(TestTcpRow(4, 24, 0x7F000000u));
    window->tb1Click();
    ASSERT_EQ(AlertList().Count(), 3);
    ASSERT_TRUE(X11Desktop::waitFor([] { return frmAlert->isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAlert));
    // Its OK moved onto the Finger tab. Where the alert lies is asked of the X server, and the move
    // is made again from there until the OK lies on the tab: the window manager may still place the
    // new alert after it is first exposed, and the toolkit learns of that later.
    const QPoint fingerTab = lookup.tabs->mapToGlobal(lookup.tabs->tabRect(TfrmLookup::kFingerTab).center());
    const QRect okInAlert(frmAlert->btnOK->mapTo(frmAlert, QPoint()), frmAlert->btnOK->size());
    const auto okOnScreen
        = [&] { return okInAlert.translated(desktop.windowGeometry(frmAlert->winId()).topLeft()); };
    bool okOnTab = false;
    for (int attempt = 0; attempt < 5 && !okOnTab; ++attempt) {
        frmAlert->move(frmAlert->pos() + fingerTab - okOnScreen().center());
        okOnTab = X11Desktop::waitFor([&] { return okOnScreen().contains(fingerTab); }, 2000);
    }
    ASSERT_TRUE(okOnTab);
    ASSERT_TRUE(desktop.click(fingerTab));
    EXPECT_TRUE(X11Desktop::waitFor([] { return !frmAlert->isVisible(); }, 5000));
    EXPECT_EQ(lookup.currentTab(), TfrmLookup::kWhoisTab);
    EXPECT_TRUE(lookup.isVisible());
}
