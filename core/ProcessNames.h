#pragma once

#include <QString>

#include "platform/Processes.h"

// Names and paths of the processes that own table rows, from one snapshot of the process list that
// each refresh with owning processes takes anew.

// The snapshot of the last refresh (empty until the first one).
Processes::ProcessSnapshot& CurrentProcessSnapshot();
// Takes a new snapshot in place of the current one; errors leave an empty snapshot.
void RetakeProcessSnapshot();

// The executable file name of process pid (no folder); empty when the snapshot has no such process.
QString GetProcessName(const Processes::ProcessSnapshot& snapshot, quint32 pid);
QString GetProcessName(quint32 pid);
// The full path of the executable of process pid; empty when unknown or unreadable.
// A snapshot that could not be taken is reported through the message box (caption "Error").
QString GetProcessPath(const Processes::ProcessSnapshot& snapshot, quint32 pid);
QString GetProcessPath(quint32 pid);

// The name a table row shows for its owning process: empty for pid 0 (no owner, or one this user
// may not see), else GetProcessName.
QString OwnerProcessName(quint32 pid);
