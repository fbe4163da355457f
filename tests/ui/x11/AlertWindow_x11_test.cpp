// The alert window on a real X desktop, where it stays on top of the other windows: the rule editor
// opened from the alert lies above it, so that a real click on the editor reaches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmAlert.h"
#include "rules/forms/frmEditRule.h"
#include "rules/unRules.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/X11Desktop.h"
#include "tests/ui/MainWindowFixture.h"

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
};

} // namespace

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
