/*
 * Keeps one process-list snapshot in a function-local static and answers name and path queries
 * from it. RetakeProcessSnapshot replaces it in place, so every later query that names no snapshot
 * sees the new list. GetProcessDetails combines the snapshot's path, the file's metadata and a
 * version source into a ProcessDetails, and describes the kernel without either.
 */
#include "core/ProcessNames.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "platform/NetTables.h"
#include "platform/VersionSource.h"

using namespace Qt::StringLiterals;

namespace {

Processes::ProcessSnapshot& snapshotStorage()
{
    // Built on first use and shared by every caller; since the object itself is reused, references
    // from CurrentProcessSnapshot stay valid across retakes.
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
    // The snapshot's error is checked first: after a failed take, every pid gets an empty path.
    return snapshot.error() != 0 ? QString() : snapshot.path(pid);
}

QString GetProcessPath(quint32 pid)
{
    return GetProcessPath(snapshotStorage(), pid);
}

QString OwnerProcessName(quint32 pid)
{
    // Pid 0 never reaches the snapshot, so a row with no visible owner shows an empty name.
    return pid == 0 ? QString() : GetProcessName(pid);
}

namespace {

QString versionText(const Version::VersionData& v, int item, const std::array<uint16_t, 4>& numbers)
{
    if (!v.found)
        return {};
    if (!v.items[size_t(item)].isEmpty())
        return v.items[size_t(item)];
    // Only the numbers remain: {10, 0, 19041, 1} gives "10.0.19041.1".
    return u"%1.%2.%3.%4"_s.arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}

// The kernel: a kernel thread (pid 0, or the low "system" pid 4 when it has no executable).
bool isKernel(quint32 pid)
{
    return pid == 0 || (pid == 4 && GetProcessPath(pid).isEmpty());
}

} // namespace

bool GetProcessDetails(quint32 pid, ProcessDetails& details, QString& error, Version::VersionSource* source)
{
    details = ProcessDetails {};
    // The kernel test runs before the snapshot error check, so pid 0, and pid 4 whenever its path
    // is empty (also after a failed take), are described as the kernel.
    if (isKernel(pid)) {
        details.fileName = Processes::kernelName();
        details.description = Processes::kernelDetails();
        details.productName = u"Linux"_s;
        details.modified = u"???"_s;
        return true;
    }
    if (const int failed = snapshotStorage().error(); failed != 0) {
        // The process list could not be read: the window shows why.
        error = NetTables::errorText(failed);
        return false;
    }
    const QString path = GetProcessPath(pid);
    const QFileInfo file(path);
    // An empty path covers pids the snapshot lacks; the exists test covers a path whose file is
    // not there.
    if (path.isEmpty() || !file.exists()) {
        error = u"Could not find the process EXE file."_s;
        return false;
    }
    std::shared_ptr<Version::VersionSource> shared;
    // The default source is held in a local shared_ptr, which keeps it alive while read runs.
    if (!source) {
        shared = Version::defaultSource();
        source = shared.get();
    }
    const Version::VersionData v = source->read(path);
    details.path = path;
    details.fileName = file.fileName();
    details.fileVersion = versionText(v, Version::kFileVersion, v.fileVersion);
    details.productVersion = versionText(v, Version::kProductVersion, v.productVersion);
    details.description = v.items[Version::kFileDescription];
    details.company = v.items[Version::kCompanyName];
    details.productName = v.items[Version::kProductName];
    details.comments = v.items[Version::kComments];
    details.internalName = v.items[Version::kInternalName];
    details.copyright = v.items[Version::kLegalCopyright];
    const QDateTime modified = file.lastModified();
    details.modified = modified.isValid() ? QLocale().toString(modified.date(), QLocale::ShortFormat) + u' '
            + modified.time().toString(u"h:mm:ss AP"_s)
                                          : u"???"_s;
    return true;
}
