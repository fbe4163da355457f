/*
 * Keeps the session's recent messages as blocks, newest first, with a running length, and routes
 * each connection event to the view bar or a tray balloon. ProgramEvents feeds the monitor core's
 * events into these functions and the daily log. Inside a batch it reads the clock once and hands
 * that time text to every event, while running the log's batch alongside.
 */
#include "rules/unRecentMessages.h"

#include "core/Settings.h"
#include "framework/Clock.h"
#include "rules/RuleActions.h"
#include "rules/RuleText.h"
#include "rules/RulesData.h"

using namespace Qt::StringLiterals;

void TRecentMessages::add(const QString& title, const QString& timeText, const QString& text)
{
    // For title "A", time "10:00:00" and text "x", the block is "A [10:00:00]\r\nx\r\n\r\n".
    QString block = title % u" ["_s % timeText % u"]\r\n"_s % text % u"\r\n\r\n"_s;
    m_length += block.size();
    m_blocks.push_front(std::move(block));
    if (m_length > kMaxLength)
        clear();
}

QString TRecentMessages::text() const
{
    QString out;
    out.reserve(m_length);
    for (const QString& block : m_blocks)
        out += block;
    return out;
}

QString TRecentMessages::newest(qsizetype maxChars) const
{
    if (m_length <= maxChars)
        return text();
    if (m_blocks.empty() || maxChars <= 0)
        return {};
    if (m_blocks.front().size() > maxChars)
        return m_blocks.front().left(maxChars);
    QString out;
    // Whole blocks are taken from the newest and stop at the first that would overflow: with
    // maxChars 100 and blocks of 60 and 50 characters, only the 60 is returned.
    for (const QString& block : m_blocks) {
        if (out.size() + block.size() > maxChars)
            break;
        out += block;
    }
    return out;
}

void TRecentMessages::clear()
{
    m_blocks.clear();
    m_length = 0;
}

void AddRecentMessage(TRecentMessages& messages, const QString& title, const QString& text)
{
    messages.add(
        RuleText::oneLine(title), RuleText::longTime(Clock::now().time()), RuleText::keepLineBreaks(text));
}

void AddConnectionEvent(RulesData& data, const SettingsValues& settings, const QString& title,
    const QString& text, RuleActions& actions)
{
    AddConnectionEventAt(data, settings, title, text, RuleText::longTime(Clock::now().time()), actions);
}

void AddConnectionEventAt(RulesData& data, const SettingsValues& settings, const QString& title,
    const QString& text, const QString& timeText, RuleActions& actions)
{
    const QString safeTitle = RuleText::oneLine(title);
    const QString safeText = RuleText::keepLineBreaks(text);

    // Whether the event was a rule's is judged only by "Rule" appearing in the cleaned title.
    data.LastEventWasRule = safeTitle.contains(u"Rule"_s);
    // Any balloon still showing is hidden for every event, even one that only gets recorded.
    actions.hideTrayBalloon();
    data.Recent.add(safeTitle, timeText, safeText);

    const int mode = settings.connEvents;
    if ((mode == 1 || mode == 2) && actions.viewBarOpen()) {
        QString line = safeText;
        // The view bar takes one line, so each CR LF is turned into " / ".
        line.replace(u"\r\n"_s, u" / "_s);
        actions.addViewBarEvent(safeTitle % u" : "_s % line);
    } else if ((mode == 0 || mode == 2) && actions.trayIconVisible()) {
        actions.showTrayBalloon(safeTitle, safeText);
    }
}

ProgramEvents::ProgramEvents(RuleActions& actions, RulesData& data, const SettingsValues& settings)
    : m_actions(actions)
    , m_data(data)
    , m_settings(settings)
{
}

void ProgramEvents::addConnectionEvent(const QString& title, const QString& text)
{
    if (m_batchDepth == 0) {
        AddConnectionEvent(m_data, m_settings, title, text, m_actions);
        return;
    }
    // Reading the local time sets up the time zone at every call: once for the batch's events.
    if (m_batchTime.isEmpty())
        m_batchTime = RuleText::longTime(Clock::now().time());
    AddConnectionEventAt(m_data, m_settings, title, text, m_batchTime, m_actions);
}

void ProgramEvents::addLogLine(const QString& line)
{
    m_data.log().AddLogLine(line, m_settings);
}

void ProgramEvents::beginBatch()
{
    ++m_batchDepth;
    m_data.log().beginBatch();
}

void ProgramEvents::endBatch()
{
    // Only the outermost end clears the shared time, but the log's endBatch runs on every call so
    // its depth stays in step with this one's.
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        m_batchTime.clear();
    m_data.log().endBatch();
}
