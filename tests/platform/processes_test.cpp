// Ending processes through a pidfd, names of processes whose file went away, the kernel entry and
// privilege checks.
#include "platform/Processes.h"

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/RunningCopy.h"

namespace {

TEST(Terminate, RefusesIdsThatAreNotAProcess)
{
    for (const qint64 pid : { qint64(0), qint64(-1), qint64(-4242), qint64(1) << 40 })
        EXPECT_EQ(Processes::terminateProcess(pid), EINVAL) << pid;
}

// The forked child waits in pause() until a signal arrives, and _exit leaves without running the
// parent's exit handlers or test teardown in the copy.
TEST(Terminate, SendsSigtermToTheProcess)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    EXPECT_EQ(Processes::terminateProcess(child), 0);
    int status = 0;
    // Reaping here frees the id, so the second terminateProcess call below has no process left to
    // reach.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGTERM's default action ends the child, so it must report a signalled end with SIGTERM
    // rather than a normal exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // Gone and reaped: nothing left to signal.
    EXPECT_EQ(Processes::terminateProcess(child), ESRCH);
}

// Anyone can name a program: its name is shown without bidirectional controls or line breaks.
TEST(Names, ProgramNamesAreShownOnOneLineWithoutBidirectionalControls)
{
    QTemporaryDir dir;
    // The file name holds U+202E, a right-to-left override, and a line break; the expected name
    // "eviltxt.exe x" shows the override dropped and the line break turned into a space.
    const QString exe = dir.filePath(QStringLiteral("evil\u202Etxt.exe\nx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    // Only the owner may read and run the copy, which is enough for this process to start it.
    ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));
    QProcess child;
    child.start(exe, { QStringLiteral("30") });
    ASSERT_TRUE(child.waitForStarted(5000));
    Processes::ProcessSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    // processId() is a qint64, while the snapshot is keyed by quint32.
    const auto pid = quint32(child.processId());
    EXPECT_EQ(snapshot.name(pid), QStringLiteral("eviltxt.exe x"));
    EXPECT_EQ(snapshot.path(pid), exe); // the path stays what it is: it is used to open the file
    // Ends the sleep early so the test does not wait out its 30 seconds.
    child.kill();
    child.waitForFinished(5000);
}

// The snapshot's entry of a process, taken anew.
Processes::ProcessEntry entryOf(pid_t pid)
{
    // A new snapshot on every call, so the entry reflects the file as it is after each change the
    // caller makes.
    Processes::ProcessSnapshot snapshot;
    EXPECT_TRUE(snapshot.take());
    const Processes::ProcessEntry* e = snapshot.find(quint32(pid));
    // A missing process gives a default entry, so the caller's checks fail on its fields instead
    // of dereferencing null.
    return e ? *e : Processes::ProcessEntry {};
}

TEST(Snapshot, AProcessWhoseFileWasRemovedOrReplacedKeepsItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("qrv-sleeper"));
    // The program runs from the copy at path with argument 1000, so the link the kernel reports
    // for it is path itself.
    RunningCopy run(QStringLiteral("/bin/sleep"), path, { "1000" });
    ASSERT_GT(run.pid(), 0);
    Processes::ProcessEntry e = entryOf(run.pid());
    EXPECT_EQ(e.exePath, path);
    EXPECT_FALSE(e.exeDeleted);

    // Removed: the kernel marks the link " (deleted)".
    ASSERT_TRUE(QFile::remove(path));
    // After removal the reported path is still the plain path, without the kernel's suffix, and
    // the removal shows only in exeDeleted.
    e = entryOf(run.pid());
    EXPECT_EQ(e.fileName(), QStringLiteral("qrv-sleeper"));
    EXPECT_EQ(e.exePath, path);
    EXPECT_TRUE(e.exeDeleted);

    // Replaced, as an upgrade does: the name and the path lead to the new file.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    Processes::ProcessSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    EXPECT_EQ(snapshot.name(quint32(run.pid())), QStringLiteral("qrv-sleeper"));
    EXPECT_EQ(snapshot.path(quint32(run.pid())), path);
    // The replaced file exists again at path, so the path the snapshot gives can be opened.
    EXPECT_TRUE(QFileInfo::exists(snapshot.path(quint32(run.pid()))));
}

TEST(Snapshot, AProgramNamedLikeTheKernelsMarkKeepsItsWholeName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file name itself ends in the kernel's " (deleted)" mark, so a mark must not be stripped
    // just because the link text ends with it.
    const QString path = dir.filePath(QStringLiteral("qrv (deleted)"));
    RunningCopy run(QStringLiteral("/bin/sleep"), path, { "1000" });
    ASSERT_GT(run.pid(), 0);
    Processes::ProcessEntry e = entryOf(run.pid());
    EXPECT_EQ(e.fileName(), QStringLiteral("qrv (deleted)"));
    EXPECT_EQ(e.exePath, path);
    // While the file exists, the suffix is part of the name and the process is not marked deleted.
    EXPECT_FALSE(e.exeDeleted);

    // Once removed, the kernel adds its own mark after the name; only that one is stripped, and
    // "qrv (deleted)" stays whole.
    ASSERT_TRUE(QFile::remove(path));
    e = entryOf(run.pid());
    EXPECT_EQ(e.fileName(), QStringLiteral("qrv (deleted)"));
    EXPECT_TRUE(e.exeDeleted);
}

