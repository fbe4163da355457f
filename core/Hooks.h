#pragma once

#include <functional>

#include <QString>

// The ways the monitor core reaches the subsystems built on top of it (name resolution,
// rules and logs, the main window). Each hook has a harmless default so the core runs
// and tests on its own; start-up installs the real routines.
namespace Hooks {

// Name cache (names/LookupCache): the name to show for an address text; never blocks.
extern std::function<QString(const QString& ip)> ResolveHostName;
// Name cache: the cached value of an address text, empty when none.
extern std::function<QString(const QString& ip)> CacheValueOf;
// Name cache: number of lookups pending.
extern std::function<int()> PendingLookups;
// Port database (names/readport): the short service name of a port, empty when unknown.
extern std::function<QString(int port)> PortShortName;
// Recognized names (names/unRecognize): applied to the connection list after each refresh.
extern std::function<void()> ApplyRecognizedNames;

// Connection events (rules/unRecentMessages).
extern std::function<void(const QString& title, const QString& text)> AddConnectionEvent;
// Daily log (rules/): writes one line, with the time prefix when llTimestamp is on.
extern std::function<void(const QString& line)> AddLogLine;

// Main window: the status bar's first panel (seven blanks + text).
extern std::function<void(const QString& text)> SetStatusText;
// Main window: status panel 6 (pending lookups / connection counts).
extern std::function<void(const QString& text)> SetPendingStatusText;
// Main window: the refresh countdown on or off.
extern std::function<void(bool on)> SetAutoRefresh;
// Bulk lookup window (names/): when it is open and visible, counts one more resolved address and
// returns true; otherwise returns false and the status bar shows the pending lookups instead.
extern std::function<bool()> CountBulkLookupResolved;

// Restores every hook to its default (tests).
void resetAll();

} // namespace Hooks
