// Process names and details from the snapshot of the running system.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include "core/ProcessNames.h"
#include "framework/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "platform/NetTables.h"
#include "platform/VersionSource.h"
#include "tests/support/RunningCopy.h"

using namespace Qt::StringLiterals;

namespace {

// Version reader that returns the preset data for any path and records each path it was asked for,
// so tests can check which file GetProcessDetails read and whether it read one at all.
class FakeVersions final : public Version::VersionSource {
public:
    Version::VersionData data;
    QStringList asked;
    Version::VersionData read(const QString& path) override
    {
        asked << path;
        return data;
    }
};

// A process ID the tests take to be unused, for the not-found paths.
constexpr quint32 kNoSuchPid = 0x7ffffff0;

TEST(ProcessNames, OwnNameAndPathFromTheSnapshot)
{
    // Names and paths come from a process snapshot, so it is taken again to be sure it includes
    // this test process.
    RetakeProcessSnapshot();
    const quint32 me = quint32(getpid());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(GetProcessName(me), QFileInfo(exe).fileName());
    // Both sides are canonicalized so that symbolic links in the executable path cannot cause a
    // mismatch.
    EXPECT_EQ(QFileInfo(GetProcessPath(me)).canonicalFilePath(), exe);
    EXPECT_TRUE(GetProcessName(kNoSuchPid).isEmpty());
    EXPECT_TRUE(GetProcessPath(kNoSuchPid).isEmpty());
    // PID 0 gets a fixed name rather than one looked up from the snapshot.
    EXPECT_EQ(GetProcessName(0), u"[kernel]"_s);
    // A row with no owner (time-wait, or another user's socket we may not see) shows no name.
    EXPECT_TRUE(OwnerProcessName(0).isEmpty());
    EXPECT_EQ(OwnerProcessName(me), GetProcessName(me));
}

TEST(ProcessNames, DetailsMapTheVersionItems)
{
    RetakeProcessSnapshot();
    FakeVersions versions;
    versions.data.found = true;
    versions.data.items[Version::kCompanyName] = u"Maker"_s;
    versions.data.items[Version::kFileDescription] = u"A tool"_s;
    versions.data.items[Version::kInternalName] = u"tool"_s;
    versions.data.items[Version::kLegalCopyright] = u"(c) Maker"_s;
    versions.data.items[Version::kProductName] = u"toolpkg"_s;
    versions.data.items[Version::kComments] = u"https://example.org"_s;
    versions.data.items[Version::kFileVersion] = u"1.2-3~deb12u1"_s;
    versions.data.productVersion = { 1, 2, 0, 0 }; // no product version text: the numbers show

    ProcessDetails d;
    QString error;
    // The version source is given as the last argument and must be asked exactly once, for the
    // process's own path.
    ASSERT_TRUE(GetProcessDetails(quint32(getpid()), d, error, &versions));
    EXPECT_EQ(versions.asked, QStringList { d.path });
    EXPECT_EQ(d.fileName, QFileInfo(d.path).fileName());
    EXPECT_EQ(d.company, u"Maker"_s);
    EXPECT_EQ(d.description, u"A tool"_s);
    EXPECT_EQ(d.internalName, u"tool"_s);
    EXPECT_EQ(d.copyright, u"(c) Maker"_s);
    EXPECT_EQ(d.productName, u"toolpkg"_s);
    EXPECT_EQ(d.comments, u"https://example.org"_s);
    EXPECT_EQ(d.fileVersion, u"1.2-3~deb12u1"_s);
    // With no product version text, the numeric product version is joined with dots.
    EXPECT_EQ(d.productVersion, u"1.2.0.0"_s);
    EXPECT_NE(d.modified, u"???"_s);

    versions.data = Version::VersionData {}; // a file without version details
    // Without any version data the call still succeeds: the version fields stay empty but the path
    // is filled.
    ASSERT_TRUE(GetProcessDetails(quint32(getpid()), d, error, &versions));
    EXPECT_TRUE(d.fileVersion.isEmpty());
    EXPECT_TRUE(d.productVersion.isEmpty());
    EXPECT_FALSE(d.path.isEmpty());
}

TEST(ProcessNames, DetailsOfAProcessWhoseFileWasReplacedComeFromItsPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"qrv-sleeper"_s);
    // Runs a copy of sleep under a temporary path, so the process's executable path is known and
    // can be removed and replaced while it runs.
    RunningCopy run(u"/bin/sleep"_s, path, { "1000" });
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, path)); // an upgrade put a new file in its place
    RetakeProcessSnapshot();
    // The name still comes from the snapshot even though the file at its path was swapped.
    EXPECT_EQ(GetProcessName(quint32(run.pid())), u"qrv-sleeper"_s);

    FakeVersions versions;
    ProcessDetails d;
    QString error;
    ASSERT_TRUE(GetProcessDetails(quint32(run.pid()), d, error, &versions)) << error.toStdString();
    // Details follow the path the process was started from, now holding the new file, and the
    // versions are read from that path.
    EXPECT_EQ(d.path, path);
    EXPECT_EQ(d.fileName, u"qrv-sleeper"_s);
    EXPECT_EQ(versions.asked, QStringList { path });

    // Removed for good: nothing to read, and the window says so.
    ASSERT_TRUE(QFile::remove(path));
    RetakeProcessSnapshot();
    EXPECT_EQ(GetProcessName(quint32(run.pid())), u"qrv-sleeper"_s);
    // With no file at the path, the name still shows but details fail with the not-found text.
    EXPECT_FALSE(GetProcessDetails(quint32(run.pid()), d, error, &versions));
    EXPECT_EQ(error, u"Could not find the process EXE file."_s);
}

