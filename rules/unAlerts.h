#pragma once

#include <vector>

#include <QDateTime>
#include <QString>

#include "core/Connection.h"

struct TRule;
class RuleActions;
class TConnectionList;
class TRuleList;
struct RulesData;

// A record of one rule match (or of a killed row): when, which rule and connection, what was done.
// The alert remembers its connection by key and remote address and its rule by id, never by
// positions that a refresh or the options dialog can change.
struct TMessageAlert {
    QDateTime Time;
    qint64 TimeTick = 0; // monotonic ms when made: the duplicate window ignores clock changes
    QString Header;
    QString Body;
    QString Actions;
    int RemotePort = 0;
    QString Host;
    int RuleIndex = -1; // the rule's number when the alert was made (shown in texts)
    int ConnectionIndex = -1; // the row's position when the alert was made (shown in texts)
    quint64 RuleId = 0; // the rule's in-memory id; 0 = no rule (the killed-row view)
    TConnKey Key = TConnKey::none();
    QString RemoteIP;
    bool HasConnection = false;
    // Given by the list when the alert is added, unique in the session: finds the alert again
    // after the list changed (an e-mail's outcome comes later).
    quint32 Serial = 0;
};

// The list of alerts; an add that finds kMaxAlerts or more clears it first.
class TMessageAlertList final {
public:
    static constexpr int kMaxAlerts = 50;
    // Alerts of the same rule, host and remote port younger than this are not added again.
    static constexpr qint64 kDuplicateMs = 5 * 60 * 1000;

    int Count() const { return static_cast<int>(m_items.size()); }
    const TMessageAlert& Items(int index) const { return m_items[static_cast<size_t>(index)]; }
    bool isValidIndex(int index) const { return index >= 0 && index < Count(); }
    void Clear() { m_items.clear(); }
    int Add(TMessageAlert alert);
    // The alert with a serial number, or nullptr when it is no longer in the list.
    TMessageAlert* FindBySerial(quint32 serial);
    // How many alerts were ever added (wrapping): tells whether some were added since a moment
    // even when the list was cleared in between.
    quint32 AddedCount() const { return m_added; }
    // Set by every add of kind "%"; the refresh clears it at its start.
    bool PopupPending = false;

private:
    std::vector<TMessageAlert> m_items;
    quint32 m_added = 0;
};

// The program's alerts: the current RulesData owner's (rules/RulesData.h).
TMessageAlertList& AlertList();
// Set by every add of kind "%"; the refresh clears it at its start.
bool& AlertPopupPending();

enum class AlertMode {
    Add = 0,
    View = 1,
};

struct AlertAddResult {
    bool added = false; // a new alert was appended
    int position = -1; // the alert to show (-1: none, the add was dropped as a duplicate)
    bool show = false; // the window should show position now
};

// What became of a rule's e-mail: none started (the throttle held it back, or no part sends
// e-mail), under way, delivered, or failed.
enum class AlertMail {
    None,
    Sending,
    Sent,
    Failed,
};

// Which of a rule's actions were carried out for the row of an alert. The kill's outcome is the
// row's rule icon; showing the alert is the alert itself.
struct AlertActionsDone {
    bool ranProgram = false;
    bool loadedUrl = false;
    bool playedSound = false;
    AlertMail email = AlertMail::None;
    QString emailFailure; // why it failed (AlertMail::Failed)
    bool startedLookup = false;
};

// The body of a rule alert for a row at index.
QString AlertRuleBody(int connectionIndex, const QString& host, int ruleIndex);
// The actions text of a rule for a row whose rule icon is icon: only what was done. The e-mail's
// line: "- Sending Email to " while it is under way, "- Sent Email to " once delivered,
// "- Couldn't send Email to " + recipients + ": " + why when it failed (without ": " when no reason
// is known).
QString AlertActionsText(const TRule& rule, int icon, const AlertActionsDone& done);

// Adds (or in view mode finds) an alert. kind "%" or "/" makes a rule alert whose body and actions
// come from the rule and row; any other kind is the body itself, with no actions.
// rule and row may be null (the killed-row view). In view mode, unless kind is "/", the result
// asks for the window, and actions (when given) shows it. done: what the rule's check did for the
// row (a view made later knows of nothing but the kill). time: the alert's time (invalid: now; a
// rule check gives its own, read once, as reading the local time costs a file check each time).
AlertAddResult AddMessageAlert(TMessageAlertList& list, const QString& header, const QString& kind,
    const TRule* rule, const TConnection* row, int rowIndex, AlertMode mode, RuleActions* actions = nullptr,
    const AlertActionsDone& done = {}, const QDateTime& time = {});

// "View Alert" on a row of the list: icon 10 or 1 shows the rule's alert (of data's rules, added to
// or found in data's alerts), icon 0 the killed view, a row without a rule does nothing.
void ViewAlertForRow(const TConnectionList& conns, RulesData& data, int rowIndex, RuleActions& actions);
// A "View Alerts" item of the Rules menu: the row is found again by key; a row gone does nothing.
void ViewAlertForKey(
    const TConnectionList& conns, RulesData& data, const TConnKey& key, RuleActions& actions);

// The refresh's use of the alerts: at its start the pop-up flag is cleared and a mark of the
// alerts added so far taken; at its end the window is wanted when an alert was added since (also
// when a full list was cleared for it) and an alert of kind "%" was added.
int BeginAlertRefresh(TMessageAlertList& alerts);
bool AlertWindowWanted(const TMessageAlertList& alerts, int addedBefore);

// What the alert window's commands act on, checked at the moment they act.
// The rule of an alert, or nullptr when it was deleted or the alert has none.
TRule* AlertRule(const TRuleList& rules, const TMessageAlert& alert);
// The row of an alert, found by key, or -1 when it is gone.
int AlertRowIndex(const TConnectionList& conns, const TMessageAlert& alert);
