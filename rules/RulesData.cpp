#include "rules/RulesData.h"

#include <QtGlobal>

namespace {

RulesData& current()
{
    RulesData* data = Owned<RulesData>::current();
    if (!data)
        qFatal("the rules' data was reached with no owner alive");
    return *data;
}

} // namespace

TRuleList& RuleList() { return current().Rules; }
TMessageAlertList& AlertList() { return current().Alerts; }
bool& AlertPopupPending() { return current().AlertPopupPending; }
TRecentMessages& RecentMessages() { return current().Recent; }
bool& LastEventWasRule() { return current().LastEventWasRule; }