TEST(Kernel, NameAndDetails)
{
    EXPECT_EQ(Processes::kernelName(), QStringLiteral("[kernel]"));
    QFile release(QStringLiteral("/proc/sys/kernel/osrelease"));
    ASSERT_TRUE(release.open(QIODevice::ReadOnly));
    // The file ends with a line break, which trimmed() drops before the comparison.
    const QString rel = QString::fromLatin1(release.readAll().trimmed());
    const QString details = Processes::kernelDetails();
    EXPECT_TRUE(details.startsWith(QStringLiteral("Linux ") + rel)) << details.toStdString();
}

// The effective capability set as /proc/self/status shows it.
quint64 effectiveCaps()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The value after "CapEff:" is hexadecimal; if the file cannot be opened or the line is
    // missing, 0 is returned and every capability counts as absent.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("CapEff:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

TEST(Privileges, MatchTheEffectiveCapabilities)
{
    const quint64 caps = effectiveCaps();
    // Bit n of the mask stands for capability number n.
    const auto has = [caps](int cap) { return (caps >> cap) & 1u; };
    EXPECT_EQ(
        Processes::hasPrivilege(Processes::Privilege::CloseConnections), bool(has(12))); // CAP_NET_ADMIN
    // Both capabilities are needed; either one alone must not grant the privilege.
    EXPECT_EQ(Processes::hasPrivilege(Processes::Privilege::ReadOtherSockets),
        has(19) && has(2)); // CAP_SYS_PTRACE, CAP_DAC_READ_SEARCH
}

} // namespace

namespace {

pid_t forkPausing()
{
    // fork returns -1 on failure, so callers check for a positive id before using it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    return child;
}

TEST(ProcessHandle, HoldsTheProcessThatStartedAtTheGivenTime)
{
    const pid_t child = forkPausing();
    ASSERT_GT(child, 0);
    Processes::ProcessHandle any;
    // A start time of 0 accepts whatever process holds the id and records that process's start
    // time.
    ASSERT_EQ(any.open(child, 0), 0);
    ASSERT_GT(any.startTime(), 0u);
    // Another start time under the same id: another process, refused.
    Processes::ProcessHandle other;
    // A start time that differs means a different process under the same id: ESTALE, and the
    // handle stays closed.
    EXPECT_EQ(other.open(child, any.startTime() + 1), ESTALE);
    EXPECT_FALSE(other.isOpen());
    // A handle that never opened has nothing to signal and answers EBADF.
    EXPECT_EQ(other.signal(SIGKILL), EBADF);
    Processes::ProcessHandle same;
    ASSERT_EQ(same.open(child, any.startTime()), 0);
    // Signal 0 checks that the process is still reachable without delivering anything.
    EXPECT_EQ(same.signal(0), 0);
    EXPECT_EQ(same.signal(SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Ended and reaped: the handle reaches nothing, whoever gets the id next.
    EXPECT_EQ(same.signal(SIGKILL), ESRCH);
    // A fresh handle with the right start time is refused once the id names no process.
    EXPECT_EQ(Processes::ProcessHandle().open(child, any.startTime()), ESRCH);
}

TEST(ProcessHandle, RefusesIdsThatAreNotAProcess)
{
    // Zero, -1 and a value too large for a 32-bit pid_t each yield EINVAL.
    for (const qint64 pid : { qint64(0), qint64(-1), qint64(1) << 40 }) {
        Processes::ProcessHandle h;
        EXPECT_EQ(h.open(pid, 0), EINVAL) << pid;
    }
}

TEST(ProcessHandle, ReadsTheArgumentList)
{
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), { QStringLiteral("1000"), QStringLiteral("7s") });
    ASSERT_TRUE(child.waitForStarted(5000));
    Processes::ProcessHandle h;
    ASSERT_EQ(h.open(child.processId(), 0), 0);
    EXPECT_EQ(h.arguments(),
        QStringList({ QStringLiteral("/bin/sleep"), QStringLiteral("1000"), QStringLiteral("7s") }));
    child.kill();
    child.waitForFinished(5000);
    // After the child is killed and reaped, reading the argument list yields an empty list.
    EXPECT_TRUE(h.arguments().isEmpty());
}

TEST(ProcessSnapshot, KeepsTheStartTimeOfEachProcess)
{
    Processes::ProcessSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    const Processes::ProcessEntry* self = snapshot.find(quint32(::getpid()));
    ASSERT_NE(self, nullptr);
    Processes::ProcessHandle h;
    // The start time the snapshot records is the one ProcessHandle compares, so opening with it
    // succeeds.
    ASSERT_EQ(h.open(::getpid(), self->startTime), 0);
}

} // namespace
