#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Processes of this system, read from the /proc tree.
namespace Processes {

// Fields (2) comm and (22) starttime of a <pid>/stat text (fs/proc/array.c). False when the text
// has no name in parentheses or no start time.
bool parseStat(const char* stat, size_t len, quint64& start, QByteArray& comm);

struct ProcessEntry {
    quint32 pid = 0;
    QString comm; // <proc>/<pid>/comm: the kernel's name, at most 15 characters
    // readlink <proc>/<pid>/exe, without the " (deleted)" the kernel adds once the file was removed
    // or replaced since the start; empty when it cannot be read (see exeError).
    QString exePath;
    int exeError = 0; // errno of that readlink (EACCES: another user's process without privileges)
    bool exeDeleted = false; // the file the process runs is no longer at exePath
    quint64 startTime = 0; // field (22) of <pid>/stat: clock ticks after boot; with pid, one process

    // The executable's file name (no folder): the base name of exePath, else comm.
    QString fileName() const;
};

// One view of the process list, taken anew on each refresh. Pid 0 stands for the kernel: it is
// always present with the name "[kernel]" and no path.
class ProcessSnapshot final {
public:
    explicit ProcessSnapshot(QString procRoot = QStringLiteral("/proc"));

    // Reads the process list again. Processes seen in the previous snapshot with the same start time
    // and name keep their entries without further reads. Returns false (and keeps an empty list) when the
    // /proc root cannot be read; `error()` then holds the errno.
    bool take();

    // The entry of `pid`, or nullptr when the snapshot has no such process.
    const ProcessEntry* find(quint32 pid) const;
    // The executable file name of `pid` as shown (one line: breaking characters as blanks, no
    // bidirectional controls), empty when unknown.
    QString name(quint32 pid) const;
    // The full path of the executable of `pid`, empty when unknown or unreadable.
    QString path(quint32 pid) const;

    const std::vector<ProcessEntry>& entries() const { return m_entries; }
    int error() const { return m_error; }
    const QString& procRoot() const { return m_procRoot; }

private:
    QString m_procRoot;
    std::vector<ProcessEntry> m_entries;
    std::unordered_map<quint32, size_t> m_index; // pid -> entry
    struct Identity {
        quint64 startTime = 0;
        QByteArray comm;
        bool operator==(const Identity&) const = default;
    };
    std::unordered_map<quint32, Identity> m_identity; // pid -> what identified the entry
    int m_error = 0;
};

// Name shown for the kernel (pid 0).
QString kernelName();
// One line about the running kernel from uname: "Linux 6.1.0-18-amd64 #1 SMP ... x86_64".
QString kernelDetails();

// Asks process `pid` to end (SIGTERM) through a pidfd, so a recycled id is never signalled.
// Returns 0 or the errno; pids <= 0 are refused with EINVAL.
int terminateProcess(qint64 pid);

// A process held through a pidfd: once opened, a signal reaches that process or none, never
// another one given its id later.
class ProcessHandle final {
public:
    ProcessHandle() = default;
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // Opens process pid, which must be the one that started at startTime (field 22 of its stat;
    // 0 takes whichever process has the id). Returns 0 or the errno: EINVAL for pid <= 0, ESRCH
    // when no process has the id, ESTALE when another process has it now.
    int open(qint64 pid, quint64 startTime, const QString& procRoot = QStringLiteral("/proc"));
    bool isOpen() const { return m_fd >= 0; }
    qint64 pid() const { return m_pid; }
    quint64 startTime() const { return m_startTime; }
    // Sends signal sig (0: only asks whether it still runs). Returns 0 or the errno (ESRCH once
    // the process has ended, EBADF when nothing is open).
    int signal(int sig) const;
    // Its command line (<pid>/cmdline: the argument list, the program first), read while the
    // process still runs; empty when it cannot be read or has ended.
    QStringList arguments() const;
    // Its working folder (the <pid>/cwd link), read while the process still runs; empty when it
    // cannot be read or has ended.
    QString workingDirectory() const;
    // True once the process has ended, whether or not it has been reaped yet (its pidfd reads as
    // ready from its exit on); true as well when nothing is open.
    bool hasEnded() const;

private:
    int m_fd = -1;
    qint64 m_pid = 0;
    quint64 m_startTime = 0;
    QString m_procRoot;
};

// Privileges this program may hold.
enum class Privilege {
    ReadOtherSockets, // CAP_SYS_PTRACE and CAP_DAC_READ_SEARCH: owners of other users' sockets
    CloseConnections, // CAP_NET_ADMIN: SOCK_DESTROY
};
// True when the process holds the capabilities of `privilege` in its effective set.
bool hasPrivilege(Privilege privilege);

} // namespace Processes