TEST(ProcessNames, KernelAndMissingProcesses)
{
    RetakeProcessSnapshot();
    FakeVersions versions;
    ProcessDetails d;
    QString error;
    // Kernel details are filled without asking the version source, and the description starts with
    // "Linux".
    ASSERT_TRUE(GetProcessDetails(0, d, error, &versions));
    EXPECT_EQ(d.fileName, u"[kernel]"_s);
    EXPECT_TRUE(d.description.startsWith(u"Linux"_s));
    EXPECT_TRUE(versions.asked.isEmpty());

    // An unknown PID fails with the same not-found text before any version read.
    EXPECT_FALSE(GetProcessDetails(kNoSuchPid, d, error, &versions));
    EXPECT_EQ(error, u"Could not find the process EXE file."_s);
    EXPECT_TRUE(versions.asked.isEmpty());
}

} // namespace

namespace {

// A process list that could not be read: the details say why, and no box is shown from here.
TEST(ProcessNames, AnUnreadableProcessListIsReportedToTheCallerNotInABox)
{
    MessageBoxRecorder boxes;
    // The snapshot is pointed at a proc root that does not exist, so take() fails.
    CurrentProcessSnapshot() = Processes::ProcessSnapshot(u"/nonexistent-proc-root"_s);
    EXPECT_FALSE(CurrentProcessSnapshot().take());
    FakeVersions versions;
    ProcessDetails d;
    QString error;
    EXPECT_TRUE(GetProcessPath(quint32(getpid())).isEmpty());
    EXPECT_FALSE(GetProcessDetails(quint32(getpid()), d, error, &versions));
    // The error text is the one for ENOENT, the error of the missing root, passed through
    // NetTables::errorText.
    EXPECT_EQ(error, NetTables::errorText(ENOENT));
    // The failure reaches the caller only through the error string; the recorder shows that no
    // message box was raised.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(versions.asked.isEmpty());

    // Restores the default snapshot and takes it again so later tests see the real process list.
    CurrentProcessSnapshot() = Processes::ProcessSnapshot();
    RetakeProcessSnapshot();
}

} // namespace
