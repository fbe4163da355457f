#include "platform/SocketOwners.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>

namespace {

constexpr size_t kRecentOwners = 16;

// A /proc entry name that is a process id, or 0.
uint32_t pidOf(const char* name)
{
    uint32_t v = 0;
    if (*name == '\0')
        return 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9' || v > 429496728u)
            return 0;
        v = v * 10 + uint32_t(*p - '0');
    }
    return v;
}

} // namespace

uint64_t SocketOwners::inodeOfLink(const char* link, size_t len)
{
    static constexpr char kPrefix[] = "socket:[";
    constexpr size_t kPrefixLen = sizeof kPrefix - 1;
    if (len < kPrefixLen + 2 || std::memcmp(link, kPrefix, kPrefixLen) != 0 || link[len - 1] != ']')
        return 0;
    uint64_t v = 0;
    for (size_t i = kPrefixLen; i < len - 1; ++i) {
        const char c = link[i];
        if (c < '0' || c > '9')
            return 0;
        // A number past 64 bits is no inode: it must not wrap onto another socket's.
        const uint64_t digit = uint64_t(c - '0');
        if (v > UINT64_MAX / 10 || (v == UINT64_MAX / 10 && digit > UINT64_MAX % 10))
            return 0;
        v = v * 10 + digit;
    }
    return v;
}

const SocketOwners::Entry* SocketOwners::OwnerMap::find(uint64_t inode) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(inode);; i = (i + 1) & mask) {
        const Entry& e = m_slots[i];
        if (e.inode == inode)
            return &e;
        if (e.inode == 0)
            return nullptr;
    }
}

SocketOwners::Entry& SocketOwners::OwnerMap::add(uint64_t inode, bool& added)
{
    if ((m_count + 1) * 4 > m_slots.size() * 3) {
        // Grown by doubling: the entries move to a table twice the size.
        std::vector<Entry> old;
        old.swap(m_slots);
        m_count = 0;
        resize(std::max<size_t>(old.size(), 512));
        for (const Entry& e : old) {
            if (e.inode != 0) {
                bool again = false;
                add(e.inode, again) = e;
            }
        }
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = home(inode);; i = (i + 1) & mask) {
        Entry& e = m_slots[i];
        if (e.inode == inode) {
            added = false;
            return e;
        }
        if (e.inode == 0) {
            e = Entry {};
            e.inode = inode;
            ++m_count;
            added = true;
            return e;
        }
    }
}

void SocketOwners::OwnerMap::resize(size_t entries)
{
    // A power of two that keeps the table at most three quarters full.
    size_t capacity = 16;
    int shift = 60;
    while (capacity * 3 < entries * 4 + 4) {
        capacity *= 2;
        --shift;
    }
    m_slots.assign(capacity, Entry {});
    m_shift = shift;
}

SocketOwners::SocketOwners(const QString& procRoot)
    : m_procRoot(QFile::encodeName(procRoot))
{
}

bool SocketOwners::readPids()
{
    DIR* dir = ::opendir(m_procRoot.constData());
    if (!dir) {
        m_readable = false;
        return false;
    }
    m_livePids.clear();
    m_pidOrder.clear();
    while (const dirent* e = ::readdir(dir)) {
        if (const uint32_t pid = pidOf(e->d_name)) {
            m_livePids.insert(pid);
            m_pidOrder.push_back(pid);
        }
    }
    ::closedir(dir);
    m_readable = true;
    return true;
}

bool SocketOwners::begin()
{
    ++m_epoch;
    m_lookedUp = 0;
    m_missing.clear();
    return readPids();
}

uint32_t SocketOwners::lookup(uint64_t inode)
{
    if (inode == 0)
        return 0;
    ++m_lookedUp;
    bool added = false;
    Entry& e = m_owner.add(inode, added);
    e.epoch = m_epoch & 0x7FFFFFFFu;
    if (added) {
        m_missing.insert(inode);
        return 0;
    }
    if (e.pid != 0 && !m_livePids.count(e.pid)) {
        // Its owner ended; the socket lives on in another process (inherited or passed on).
        e.pid = 0;
        m_missing.insert(inode);
    }
    return e.pid;
}

void SocketOwners::scanProcess(int rootFd, uint32_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "%u/fd", pid);
    const int fdDir = ::openat(rootFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0) {
        // Ended meanwhile, or a process this user may not look into (another user's, without
        // privileges): its sockets stay unplaced, but not as ownerless.
        if (errno == EACCES || errno == EPERM)
            m_refused = true;
        return;
    }
    DIR* dir = ::fdopendir(fdDir);
    if (!dir) {
        ::close(fdDir);
        return;
    }
    ++m_stats.foldersRead;
    char link[64];
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const ssize_t len = ::readlinkat(fdDir, e->d_name, link, sizeof link);
        if (len <= 0 || len == ssize_t(sizeof link))
            continue;
        const uint64_t inode = inodeOfLink(link, size_t(len));
        if (inode == 0)
            continue;
        if (m_missing.erase(inode)) {
            bool added = false;
            Entry& found = m_owner.add(inode, added);
            found.pid = pid;
            found.hidden = 0;
            m_found = true;
            if (m_recent.empty() || m_recent.back() != pid) {
                std::erase(m_recent, pid);
                m_recent.push_back(pid);
                if (m_recent.size() > kRecentOwners)
                    m_recent.erase(m_recent.begin());
            }
            if (m_missing.empty())
                break;
        }
    }
    ::closedir(dir);
}

void SocketOwners::walk(int rootFd, const std::vector<uint32_t>& pids, std::unordered_set<uint32_t>& done)
{
    for (const uint32_t pid : pids) {
        if (m_missing.empty())
            return;
        if (!m_livePids.count(pid) || !done.insert(pid).second)
            continue;
        scanProcess(rootFd, pid);
    }
}

bool SocketOwners::resolve()
{
    if (m_missing.empty() || !m_readable)
        return false;
    ++m_stats.walks;
    m_found = false;
    m_refused = false;
    const int rootFd = ::open(m_procRoot.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        m_missing.clear();
        return false;
    }
    std::unordered_set<uint32_t> done;
    // Processes that opened sockets lately are the likeliest owners of new ones.
    const std::vector<uint32_t> recent(m_recent.rbegin(), m_recent.rend());
    walk(rootFd, recent, done);
    walk(rootFd, m_pidOrder, done);
    // A process started after the pid list was read may own a socket of the dump.
    if (!m_missing.empty() && readPids())
        walk(rootFd, m_pidOrder, done);
    ::close(rootFd);
    // What is still missing has no owner we can see: remembered with pid 0, and whether one may
    // hide in a folder we could not read.
    for (const uint64_t inode : m_missing) {
        bool added = false;
        m_owner.add(inode, added).hidden = m_refused ? 1 : 0;
    }
    m_missing.clear();
    return m_found;
}

bool SocketOwners::ownerHidden(uint64_t inode) const
{
    if (inode == 0)
        return false;
    const Entry* e = m_owner.find(inode);
    return e && e->pid == 0 && e->hidden;
}

void SocketOwners::end()
{
    // Sweep only when the map has grown well past what the refreshes use.
    if (m_owner.size() <= 2 * m_lookedUp + 1024)
        return;
    const uint32_t epoch = m_epoch & 0x7FFFFFFFu;
    m_owner.keepOnly([epoch](const Entry& e) { return uint32_t(e.epoch) + 1 >= epoch; });
}
