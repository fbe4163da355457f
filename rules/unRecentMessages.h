#pragma once

#include <deque>

#include <QString>

#include "core/ConnectionEvents.h"

class RuleActions;
struct RulesData;
struct SettingsValues;

// The session's recent-messages text: connection events, newest first.
// Events are kept as blocks with a running length and the text is built only when it is read,
// so a burst of thousands of events costs linear time; the text is the same as prepending each
// block to one string.
class TRecentMessages final {
public:
    // Beyond this many characters the text is emptied (the newest event with it).
    static constexpr qsizetype kMaxLength = 200000;

    // Prepends title + " [" + time + "]\r\n" + text + "\r\n\r\n".
    void add(const QString& title, const QString& timeText, const QString& text);
    // The whole text, newest block first. O(length).
    QString text() const;
    // The newest blocks whose total length fits in maxChars (whole blocks only; when even the
    // newest block is longer, its first maxChars characters).
    QString newest(qsizetype maxChars) const;
    qsizetype length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    void clear();

private:
    std::deque<QString> m_blocks; // newest first
    qsizetype m_length = 0;
};

// The program's recent messages and whether the latest event was a rule's: the current RulesData
// owner's (rules/RulesData.h).
TRecentMessages& RecentMessages();
bool& LastEventWasRule();

// The recent-messages text (RecentMessages().text()).
QString RecentMessagesText();

// Records a message in messages only (no balloon, no view bar): the program's own news, such as a
// desktop service that is missing.
void AddRecentMessage(TRecentMessages& messages, const QString& title, const QString& text);

// Records one event in data's recent messages (and whether it was a rule's) and shows it where the
// settings' connEvents says: the view bar's queue when connEvents is 1 or 2 and the bar is open,
// else a tray balloon when connEvents is 0 or 2 and the tray icon is visible, else it is only
// recorded. Control characters other than line breaks are blanked.
void AddConnectionEvent(RulesData& data, const SettingsValues& settings, const QString& title,
    const QString& text, RuleActions& actions);
// The same, at a time given as its text in the long time format.
void AddConnectionEventAt(RulesData& data, const SettingsValues& settings, const QString& title,
    const QString& text, const QString& timeText, RuleActions& actions);

// The program's connection events for the monitor core: AddConnectionEvent above and the daily
// log's AddLogLine, on data and with the settings (none owned).
class ProgramEvents final : public ConnectionEventSink {
public:
    ProgramEvents(RuleActions& actions, RulesData& data, const SettingsValues& settings);
    void addConnectionEvent(const QString& title, const QString& text) override;
    void addLogLine(const QString& line) override;
    // Inside a batch, every event carries the time of the batch's first one, and the daily log's
    // batch runs with it.
    void beginBatch() override;
    void endBatch() override;

private:
    RuleActions& m_actions;
    RulesData& m_data;
    const SettingsValues& m_settings;
    int m_batchDepth = 0;
    QString m_batchTime; // of the batch's first event (empty until then)
};
