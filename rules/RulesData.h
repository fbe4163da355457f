#pragma once

#include "framework/Owned.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"

// What the rules keep while the program runs: the rules, the alerts and the recent messages.
// The program owns one as an Owned<RulesData> (a test may own its own); RuleList(), AlertList(),
// AlertPopupPending(), RecentMessages() and LastEventWasRule() reach the current owner's.
struct RulesData {
    TRuleList Rules;
    TMessageAlertList Alerts;
    // Set by every add of kind "%"; the refresh clears it at its start.
    bool AlertPopupPending = false;
    TRecentMessages Recent;
    // Whether the latest event was a rule's.
    bool LastEventWasRule = false;
};
