#include "rules/RulesData.h"

#include <QDir>
#include <QtGlobal>

#include "platform/Paths.h"

using namespace Qt::StringLiterals;

namespace {

RulesData& current()
{
    RulesData* data = Owned<RulesData>::current();
    if (!data)
        qFatal("the rules' data was reached with no owner alive");
    return *data;
}

} // namespace

TRuleList& RuleList()
{
    return current().Rules;
}
TMessageAlertList& AlertList()
{
    return current().Alerts;
}
bool& AlertPopupPending()
{
    return current().AlertPopupPending;
}
TRecentMessages& RecentMessages()
{
    return current().Recent;
}
bool& LastEventWasRule()
{
    return current().LastEventWasRule;
}

TDailyLog& DailyLog()
{
    RulesData& data = current();
    const QString dir
        = data.LogDirForTesting.isEmpty() ? Paths::ExeDir() + u"Logs/"_s : data.LogDirForTesting;
    if (!data.Log || QDir::cleanPath(data.Log->dir()) != QDir::cleanPath(dir)) {
        RuleActions* actions = data.Log ? data.Log->actions() : nullptr; // the new folder keeps the wiring
        data.Log = std::make_unique<TDailyLog>(dir);
        data.Log->setActions(actions);
    }
    return *data.Log;
}

void setDailyLogDirForTesting(const QString& dir)
{
    RulesData& data = current();
    data.LogDirForTesting = dir;
    data.Log.reset();
}
