#include "core/ProgramState.h"

#include "core/Settings.h"
#include "framework/Owned.h"

QString ExeDir;
QString LogFileName;
QString LocalAddress;
QString LocalHostName;
QString WindowsDir;
QString SystemDir;
qint64 StartTick = 0;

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

bool DailyRestartDue(qint64 nowTick)
{
    if (!Settings().stopMemLeaks)
        return false;
    const qint64 elapsed = nowTick - StartTick;
    return elapsed >= 0 && elapsed / 60000 >= kDailyRestartMinutes;
}
