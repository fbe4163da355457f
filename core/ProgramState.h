#pragma once

#include <QString>
#include <QtGlobal>

// The program-wide state of the running monitor, set by the start-up routine and the refresh
// command. GUI thread only. (StatusBaseText and the connection counts live with the connection
// table, ConnectionTable.h.)

// The data folder with its trailing "/": base of every data file, log and temporary file.
extern QString ExeDir;
// The daily log of this run: ExeDir + "Logs/" + the start date as "mmm-dd-yy" + ".txt".
extern QString LogFileName;
// Dotted address of the interface that carries the default route; empty when there is none.
extern QString LocalAddress;
// The host name (at most 128 characters); empty on failure.
extern QString LocalHostName;
// The counterparts of the Windows and system folders ("/" and "/usr/bin").
extern QString WindowsDir;
extern QString SystemDir;
// Monotonic milliseconds taken at start-up: base of the uptime and of the daily restart.
extern qint64 StartTick;
// The state of one run of the program, owned by the program (an Owned<RunState>; a new program
// starts from these values). The accessors below reach the current owner's; there must be one.
struct RunState {
    // True from program start until the start-up routine ends.
    bool StartingUp = true;
    // True while the refresh command polls and repaints. Commands that change the connection list
    // do nothing while it is set.
    bool Refreshing = false;
    // Set as the first step of shut-down.
    bool ShuttingDown = false;
};
bool& StartingUp();
bool& Refreshing();
bool& ShuttingDown();

// Minutes of uptime after which the daily restart runs (when stopMemLeaks is on).
constexpr qint64 kDailyRestartMinutes = 1440;
// True when the daily restart is due: stopMemLeaks on and at least 1440 whole minutes since
// StartTick on the monotonic clock.
bool DailyRestartDue(qint64 nowTick);
