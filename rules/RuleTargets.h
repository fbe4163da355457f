#pragma once

#include <functional>

#include <QString>

#include "core/Connection.h"

struct TRule;

// The places that events, rule actions and alerts reach outside this folder. Each routine has a
// harmless default (for the kill and the process names, the connection table's own routines) so the
// rules run and test on their own; the window or service that is the real target installs its routine
// at start-up: the view bar, the tray, the e-mail sender, the lookup tools, the hosts-file banish,
// the alert window and the Logs menus.
namespace RuleTargets {

// View bar: whether it is open, and one entry appended to its scrolling event queue.
extern std::function<bool()> ViewBarOpen;
extern std::function<void(const QString& entry)> AddViewBarEvent;

// Tray icon: whether it is visible (the program is minimised), a balloon shown or hidden without
// blocking, the hint text, and the flash timer started or stopped (stopping puts the normal image back).
extern std::function<bool()> TrayIconVisible;
extern std::function<void(const QString& title, const QString& text)> ShowTrayBalloon;
extern std::function<void()> HideTrayBalloon;
extern std::function<void(const QString& hint)> SetTrayHint;
extern std::function<void()> StartTrayFlash;
extern std::function<void()> StopTrayFlash;

// Connection table: closes the connection with this key. True on success.
extern std::function<bool(const TConnKey& key)> KillConnection;
// The main window's Kill command on the selected row (the AutoKill commands run it).
extern std::function<void()> KillSelectedRow;
// Process snapshot: the name of the process that owns a row, empty when it is not in the snapshot.
extern std::function<QString(const TConnection& row)> ProcessNameOf;

// Rule e-mail: starts sending the rule's message for a row. Returns false when no send started;
// otherwise done(ok) is called later on the GUI thread when the send has ended.
extern std::function<bool(const TRule& rule, const TConnection& row, std::function<void(bool ok)> done)>
    SendRuleEmail;
// The lookup tools window for a remote address and its host name.
extern std::function<void(const QString& address, const QString& hostName)> ShowLookupTools;
// Plays a sound file without blocking.
extern std::function<void(const QString& fileName)> PlaySound;
// Adds a host name to the hosts-file banish list.
extern std::function<void(const QString& hostName)> BanishHost;
// The lookup tools window on one of its pages for an address, started at once
// (kLookupTraceroute, kLookupWhois with the regional registry's server, kLookupNetBios).
enum LookupPage {
    kLookupTraceroute = 1,
    kLookupWhois = 2,
    kLookupNetBios = 7,
};
extern std::function<void(int page, const QString& address)> RunLookupTool;
// The rule editor on one rule, headed caption; true when the user pressed OK (the rule then changed).
extern std::function<bool(TRule& rule, const QString& caption)> EditRule;
// The options dialog on its rules page.
extern std::function<void()> EditRules;
// Shows the alert window at a position of the alert list.
extern std::function<void(int position)> ShowAlertWindow;
// Rebuilds the Logs menus after a new day's log file was created.
extern std::function<void()> RebuildLogsMenu;

// Restores every routine to its default (tests).
void resetAll();

} // namespace RuleTargets
