#include "platform/Processes.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QFile>

#include "framework/TextChars.h"

#include "platform/Capabilities.h"

// Implementation notes.
// A snapshot lists <proc>, opens each <pid> folder once and reads the files relative to it. The
// start time and name in <pid>/stat tell a process seen before from a new one with a recycled id
// (or one that ran exec since), so a known process costs one small read per snapshot; the exe link
// is read only for new ones. Processes that end mid-read are left out.

namespace Processes {

// The name is in parentheses and may hold blanks and ')' itself, so it ends at the last ')' and
// fields are counted from there.
bool parseStat(const char* stat, size_t len, quint64& start, QByteArray& comm)
{
    const char* open = static_cast<const char*>(std::memchr(stat, '(', len));
    const char* p = static_cast<const char*>(memrchr(stat, ')', len));
    if (!open || !p || p < open)
        return false;
    comm = QByteArray(open + 1, qsizetype(p - open - 1));
    const char* end = stat + len;
    ++p;
    for (int field = 3; field < 22; ++field) { // skip (3) state .. (21) itrealvalue
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    }
    while (p < end && *p == ' ')
        ++p;
    if (p >= end || *p < '0' || *p > '9')
        return false;
    quint64 v = 0;
    while (p < end && *p >= '0' && *p <= '9')
        v = v * 10 + quint64(*p++ - '0');
    start = v;
    return true;
}

namespace {

    // Reads a small file relative to `dirFd` whole into `buf` (NUL-terminated). Returns its length or -1.
    ssize_t readSmall(int dirFd, const char* name, char* buf, size_t size)
    {
        const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        ssize_t n;
        do
            n = ::read(fd, buf, size - 1);
        while (n < 0 && errno == EINTR);
        ::close(fd);
        if (n < 0)
            return -1;
        buf[n] = '\0';
        return n;
    }

    // The length of the exe link text without the kernel's " (deleted)" mark. The mark is the
    // kernel's only when no file of that very name is the running file: a program may itself
    // be called "x (deleted)". `link` is NUL-terminated.
    size_t exeLinkLength(int pidFd, const char* link, size_t len)
    {
        static constexpr char kMark[] = " (deleted)";
        constexpr size_t kMarkLen = sizeof kMark - 1;
        if (len <= kMarkLen || std::memcmp(link + len - kMarkLen, kMark, kMarkLen) != 0)
            return len;
        struct stat named { };
        struct stat running { };
        if (::stat(link, &named) == 0 && ::fstatat(pidFd, "exe", &running, 0) == 0
            && named.st_dev == running.st_dev && named.st_ino == running.st_ino)
            return len;
        return len - kMarkLen;
    }

    quint32 pidOf(const char* name)
    {
        quint32 v = 0;
        if (*name == '\0')
            return 0;
        for (const char* p = name; *p; ++p) {
            if (*p < '0' || *p > '9' || v > 429496728u)
                return 0;
            v = v * 10 + quint32(*p - '0');
        }
        return v;
    }

