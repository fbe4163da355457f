#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QWidget;
class RuleActions;
class SettingsStore;
class TConnectionList;
struct RulesData;
struct TConnection;

// The AutoKill and AutoKill + Banish commands on the selected row (null: nothing selected): the
// rule is made in data's rules (AutoKill), then the box tells the user what was done.
void AutoKillCommand(RulesData& data, const TConnection* selected, bool banish, RuleActions& actions);

// The Logs menus: the popup of the Logs toolbar button and the main menu's Logs item, over data's
// daily log, with Enable Logging switched through the settings store (neither owned; both outlive
// the object). Rebuilt whenever a day's log is created, logging is switched, or the owner asks.
// Either menu may be null or go first.
class TLogsMenus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLogsMenus)

public:
    // Remembers both menus and builds them now.
    TLogsMenus(
        SettingsStore& settings, RulesData& data, QMenu* logsPop, QMenu* mnuLogs, QObject* parent = nullptr);

    // Rebuilds the Logs menus: the files of today and the 10 days before (today first), then
    // Enable Logging, Show all Logs and Log Viewer.
    void BuildLogsMenu();
    // The Enable Logging command: switches lDoLog through the settings store (which saves it and
    // tells the running program); switching on writes today's file at once.
    void enLogs1Click();
    // Opens the Logs folder.
    void showLogsClick();

private:
    void fillLogsMenu(QMenu* menu, const QString& suffix);

    SettingsStore& m_settings;
    RulesData& m_data;
    QPointer<QMenu> m_logsPop;
    QPointer<QMenu> m_mnuLogs;
};

// Fills the Rules menu: View Alerts, Ignored this Session and Enabled (rebuilt each time the menu
// opens), and Edit Rules...., over the rows of conns and data's rules and alerts.
// Its commands go to actions. conns, data and actions must outlive the menu.
void InstallRulesMenu(QMenu* rulesMenu, TConnectionList& conns, RulesData& data, RuleActions& actions);
// Rebuilds the three submenus of InstallRulesMenu.
void Rules1Click(QMenu* viewAlerts, QMenu* ignored, QMenu* enabled, TConnectionList& conns, RulesData& data,
    RuleActions& actions);
