#include "core/ProcessNames.h"

#include "framework/MessageBox.h"
#include "platform/NetTables.h"

using namespace Qt::StringLiterals;

namespace {

Processes::ProcessSnapshot& snapshotStorage()
{
    static Processes::ProcessSnapshot snapshot;
    return snapshot;
}

} // namespace

Processes::ProcessSnapshot& CurrentProcessSnapshot()
{
    return snapshotStorage();
}

void RetakeProcessSnapshot()
{
    // A failed take leaves an empty list: names then come back empty, as for a failed walk.
    snapshotStorage().take();
}

QString GetProcessName(const Processes::ProcessSnapshot& snapshot, quint32 pid)
{
    return snapshot.name(pid);
}

QString GetProcessName(quint32 pid)
{
    return GetProcessName(snapshotStorage(), pid);
}

QString GetProcessPath(const Processes::ProcessSnapshot& snapshot, quint32 pid)
{
    if (snapshot.error() != 0) {
        MsgBox::show(NetTables::errorText(snapshot.error()), u"Error"_s, MsgBox::kIconError);
        return {};
    }
    return snapshot.path(pid);
}

QString GetProcessPath(quint32 pid)
{
    return GetProcessPath(snapshotStorage(), pid);
}

QString OwnerProcessName(quint32 pid)
{
    return pid == 0 ? QString() : GetProcessName(pid);
}
