/*
 * Defines the hook objects and their defaults. An address resolves to itself, and lookups and
 * names come back empty or zero. Events, log lines and status texts are dropped, and the bulk
 * lookup window counts nothing.
 */
#include "core/Hooks.h"

namespace Hooks {

std::function<QString(const QString&)> ResolveHostName;
std::function<QString(const QString&)> CacheValueOf;
std::function<int()> PendingLookups;
std::function<QString(int)> PortShortName;
std::function<void()> ApplyRecognizedNames;
std::function<void(const QString&, const QString&)> AddConnectionEvent;
std::function<void(const QString&)> AddLogLine;
std::function<void(const QString&)> SetStatusText;
std::function<void(const QString&)> SetPendingStatusText;
std::function<void(bool)> SetAutoRefresh;
std::function<bool()> CountBulkLookupResolved;

// Reassigns every hook, so a routine installed at start-up or by a test is replaced.
void resetAll()
{
    ResolveHostName = [](const QString& ip) { return ip; };
    CacheValueOf = [](const QString&) { return QString(); };
    PendingLookups = [] { return 0; };
    PortShortName = [](int) { return QString(); };
    ApplyRecognizedNames = [] {};
    AddConnectionEvent = [](const QString&, const QString&) {};
    AddLogLine = [](const QString&) {};
    SetStatusText = [](const QString&) {};
    SetPendingStatusText = [](const QString&) {};
    SetAutoRefresh = [](bool) {};
    // Returning false sends the pending-lookup count to the status bar instead.
    CountBulkLookupResolved = [] { return false; };
}

namespace {
// Installs the defaults before main() runs, so no hook is ever empty.
const bool kInstalled = (resetAll(), true);
} // namespace

} // namespace Hooks
