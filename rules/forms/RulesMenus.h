#pragma once

#include <functional>

class QMenu;
class QWidget;
class RuleActions;
class SettingsStore;
struct TConnection;

// The AutoKill and AutoKill + Banish commands on the selected row (null: nothing selected): the
// rule is made (AutoKill), then the box tells the user what was done.
void AutoKillCommand(const TConnection* selected, bool banish, RuleActions& actions);

// The Logs menus: the popup of the Logs toolbar button and the main menu's Logs item. Rebuilt
// whenever a day's log is created, logging is switched, or the caller asks.
// Remembers both menus and rebuilds them now.
void SetLogsMenus(QMenu* logsPop, QMenu* mnuLogs);
// Rebuilds the remembered Logs menus: the files of today and the 10 days before (today first),
// then Enable Logging, Show all Logs and Log Viewer.
void BuildLogsMenu();
// The Enable Logging command: switches lDoLog through the settings store set below (which saves it
// and tells the running program); switching on writes today's file at once. Nothing without a store.
void enLogs1Click();
void SetLogsMenuSettings(SettingsStore* settings);
// Opens the Logs folder.
void showLogsClick();

// Fills the Rules menu: View Alerts, Ignored this Session and Enabled (rebuilt each time the menu
// opens), and Edit Rules....
// Its commands go to actions (which must outlive the menu).
void InstallRulesMenu(QMenu* rulesMenu, RuleActions& actions);
// Rebuilds the three submenus of InstallRulesMenu.
void Rules1Click(QMenu* viewAlerts, QMenu* ignored, QMenu* enabled, RuleActions& actions);
