/*
 * Defines the outside routines as global std::function objects and gives each one a default. Most
 * defaults do nothing or return false. The kill and process-name defaults forward to the
 * connection table and the process snapshot. resetAll runs during static initialisation through
 * kInstalled. The program's windows replace single routines later, and tests call resetAll again
 * to restore every default.
 */
#include "rules/RuleTargets.h"

#include "core/ConnectionTable.h"
#include "core/ProcessNames.h"

namespace RuleTargets {

std::function<bool()> ViewBarOpen;
std::function<void(const QString&)> AddViewBarEvent;
std::function<bool()> TrayIconVisible;
std::function<void(const QString&, const QString&)> ShowTrayBalloon;
std::function<void()> HideTrayBalloon;
std::function<void(const QString&)> SetTrayHint;
std::function<void()> StartTrayFlash;
std::function<void()> StopTrayFlash;
std::function<bool(const TConnKey&)> KillConnection;
std::function<void()> KillSelectedRow;
std::function<QString(const TConnection&)> ProcessNameOf;
std::function<bool(const TRule&, const TConnection&, std::function<void(bool)>)> SendRuleEmail;
std::function<void(const QString&, const QString&)> ShowLookupTools;
std::function<void(const QString&)> PlaySound;
std::function<void(const QString&)> BanishHost;
std::function<void(int, const QString&)> RunLookupTool;
std::function<bool(TRule&, const QString&)> EditRule;
std::function<void()> EditRules;
std::function<void(int)> ShowAlertWindow;
std::function<void()> RebuildLogsMenu;

void resetAll()
{
    ViewBarOpen = [] { return false; };
    AddViewBarEvent = [](const QString&) {};
    TrayIconVisible = [] { return false; };
    ShowTrayBalloon = [](const QString&, const QString&) {};
    HideTrayBalloon = [] {};
    SetTrayHint = [](const QString&) {};
    StartTrayFlash = [] {};
    StopTrayFlash = [] {};
    // The leading :: reaches the connection table's free function of the same name, not this
    // namespace's variable.
    KillConnection = [](const TConnKey& key) { return ::KillConnection(key); };
    KillSelectedRow = [] {};
    // The name is looked up by the row's process id.
    ProcessNameOf = [](const TConnection& row) { return GetProcessName(row.ProcessID); };
    // Returning false means no send started, so the done callback is never called.
    SendRuleEmail = [](const TRule&, const TConnection&, std::function<void(bool)>) { return false; };
    ShowLookupTools = [](const QString&, const QString&) {};
    PlaySound = [](const QString&) {};
    BanishHost = [](const QString&) {};
    RunLookupTool = [](int, const QString&) {};
    // False is read as Cancel, so the caller treats the rule as unchanged.
    EditRule = [](TRule&, const QString&) { return false; };
    EditRules = [] {};
    ShowAlertWindow = [](int) {};
    RebuildLogsMenu = [] {};
}

namespace {
// Installs the defaults before main() runs, so no routine is ever empty.
const bool kInstalled = (resetAll(), true);
} // namespace

} // namespace RuleTargets
