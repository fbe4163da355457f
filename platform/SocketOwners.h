#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

// Finds the process that owns a socket inode by walking <proc>/<pid>/fd.
//
// The inode-to-pid map is kept between refreshes. A refresh that meets only known inodes reads no
// fd folder at all; an unknown inode (or one whose owner has ended) starts a walk that stops as soon
// as every missing inode is found, trying the processes that recently opened sockets first. Inodes a
// full walk cannot place (time-wait, other users' sockets without privileges) are remembered as
// ownerless until they leave the table.
class SocketOwners final {
public:
    explicit SocketOwners(const QString& procRoot);
    SocketOwners(const SocketOwners&) = delete;
    SocketOwners& operator=(const SocketOwners&) = delete;

    // Begins a refresh: reads the list of live pids (one directory read).
    // Returns false when the /proc root cannot be read.
    bool begin();
    // The owner of `inode` as far as known; 0 for inode 0, unknown or unplaceable inodes.
    // Inodes not known yet are collected for resolve().
    uint32_t lookup(uint64_t inode);
    // Walks fd folders for the inodes collected by lookup() since begin(). Returns true when it found
    // any, so the caller looks them up again.
    bool resolve();
    // Whether `inode`, known and without an owner, may have one that this user may not see: the walk
    // that could not place it was refused some process's fd folder. False for inode 0 and for
    // inodes with an owner or not looked up.
    bool ownerHidden(uint64_t inode) const;
    // Ends a refresh: forgets inodes not looked up in this refresh or the one before (the TCP and
    // UDP tables are read one after the other, each as a refresh of its own).
    void end();

    // The inode of an fd link's text "socket:[12345]" (as readlink gives it, not terminated); 0 for
    // any other text, and for a number that does not fit 64 bits.
    static uint64_t inodeOfLink(const char* link, size_t len);

    // Counters for tests and the benchmark.
    struct Stats {
        uint64_t walks = 0; // resolve() calls that read fd folders
        uint64_t foldersRead = 0; // fd folders read
    };
    const Stats& stats() const { return m_stats; }
    bool readable() const { return m_readable; }

private:
    struct Entry {
        uint64_t inode = 0; // 0: a free slot (no socket has inode 0)
        uint32_t pid = 0; // 0: no owner found by a full walk
        uint32_t epoch : 31 = 0; // the refresh that last looked it up
        uint32_t hidden : 1 = 0; // no owner found, and the walk was refused some fd folder
    };
    // The inode-to-owner map: open addressing with linear probing in one flat array of 16-byte
    // entries, so a socket costs its slot and no allocation of its own. Entries are only added
    // (and dropped all at once by keepOnly), so no deletion is needed.
    class OwnerMap final {
    public:
        size_t size() const { return m_count; }
        // The entry of inode (not 0), or nullptr.
        const Entry* find(uint64_t inode) const;
        Entry* find(uint64_t inode) { return const_cast<Entry*>(std::as_const(*this).find(inode)); }
        // The entry of inode (not 0), added when missing; added tells which. The reference holds
        // until the next add.
        Entry& add(uint64_t inode, bool& added);
        // Keeps the entries keep() accepts, in a table sized for them.
        template <class Keep> void keepOnly(Keep keep)
        {
            std::vector<Entry> old;
            old.swap(m_slots);
            m_count = 0;
            size_t kept = 0;
            for (const Entry& e : old)
                kept += e.inode != 0 && keep(e);
            resize(kept);
            for (const Entry& e : old) {
                if (e.inode != 0 && keep(e)) {
                    bool added = false;
                    add(e.inode, added) = e;
                }
            }
        }

    private:
        void resize(size_t entries);
        size_t home(uint64_t inode) const { return size_t((inode * 0x9E3779B97F4A7C15ull) >> m_shift); }
        std::vector<Entry> m_slots;
        size_t m_count = 0;
        int m_shift = 60;
    };
    // Reads the list of live pids; false when the root cannot be read.
    bool readPids();
    // Reads the fd folder of `pid` and places the missing inodes it holds.
    void scanProcess(int rootFd, uint32_t pid);
    // Walks `pids` (skipping those in `done`) until nothing is missing.
    void walk(int rootFd, const std::vector<uint32_t>& pids, std::unordered_set<uint32_t>& done);

    QByteArray m_procRoot;
    bool m_readable = false;
    uint32_t m_epoch = 0;
    OwnerMap m_owner;
    std::unordered_set<uint32_t> m_livePids;
    std::vector<uint32_t> m_pidOrder; // live pids in directory order
    std::vector<uint32_t> m_recent; // owners of the latest sockets found, newest last
    std::unordered_set<uint64_t> m_missing;
    uint64_t m_lookedUp = 0; // lookups since begin()
    bool m_found = false;
    bool m_refused = false; // the walk under way met an fd folder it may not read
    Stats m_stats;
};
