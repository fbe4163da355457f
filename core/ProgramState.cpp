#include "core/ProgramState.h"

#include "core/Settings.h"

QString ExeDir;
QString LogFileName;
QString LocalAddress;
QString LocalHostName;
QString WindowsDir;
QString SystemDir;
qint64 StartTick = 0;
bool StartingUp = true;
bool Refreshing = false;
bool ShuttingDown = false;

bool DailyRestartDue(qint64 nowTick)
{
    if (!Settings.stopMemLeaks)
        return false;
    const qint64 elapsed = nowTick - StartTick;
    return elapsed >= 0 && elapsed / 60000 >= kDailyRestartMinutes;
}
