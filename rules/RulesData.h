#pragma once

#include <memory>

#include <QString>

#include "framework/Owned.h"
#include "rules/unAlerts.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"

// What the rules keep while the program runs: the rules, the alerts, the recent messages and the
// daily log. The program owns one as an Owned<RulesData> (a test may own its own); RuleList(),
// AlertList(), AlertPopupPending(), RecentMessages(), LastEventWasRule() and DailyLog() reach the
// current owner's.
struct RulesData {
    TRuleList Rules;
    TMessageAlertList Alerts;
    // Set by every add of kind "%"; the refresh clears it at its start.
    bool AlertPopupPending = false;
    TRecentMessages Recent;
    // Whether the latest event was a rule's.
    bool LastEventWasRule = false;
    // The daily log, made on first use in its folder: ExeDir + "Logs/", or the folder a test set.
    std::unique_ptr<TDailyLog> Log;
    QString LogDirForTesting;
};
