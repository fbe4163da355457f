/*
 * Stores the start-up facts and reaches the run flags of the live RunState through
 * Owned<RunState>::current(); a flag accessor called with no program alive stops the process with
 * qFatal. DailyRestartDue decides the uptime restart.
 */
#include "core/ProgramState.h"

#include <utility>

#include "framework/Owned.h"

StartupFacts::StartupFacts(QString exeDir)
    : m_exeDir(std::move(exeDir))
{
}

void StartupFacts::setSystemFolders(const QString& windowsDir, const QString& systemDir)
{
    m_windowsDir = windowsDir;
    m_systemDir = systemDir;
}

namespace {

RunState& runState()
{
    RunState* state = Owned<RunState>::current();
    if (!state)
        qFatal("the run's state was reached with no program alive");
    return *state;
}

} // namespace

bool& StartingUp()
{
    return runState().StartingUp;
}
bool& Refreshing()
{
    return runState().Refreshing;
}
bool& ShuttingDown()
{
    return runState().ShuttingDown;
}

bool DailyRestartDue(bool stopMemLeaks, qint64 startTick, qint64 nowTick)
{
    if (!stopMemLeaks)
        return false;
    const qint64 elapsed = nowTick - startTick;
    // A nowTick before startTick is never due; 86,400,000 ms is exactly 1440 minutes and is due.
    return elapsed >= 0 && elapsed / 60000 >= kDailyRestartMinutes;
}
