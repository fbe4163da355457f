/*
 * Shows the rules in a tree with one checkable row per rule, holding its number and address, and
 * six word-wrapped labels below that summarise the selected rule. Each change made here goes
 * straight into the shared rule list: ticking a row, adding, editing, deleting or clearing. The
 * change is then written through saveRules at once, with an error box when that fails. While
 * refreshBusy reports a refresh, each edit is refused and a tick is undone by refilling. fillRules
 * rebuilds the tree from the list and raises m_fillingRules, so the check states it sets are not
 * taken as user ticks.
 */
#include "ui/options/RulesPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/MessageBox.h"
#include "rules/forms/frmEditRule.h"
#include "rules/unRules.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

// rules may be null; the list then stays empty and every edit returns early. saveRules may be
// empty; changes then stay in memory with no message.
TRulesPage::TRulesPage(
    TRuleList* rules, std::function<bool()> saveRules, std::function<bool()> refreshing, QWidget* parent)
    : TOptionsPage(parent)
    , m_rules(rules)
    , m_saveRules(std::move(saveRules))
    , m_refreshing(std::move(refreshing))
{
    QVBoxLayout* v = content();
    auto* group = new QGroupBox(u"Rules"_s, this);
    // Column 0 holds both the rule's index and its check box, which is why ruleTicked only reacts
    // to column 0.
    rulesLV = listView(group, "rulesLV", { u"Rule #"_s, u"Address"_s });
    btnRuleAdd = button(group, "btnRuleAdd", u"&Add"_s);
    btnRuleEdit = button(group, "btnRuleEdit", u"&Edit"_s);
    btnRuleDelete = button(group, "btnRuleDelete", u"&Delete"_s);
    btnRuleClear = button(group, "btnRuleClear", u"&Clear all"_s);
    group->setLayout(listWithButtons(rulesLV, { btnRuleAdd, btnRuleEdit, btnRuleDelete, btnRuleClear }));
    v->addWidget(group);
    // summary and names are parallel arrays: entry i of names becomes the object name of the label
    // stored through entry i of summary. Both must keep the same order and length, and that order
    // is also the labels' top-to-bottom order.
    QLabel** summary[]
        = { &lblRuleAddr, &lblRulePorts, &lblRuleConns, &lblRuleTime, &lblRuleProcess, &lblRuleActions };
    const char* names[] = { "lblRuleAddr", "lblRulePorts", "lblRuleConns", "lblRuleTime", "lblRuleProcess",
        "lblRuleActions" };
    for (size_t i = 0; i < std::size(summary); ++i) {
        *summary[i] = label(this, QString());
        (*summary[i])->setObjectName(QString::fromLatin1(names[i]));
        (*summary[i])->setWordWrap(true);
        v->addWidget(*summary[i]);
    }

    connect(btnRuleAdd, &QPushButton::clicked, this, &TRulesPage::addRule);
    connect(btnRuleEdit, &QPushButton::clicked, this, &TRulesPage::editRule);
    connect(btnRuleDelete, &QPushButton::clicked, this, &TRulesPage::deleteRule);
    connect(btnRuleClear, &QPushButton::clicked, this, &TRulesPage::clearRules);
    connect(rulesLV, &QTreeWidget::itemDoubleClicked, this, &TRulesPage::editRule);
    // The selection is all that selectedRule reads, so a selection change must refresh both the
    // buttons and the summary.
    connect(rulesLV, &QTreeWidget::itemSelectionChanged, this, [this] {
        updateRuleButtons();
        showRuleSummary();
    });
    // itemChanged also fires for the check states fillRules sets; ruleTicked filters those out
    // with m_fillingRules.
    connect(rulesLV, &QTreeWidget::itemChanged, this, &TRulesPage::ruleTicked);
}

// The row index is used as the rule index, which holds because fillRules adds the rows in list
// order.
void TRulesPage::ruleTicked(QTreeWidgetItem* item, int column)
{
    if (m_fillingRules || column != 0 || !m_rules)
        return;
    // A tick during a refresh is refused, and refilling puts the box back to the rule's stored
    // state.
    if (refreshBusy()) {
        fillRules();
        return;
    }
    const int number = rulesLV->indexOfTopLevelItem(item);
    if (number < 0 || number >= m_rules->Count())
        return;
    const bool on = item->checkState(0) == Qt::Checked;
    TRule* rule = m_rules->Items(number);
    // A tick that matches the stored flag changes nothing, so nothing is saved.
    if (rule->enabled == on)
        return;
    rule->enabled = on;
    saveRulesOrSay();
}

// Delegates to PageControls::refreshBusy with the refreshing callback and the title of the window
// holding this page.
bool TRulesPage::refreshBusy() const
{
    return PageControls::refreshBusy(m_refreshing, window()->windowTitle());
}

void TRulesPage::saveRulesOrSay()
{
    // A false return shows the error naming RulesFileName(), but the change stays in the list in
    // memory.
    if (m_saveRules && !m_saveRules())
        MsgBox::show(u"The rules could not be saved to "_s + RulesFileName(), u"Error"_s, MsgBox::kIconError);
}

