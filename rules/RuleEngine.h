#pragma once

#include <QString>

class ConnectionEventSink;
class RuleActions;
class TConnectionList;
class TRuleList;
struct RulesData;
struct SettingsValues;
struct TRule;
struct TConnection;

// Tests every enabled, not ignored rule of data against every row (rows in list order, then rules
// in list order) and runs the actions of each match: mark the row, tray hint and flash, event, log
// line (when the settings log rules),
// program, URL, sound, kill, lookup, e-mail (at most once per 30 minutes per rule, never two at
// once; it lists the same actions as the alert), alert. Every row's rule icon is reset to -1 first.
// Cost: linear in rows x rules; the per-host row counts come from the list's own index. A rule
// starts its program, and opens its URL (and a sound file that is not a WAV), at most
// kMaxProgramStartsPerCheck times per call each, once per remote host and port, so a rule that
// matches thousands of rows cannot start thousands of programs or browser tabs. An alert lists
// only the actions that were carried out for its row, in data's alerts. The actions go to
// actions, the events and log lines to events; data's daily log keeps its file open for the call
// (a rule storm writes many lines).
void CheckRules(TConnectionList& conns, RulesData& data, const SettingsValues& settings, RuleActions& actions,
    ConnectionEventSink& events);

constexpr int kMaxProgramStartsPerCheck = 4;
// Thirty minutes between two e-mails of one rule.
constexpr qint64 kEmailIntervalMs = 30LL * 60 * 1000;

// Whether the row meets the rule's conditions; hostCount is the number of rows whose remote
// host name equals this row's. ageSecs: whole seconds since the row was first seen.
bool RuleMatches(
    const TRule& rule, const TConnection& row, int hostCount, qint64 ageSecs, const QString& processName);

// Starts a rule's command line: split into a program and its arguments, never through a shell.
bool RunRuleProgram(const QString& commandLine);

// What the AutoKill commands did, for the window to tell the user in a box: its text, caption and
// MsgBox flags.
struct AutoKillReport {
    bool ruleAdded = false;
    QString text;
    QString caption;
    unsigned flags = 0;
};

// The AutoKill commands on the selected row (null: nothing selected, and the report says so).
// Appends a rule to data's rules that closes connections from the row's address, saves the rules,
// runs the Kill
// command and, with banish, banishes the host name; the report tells what was done and what is
// not available. Shows nothing itself.
AutoKillReport AutoKill(RulesData& data, const TConnection* selected, bool banish, RuleActions& actions);