    ProcessEntry kernelEntry()
    {
        ProcessEntry e;
        e.pid = 0;
        e.comm = kernelName();
        return e;
    }

} // namespace

QString ProcessEntry::fileName() const
{
    if (exePath.isEmpty())
        return comm;
    const qsizetype slash = exePath.lastIndexOf(QLatin1Char('/'));
    return exePath.mid(slash + 1);
}

ProcessSnapshot::ProcessSnapshot(QString procRoot)
    : m_procRoot(std::move(procRoot))
{
}

bool ProcessSnapshot::take()
{
    const QByteArray root = QFile::encodeName(m_procRoot);
    const int rootFd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = rootFd >= 0 ? ::fdopendir(::dup(rootFd)) : nullptr;
    if (!dir) {
        m_error = errno ? errno : EIO;
        if (rootFd >= 0)
            ::close(rootFd);
        m_entries.clear();
        m_index.clear();
        m_identity.clear();
        return false;
    }
    m_error = 0;
    std::vector<ProcessEntry> old;
    old.swap(m_entries);
    std::unordered_map<quint32, size_t> oldIndex;
    oldIndex.swap(m_index);
    std::unordered_map<quint32, Identity> oldIdentity;
    oldIdentity.swap(m_identity);

    m_entries.push_back(kernelEntry());
    m_index.emplace(0, 0);
    char buf[1024];
    char link[4096];
    while (const dirent* d = ::readdir(dir)) {
        const quint32 pid = pidOf(d->d_name);
        if (pid == 0)
            continue;
        const int pidFd = ::openat(rootFd, d->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (pidFd < 0)
            continue; // ended meanwhile
        Identity id;
        const ssize_t n = readSmall(pidFd, "stat", buf, sizeof buf);
        if (n <= 0 || !parseStat(buf, size_t(n), id.startTime, id.comm)) {
            ::close(pidFd);
            continue;
        }
        // The same start time is the same process; the same name also rules out an exec since.
        const auto known = oldIndex.find(pid);
        if (known != oldIndex.end() && oldIdentity[pid] == id) {
            m_index.emplace(pid, m_entries.size());
            m_entries.push_back(std::move(old[known->second]));
            m_identity.emplace(pid, std::move(id));
            ::close(pidFd);
            continue;
        }
        ProcessEntry e;
        e.pid = pid;
        e.comm = QString::fromLocal8Bit(id.comm);
        e.startTime = id.startTime;
        const ssize_t l = ::readlinkat(pidFd, "exe", link, sizeof link);
        if (l > 0 && l < ssize_t(sizeof link)) {
            link[l] = '\0';
            const size_t kept = exeLinkLength(pidFd, link, size_t(l));
            e.exeDeleted = kept != size_t(l);
            e.exePath = QFile::decodeName(QByteArray(link, qsizetype(kept)));
        } else {
            e.exeError = l < 0 ? errno : ENAMETOOLONG;
        }
        ::close(pidFd);
        m_index.emplace(pid, m_entries.size());
        m_entries.push_back(std::move(e));
        m_identity.emplace(pid, std::move(id));
    }
    ::closedir(dir);
    ::close(rootFd);
    return true;
}

const ProcessEntry* ProcessSnapshot::find(quint32 pid) const
{
    const auto it = m_index.find(pid);
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

QString ProcessSnapshot::name(quint32 pid) const
{
    const ProcessEntry* e = find(pid);
    // Anyone can name a program: shown on one line, without bidirectional controls.
    return e ? oneLineOutsideText(e->fileName()) : QString();
}

QString ProcessSnapshot::path(quint32 pid) const
{
    const ProcessEntry* e = find(pid);
    return e ? e->exePath : QString();
}

QString kernelName()
{
    return QStringLiteral("[kernel]");
}

QString kernelDetails()
{
    utsname u {};
    if (::uname(&u) != 0)
        return kernelName();
    return QString::fromLocal8Bit(u.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(u.release)
        + QLatin1Char(' ') + QString::fromLocal8Bit(u.version) + QLatin1Char(' ')
        + QString::fromLocal8Bit(u.machine);
}

int terminateProcess(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return EINVAL;
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (fd < 0)
        return errno;
    const long r = ::syscall(SYS_pidfd_send_signal, int(fd), SIGTERM, nullptr, 0);
    const int err = r < 0 ? errno : 0;
    ::close(int(fd));
    return err;
}

ProcessHandle::~ProcessHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int ProcessHandle::open(qint64 pid, quint64 startTime, const QString& procRoot)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_pid = 0;
    m_startTime = 0;
    if (pid <= 0 || pid > 0x7fffffff)
        return EINVAL;
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (fd < 0)
        return errno;
    // The stat read below belongs to the process the pidfd holds only when that one still runs
    // after the read.
    char buf[1024];
    const QByteArray path = QFile::encodeName(procRoot + QLatin1Char('/') + QString::number(pid));
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const ssize_t n = dirFd >= 0 ? readSmall(dirFd, "stat", buf, sizeof buf) : -1;
    if (dirFd >= 0)
        ::close(dirFd);
    quint64 start = 0;
    QByteArray comm;
    const bool read = n > 0 && parseStat(buf, size_t(n), start, comm);
    if (!read || ::syscall(SYS_pidfd_send_signal, int(fd), 0, nullptr, 0) < 0) {
        ::close(int(fd));
        return ESRCH;
    }
    if (startTime != 0 && start != startTime) {
        ::close(int(fd));
        return ESTALE;
    }
    m_fd = int(fd);
    m_pid = pid;
    m_startTime = start;
    m_procRoot = procRoot;
    return 0;
}

int ProcessHandle::signal(int sig) const
{
    if (m_fd < 0)
        return EBADF;
    return ::syscall(SYS_pidfd_send_signal, m_fd, sig, nullptr, 0) < 0 ? errno : 0;
}

QStringList ProcessHandle::arguments() const
{
    if (m_fd < 0)
        return {};
    QFile file(m_procRoot + QLatin1Char('/') + QString::number(m_pid) + QStringLiteral("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.read(1 << 20);
    // Read from the process the handle holds only when it still runs afterwards.
    if (signal(0) != 0 || text.isEmpty())
        return {};
    QStringList args;
    for (const QByteArray& arg : text.chopped(text.endsWith('\0') ? 1 : 0).split('\0'))
        args << QFile::decodeName(arg);
    return args;
}

QString ProcessHandle::workingDirectory() const
{
    if (m_fd < 0)
        return {};
    const QString link = QFile::symLinkTarget(
        m_procRoot + QLatin1Char('/') + QString::number(m_pid) + QStringLiteral("/cwd"));
    // Read from the process the handle holds only when it still runs afterwards.
    if (signal(0) != 0)
        return {};
    return link;
}

bool ProcessHandle::hasEnded() const
{
    if (m_fd < 0)
        return true;
    pollfd ready { m_fd, POLLIN, 0 };
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool hasPrivilege(Privilege privilege)
{
    using Capabilities::Cap;
    switch (privilege) {
    case Privilege::ReadOtherSockets:
        return Capabilities::holds(Cap::SysPtrace) && Capabilities::holds(Cap::DacReadSearch);
    case Privilege::CloseConnections:
        return Capabilities::holds(Cap::NetAdmin);
    }
    return false;
}

} // namespace Processes