void TRulesPage::fillRules()
{
    m_fillingRules = true;
    rulesLV->clear();
    if (m_rules) {
        for (int i = 0; i < m_rules->Count(); ++i) {
            const TRule& rule = *m_rules->Items(i);
            // Column 0 shows the index i, the number that selectedRule returns and that the edit
            // title uses; for example, the third rule shows 2.
            auto* item = new QTreeWidgetItem(rulesLV, { QString::number(i), rule.ipTrig });
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, rule.enabled ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_fillingRules = false;
    // clear() drops the selection, so the buttons and the summary are brought back in line after
    // every refill.
    updateRuleButtons();
    showRuleSummary();
}

void TRulesPage::updateRuleButtons()
{
    // currentItem can stay set after the selection is cleared, so the item must also be selected.
    const bool selected = rulesLV->currentItem() && rulesLV->currentItem()->isSelected();
    btnRuleEdit->setEnabled(selected);
    btnRuleDelete->setEnabled(selected);
    btnRuleClear->setEnabled(rulesLV->topLevelItemCount() > 0);
}

// Each action that is set adds its name plus ", ", and the last separator is chopped for a full
// stop. For example, a rule with only killConn and lookup gives "Kill Conn, Lookup.". A rule with
// no actions gives the fixed sentence instead.
QString TRulesPage::RuleActionsText(const TRule& rule)
{
    QString text;
    if (!rule.runProg.isEmpty())
        text += u"Run program, "_s;
    if (!rule.runURL.isEmpty())
        text += u"Load URL, "_s;
    if (!rule.playWav.isEmpty())
        text += u"Play WAV, "_s;
    if (!rule.msgAlertTxt.isEmpty())
        text += u"Msg Alert, "_s;
    if (!rule.sendEmailTo.isEmpty())
        text += u"Send Email, "_s;
    if (rule.killConn)
        text += u"Kill Conn, "_s;
    if (rule.lookup)
        text += u"Lookup, "_s;
    if (text.isEmpty())
        return u"No actions for this rule."_s;
    text.chop(2);
    return text + u"."_s;
}

int TRulesPage::selectedRule() const
{
    QTreeWidgetItem* item = rulesLV->currentItem();
    const int number = item && item->isSelected() ? rulesLV->indexOfTopLevelItem(item) : -1;
    // Returns -1 when no row is selected, m_rules is null, or the row number lies past the end of
    // the rule list.
    return m_rules && number >= 0 && number < m_rules->Count() ? number : -1;
}

void TRulesPage::showRuleSummary()
{
    const int number = selectedRule();
    if (number < 0) {
        for (QLabel* l :
            { lblRuleAddr, lblRulePorts, lblRuleConns, lblRuleTime, lblRuleProcess, lblRuleActions })
            l->clear();
        return;
    }
    const TRule& rule = *m_rules->Items(number);
    // A port of 0 or less means any port; for example, lportTrig 0 shows "Lport [any]" and 80
    // shows "Lport [80]".
    const auto port = [](int p) { return p > 0 ? QString::number(p) : u"any"_s; };
    lblRuleAddr->setText(u"Addr: "_s + rule.ipTrig);
    lblRulePorts->setText(
        u"Lport ["_s + port(rule.lportTrig) + u"] --- Rport ["_s + port(rule.rportTrig) + u"]"_s);
    lblRuleConns->setText(u"Req. "_s + QString::number(rule.connectionsTrig) + u" connections"_s);
    lblRuleTime->setText(u"Present for "_s + QString::number(rule.timeTrig) + u" seconds"_s);
    lblRuleProcess->setText(u"Process: "_s + rule.prcTrig);
    lblRuleActions->setText(RuleActionsText(rule));
}

void TRulesPage::addRule()
{
    if (refreshBusy())
        return;
    if (!m_rules)
        return;
    // The editor's result is not checked, so the list is saved and refilled either way.
    // topLevelItem(-1) returns null on an empty list, which skips the scroll.
    AddRuleWithEditor(window(), *m_rules);
    saveRulesOrSay();
    fillRules();
    if (QTreeWidgetItem* last = rulesLV->topLevelItem(rulesLV->topLevelItemCount() - 1))
        rulesLV->scrollToItem(last);
}

void TRulesPage::editRule()
{
    if (refreshBusy())
        return;
    const int number = selectedRule();
    if (number < 0)
        return;
    // Edits the rule in place and uses the same number as column 0 in the title. Only a true
    // return leads to a save.
    if (!ExecRuleEditor(window(), *m_rules->Items(number), u"Edit Rule #"_s + QString::number(number)))
        return;
    saveRulesOrSay();
    fillRules();
    // The refill dropped the selection, so the same row number is selected again; that selection
    // change puts the summary back on the edited rule.
    if (QTreeWidgetItem* again = rulesLV->topLevelItem(number)) {
        rulesLV->setCurrentItem(again);
        again->setSelected(true);
    }
}

void TRulesPage::deleteRule()
{
    if (refreshBusy())
        return;
    const int number = selectedRule();
    if (number < 0)
        return;
    // Later rules move up one index, and the refill renumbers them; with the selection gone, Edit
    // and Delete turn off.
    m_rules->Delete(number);
    saveRulesOrSay();
    fillRules();
}

void TRulesPage::clearRules()
{
    if (refreshBusy())
        return;
    // The list is cleared only when the user confirms with OK.
    if (!m_rules
        || MsgBox::show(u"Delete all rules?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
            != MsgBox::kIdOk)
        return;
    m_rules->Clear();
    saveRulesOrSay();
    fillRules();
}
