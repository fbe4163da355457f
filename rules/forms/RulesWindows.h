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
// An alert's text changed (its e-mail's outcome came): the alert window shows it anew when it is
// the one on show.
void RefreshShownAlert();
// Plays a sound file through Qt Multimedia without blocking (the effect "ruleSound", a child of
// the application). False, with nothing played, when the file is not a readable file.
bool PlayRuleSound(const QString& fileName);
