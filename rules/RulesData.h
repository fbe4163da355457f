#pragma once

#include <memory>

#include <QString>

#include "framework/Owned.h"
#include "rules/unAlerts.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"

class TConnectionList;

// What the rules keep while the program runs: the rules, the alerts, the recent messages and the
// daily log. The program owns one as an Owned<RulesData> and hands it to the parts that use it (a
// test may own its own); RuleList(), AlertList(), AlertPopupPending(), RecentMessages(),
// LastEventWasRule() and DailyLog() reach the current owner's, for the program's wiring and tests.
struct RulesData {
    TRuleList Rules;
    TMessageAlertList Alerts;
    TRecentMessages Recent;
    // Whether the latest event was a rule's.
    bool LastEventWasRule = false;
    // What the rules file holds as far as this run knows: the text the list had when it was loaded
    // or last saved. Saving an unchanged list leaves the file alone.
    QString RulesOnDisk;
    // False until the file loaded, and for the run when it was refused or unreadable: saving then
    // would replace the user's rules by the list of this run.
    bool RulesLoaded = false;

    // The daily log in the data folder's "Logs/" (made on first use, and anew when the data folder
    // moved); it keeps the wiring of setLogWiring.
    TDailyLog& log();
    // Where the log reports a write failure and asks for the Logs menus to be rebuilt, and the
    // connections a new day's file lists with the settings its lines follow (none owned; null: none).
    void setLogWiring(
        RuleActions* actions, const TConnectionList* connections, const SettingsValues* settings);

private:
    std::unique_ptr<TDailyLog> m_log;
    RuleActions* m_logActions = nullptr;
    const TConnectionList* m_logConnections = nullptr;
    const SettingsValues* m_logSettings = nullptr;
};
