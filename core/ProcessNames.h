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
// The full path of the executable of process pid; empty when unknown or unreadable, or when the
// snapshot could not be taken.
QString GetProcessPath(const Processes::ProcessSnapshot& snapshot, quint32 pid);
QString GetProcessPath(quint32 pid);

// The name a table row shows for its owning process: empty for pid 0 (no owner, or one this user
// may not see), else GetProcessName.
QString OwnerProcessName(quint32 pid);

namespace Version {
class VersionSource;
}

// What the process page of the info panel and the process information window show of a process.
struct ProcessDetails {
    QString path; // full path of the executable; empty for the kernel
    QString fileName; // its file name ("[kernel]" for the kernel)
    QString fileVersion; // the version text, else "a.b.c.d" from the numbers
    QString description; // version item 1
    QString company; // item 0
    QString productName; // item 7
    QString productVersion; // the product version text, else its numbers
    QString modified; // the file's modification date and time, "???" when unreadable
    QString comments; // item 9
    QString internalName; // item 3
    QString copyright; // item 4
};

// Fills details for process pid from the current snapshot and the version source (the program's
// shared one when none is given). Pid 0 is the kernel (described from uname). False, with
// "Could not find the process EXE file." in error, when the executable cannot be found, or with
// the reason (errno text) when the process list could not be read. Shows nothing itself.
bool GetProcessDetails(
    quint32 pid, ProcessDetails& details, QString& error, Version::VersionSource* source = nullptr);
