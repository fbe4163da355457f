#pragma once

#include <functional>

#include "ui/options/OptionsPage.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TRuleList;
struct TRule;

// The Rules page: the program's rules, edited at once (each change is written to their file
// whatever the dialog's end), with a summary of the selected one.
class TRulesPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRulesPage)

public:
    // rules: the program's rules; saveRules writes them to their file; refreshing: whether a
    // refresh is under way (the rules then wait).
    TRulesPage(
        TRuleList* rules, std::function<bool()> saveRules, std::function<bool()> refreshing, QWidget* parent);

    void fillRules();
    void deleteRule();
    void clearRules();
    // The summary below the list for the selected rule.
    void showRuleSummary();

    // The summary's action line.
    static QString RuleActionsText(const TRule& rule);

    QTreeWidget* rulesLV = nullptr;
    QPushButton* btnRuleAdd = nullptr;
    QPushButton* btnRuleEdit = nullptr;
    QPushButton* btnRuleDelete = nullptr;
    QPushButton* btnRuleClear = nullptr;
    QLabel* lblRuleAddr = nullptr;
    QLabel* lblRulePorts = nullptr;
    QLabel* lblRuleConns = nullptr;
    QLabel* lblRuleTime = nullptr;
    QLabel* lblRuleProcess = nullptr;
    QLabel* lblRuleActions = nullptr;

private:
    void addRule();
    void editRule();
    void updateRuleButtons();
    // The number of the selected rule; -1 when none is.
    int selectedRule() const;
    void ruleTicked(QTreeWidgetItem* item, int column);
    bool refreshBusy() const;
    void saveRulesOrSay();

    TRuleList* m_rules;
    std::function<bool()> m_saveRules;
    std::function<bool()> m_refreshing;
    bool m_fillingRules = false;
};
