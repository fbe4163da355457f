#pragma once

#include "rules/RuleActions.h"

class QString;
class QWidget;
class TConnectionList;
struct RulesData;

// Start-up of the rules' windows: creates the alert and recent-messages windows (kept for the
// whole run) over data's alerts, rules and recent messages and the rows of conns; the alert
// window's commands go to actions. All must outlive the windows.
void CreateRulesWindows(QWidget* mainWindow, TConnectionList& conns, RulesData& data, RuleActions& actions);
// Deletes the windows CreateRulesWindows made (before their parent goes).
void DestroyRulesWindows();
// Shows the alert window at a position of the alert list; NotAvailable before CreateRulesWindows.
ActionResult ShowAlertWindow(int position);
// Plays a sound file through Qt Multimedia without blocking (the effect "ruleSound", a child of
// the application). False, with nothing played, when the file is not a readable file.
bool PlayRuleSound(const QString& fileName);
