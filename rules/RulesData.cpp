/*
 * Implements the daily log of RulesData and the free accessors that reach the current
 * Owned<RulesData>.
 */
#include "rules/RulesData.h"

#include <QDir>
#include <QtGlobal>

#include "platform/Paths.h"

using namespace Qt::StringLiterals;

namespace {

RulesData& current()
{
    RulesData* data = Owned<RulesData>::current();
    // Any accessor called while no RulesData owner is alive ends the program here.
    if (!data)
        qFatal("the rules' data was reached with no owner alive");
    return *data;
}

} // namespace

TDailyLog& RulesData::log()
{
    const QString dir = Paths::ExeDir() + u"Logs/"_s;
    // Cleaned paths are compared, so spelling differences such as a trailing slash do not rebuild
    // the log. A rebuilt log takes the wiring stored by setLogWiring.
    if (!m_log || QDir::cleanPath(m_log->dir()) != QDir::cleanPath(dir)) {
        m_log = std::make_unique<TDailyLog>(dir, m_logConnections, m_logSettings);
        m_log->setActions(m_logActions);
    }
    return *m_log;
}

void RulesData::setLogWiring(
    RuleActions* actions, const TConnectionList* connections, const SettingsValues* settings)
{
    m_logActions = actions;
    m_logConnections = connections;
    m_logSettings = settings;
    // An existing log is rewired at once. A log made later gets the stored pointers when it is
    // built.
    if (m_log) {
        m_log->setActions(actions);
        m_log->setConnections(connections, settings);
    }
}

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
    return current().Alerts.PopupPending;
}
TRecentMessages& RecentMessages()
{
    return current().Recent;
}
bool& LastEventWasRule()
{
    return current().LastEventWasRule;
}

QString RecentMessagesText()
{
    return current().Recent.text();
}

TDailyLog& DailyLog()
{
    return current().log();
}
