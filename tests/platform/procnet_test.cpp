// The /proc/net table parser, the socket-owner cache and the process snapshot on fake /proc trees.
#include "platform/ProcNet.h"

#include <cerrno>
#include <cstdio>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Processes.h"
#include "platform/SocketOwners.h"
#include "tests/support/TestPaths.h"

using namespace NetTables;

namespace {

TEST(ProcNetLine, TcpLines)
{
    struct Case {
        // Default members let a failing case give only its line and false.
        const char* line = "";
        bool ok = false;
        uint32_t local = 0;
        uint16_t lport = 0;
        uint32_t remote = 0;
        uint16_t rport = 0;
        quint32 state = 0;
        uint64_t inode = 0;
        bool mapped = false;
    };
    const Case cases[] = {
        { "   0: 0100007F:9C41 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 31106 "
          "1 0000",
            true, 0x7f000001, 40001, 0, 0, kTcpListen, 31106, false },
        { "   2: 0100007F:9CA8 0100007F:9C41 06 00000000:00000000 03:0000175B 00000000     0        0 0 3 "
          "0000",
            true, 0x7f000001, 40104, 0x7f000001, 40001, kTcpTimeWait, 0, false },
        { "  12: 0201A8C0:0016 6401A8C0:D431 01 00000000:00000000 02:00000A2B 00000000  1000        0 99 1",
            true, 0xc0a80102, 22, 0xc0a80164, 54321, kTcpEstablished, 99, false },
        { "   3: 0000000000000000FFFF00000100007F:9C42 0000000000000000FFFF00000100007F:9CA6 01 "
          "00000000:00000000 "
          "00:00000000 00000000     0        0 31111 1",
            true, 0x7f000001, 40002, 0x7f000001, 40102, kTcpEstablished, 31111, true },
        // Pure IPv6 sockets are not rows of the IPv4 table.
        { "   0: 00000000000000000000000001000000:9C43 00000000000000000000000000000000:0000 0A "
          "00000000:00000000 "
          "00:00000000 00000000     0        0 31112 1",
            false },
        { "   0: 0100007F:9C41 00000000:0000 0Z 0 0 0 0 0 1", false }, // bad state
        { "   0: 0100007F:9C41 00000000:0000 0A 0 0 0 0 0", false }, // no inode
        { "   0: 0100007G:9C41 00000000:0000 0A 0 0 0 0 0 1", false }, // bad hex
        { "   0: 0100007F 00000000:0000 0A 0 0 0 0 0 1", false }, // no port
        { "", false },
        { "   0: 0100007F:9C41 00000000:0000 0A 0 0 0 0 0 99999999999999999999", false }, // overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TcpRow row;
        ASSERT_EQ(ProcNet::parseTcpLine(c.line, row), c.ok);
        if (!c.ok)
            continue;
        // The expected values are host-order numbers; htonl and htons turn them into the network
        // order the row keeps.
        EXPECT_EQ(row.localAddr, htonl(c.local));
        EXPECT_EQ(row.localPort, htons(c.lport));
        EXPECT_EQ(row.remoteAddr, htonl(c.remote));
        EXPECT_EQ(row.remotePort, htons(c.rport));
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.inode, c.inode);
        EXPECT_EQ(row.mapped, c.mapped);
    }
}

TEST(ProcNetFile, LongTableAcrossReadChunks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("net")));
    QFile f(dir.path() + QStringLiteral("/net/tcp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n");
    // About 3000 lines of 100-odd bytes: several 64 KiB reads, lines cut at every boundary.
    const int count = 3000;
    char line[200];
    for (int i = 0; i < count; ++i) {
        // Row i has port 1000+i and inode 5000+i, so checking inodes in sequence shows that no
        // line is lost or split at a read boundary.
        const int n = std::snprintf(line, sizeof line,
            "%4d: 0100007F:%04X 0100007F:0050 01 00000000:00000000 00:00000000 "
            "00000000     0        0 %d 1 0000000000000000 20 4 30 10 -1\n",
            i, 1000 + i, 5000 + i);
        f.write(line, n);
    }
    // A last line without a line break must still be parsed; its port FFFF marks it.
    f.write("9999: 0100007F:FFFF 0100007F:0050 01 0:0 0:0 0 0 0 7"); // no final line break
    f.close();
    std::vector<TcpRow> rows;
    std::vector<char> buffer;
    // The caller supplies the read buffer, which can be reused across calls; the result is 0 on
    // success and an errno value otherwise, ENOENT for a missing file.
    ASSERT_EQ(ProcNet::readTcpFile(dir.path(), "tcp", rows, buffer), 0);
    ASSERT_EQ(rows.size(), size_t(count + 1));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(rows[size_t(i)].inode, uint64_t(5000 + i)) << i;
    EXPECT_EQ(ntohs(rows.back().localPort), 0xFFFF);
    EXPECT_EQ(ProcNet::readTcpFile(dir.path(), "nothere", rows, buffer), ENOENT);
}

// A copy of the fixture /proc tree that a test may change.
class ProcTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path() + QStringLiteral("/proc");
        // Each test works on its own copy, so changes made by one test never reach the fixture or
        // another test.
        copy(TestFixturesDir() + QStringLiteral("/proc"), root);
    }
    static void copy(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        const QDir src(from);
        for (const QFileInfo& fi :
            src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            const QString target = to + QLatin1Char('/') + fi.fileName();
            // The symlink test comes first, since isDir follows a link to its target.
            if (fi.isSymLink())
                linkRaw(fi.filePath(), target);
            else if (fi.isDir())
                copy(fi.filePath(), target);
            else
                QFile::copy(fi.filePath(), target);
        }
    }
    // fd links such as "socket:[1]" are copied verbatim (QFile::link would make them absolute).
    static void linkRaw(const QString& from, const QString& to)
    {
        char buf[256];
        // readlink does not add a terminating zero; the buffer keeps one byte free so one can be
        // written.
        const ssize_t n = ::readlink(QFile::encodeName(from).constData(), buf, sizeof buf - 1);
        ::unlink(QFile::encodeName(to).constData());
        // A failed or empty read makes no link.
        if (n > 0) {
            buf[n] = '\0';
            ::symlink(buf, QFile::encodeName(to).constData());
        }
    }
    void write(const QString& relative, const QByteArray& text)
    {
        QFile f(root + QLatin1Char('/') + relative);
        // Truncate keeps a shorter text from leaving the old file's tail behind.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void addSocket(int pid, int fd, uint64_t inode)
    {
        // The link text has the same "socket:[inode]" form the kernel gives to socket fds.
        const QByteArray link = "socket:[" + QByteArray::number(quint64(inode)) + "]";
        const QByteArray path
            = QFile::encodeName(root) + '/' + QByteArray::number(pid) + "/fd/" + QByteArray::number(fd);
        ASSERT_EQ(::symlink(link.constData(), path.constData()), 0);
    }

    QTemporaryDir m_dir;
    QString root;
};

TEST_F(ProcTree, OwnerCacheWalksOnlyForUnknownInodes)
{
    SocketOwners owners(root);
    // Lookups are made between begin() and end(); lookup gives 0 for an inode with no known owner,
    // and resolve() reports whether it found new owners.
    ASSERT_TRUE(owners.begin());
    EXPECT_EQ(owners.lookup(33957), 0u) << "unknown before the walk";
    EXPECT_EQ(owners.lookup(33962), 0u);
    EXPECT_TRUE(owners.resolve());
    EXPECT_EQ(owners.lookup(33957), 4242u);
    EXPECT_EQ(owners.lookup(33962), 4444u);
    owners.end();
    // Later checks compare walk and folder counts against these, so each step proves how much work
    // it did.
    const auto walks = owners.stats().walks;

    // Nothing new: no walk, and no fd folder read.
    const auto folders = owners.stats().foldersRead;
    owners.begin();
    EXPECT_EQ(owners.lookup(33957), 4242u);
    EXPECT_FALSE(owners.resolve());
    owners.end();
    EXPECT_EQ(owners.stats().walks, walks);
    EXPECT_EQ(owners.stats().foldersRead, folders);

    // An inode no process holds is walked for once, then remembered as ownerless.
    owners.begin();
    EXPECT_EQ(owners.lookup(777777), 0u);
    EXPECT_FALSE(owners.resolve());
    owners.end();
    owners.begin();
    EXPECT_EQ(owners.lookup(777777), 0u);
    owners.resolve();
    owners.end();
    // Two rounds with 777777 cost one walk, so the ownerless result was kept.
    EXPECT_EQ(owners.stats().walks, walks + 1);

    // A new socket of the process that opened the latest one is found in the first folder read.
    addSocket(4444, 10, 999998);
    owners.begin();
    owners.lookup(999998);
    EXPECT_TRUE(owners.resolve());
    owners.end();
    addSocket(4444, 11, 999999);
    const auto before = owners.stats().foldersRead;
    owners.begin();
    EXPECT_EQ(owners.lookup(999999), 0u);
    EXPECT_TRUE(owners.resolve());
    EXPECT_EQ(owners.lookup(999999), 4444u);
    owners.end();
    // Exactly one fd folder was read to find 999999.
    EXPECT_EQ(owners.stats().foldersRead, before + 1);

    // A new socket in another process is found by a walk that stops at its owner.
    addSocket(4343, 9, 888888);
    owners.begin();
    EXPECT_EQ(owners.lookup(888888), 0u);
    EXPECT_TRUE(owners.resolve());
    EXPECT_EQ(owners.lookup(888888), 4343u);
    owners.end();
}

TEST_F(ProcTree, OwnerThatEndedIsLookedUpAgain)
{
    SocketOwners owners(root);
    owners.begin();
    owners.lookup(33968);
    owners.resolve();
    // After resolve(), the owner is answered within the same round.
    EXPECT_EQ(owners.lookup(33968), 4242u);
    owners.end();

    // 4242 ends; its socket lives on in a child that inherited it.
    ASSERT_TRUE(QDir(root + QStringLiteral("/4242")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/5555/fd")));
    addSocket(5555, 3, 33968);
    owners.begin();
    // The remembered owner's folder is gone, so the inode counts as unknown again and resolve()
    // finds the child.
    EXPECT_EQ(owners.lookup(33968), 0u);
    EXPECT_TRUE(owners.resolve());
    EXPECT_EQ(owners.lookup(33968), 5555u);
}

TEST_F(ProcTree, SnapshotNamesAndPaths)
{
    Processes::ProcessSnapshot snap(root);
    ASSERT_TRUE(snap.take());
    EXPECT_EQ(snap.name(4242), QStringLiteral("fixture-srv"));
    EXPECT_EQ(snap.path(4242), QStringLiteral("/usr/bin/fixture-srv"));
    EXPECT_EQ(snap.name(4343), QStringLiteral("fixture-cli"));
    EXPECT_EQ(snap.path(4343), QStringLiteral("/opt/fixture/bin/fixture-cli"));
    // No exe link (a kernel thread, or unreadable): the comm name and an empty path.
    EXPECT_EQ(snap.name(4444), QStringLiteral("we ird) x"));
    EXPECT_TRUE(snap.path(4444).isEmpty());
    EXPECT_EQ(snap.find(4444)->exeError, ENOENT);
    // Id 0 is the kernel entry, named by kernelName().
    EXPECT_EQ(snap.name(0), QStringLiteral("[kernel]"));
    // An id absent from the tree gives an empty name and no entry.
    EXPECT_EQ(snap.name(9999), QString());
    EXPECT_EQ(snap.find(9999), nullptr);
    EXPECT_EQ(snap.entries().size(), 4u);
}

TEST_F(ProcTree, SnapshotRereadsOnlyNewProcesses)
{
    Processes::ProcessSnapshot snap(root);
    ASSERT_TRUE(snap.take());
    const auto statOf = [this](const char* pid) {
        QFile f(root + QLatin1Char('/') + QLatin1String(pid) + QStringLiteral("/stat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto relink = [this](const char* pid, const char* target) {
        const QByteArray exe = QFile::encodeName(root) + '/' + pid + "/exe";
        ::unlink(exe.constData());
        ASSERT_EQ(::symlink(target, exe.constData()), 0);
    };

    // Same start time and name: the same process, its exe link is not read again.
    relink("4242", "/usr/bin/other");
    ASSERT_TRUE(snap.take());
    EXPECT_EQ(snap.path(4242), QStringLiteral("/usr/bin/fixture-srv"));

    // Same start time, another name: the process ran exec since.
    QByteArray stat = statOf("4242");
    // The name in the stat file changes while the start time stays the same, which triggers a
    // reread.
    stat.replace("(fixture-srv)", "(curl)");
    write(QStringLiteral("4242/stat"), stat);
    relink("4242", "/usr/bin/curl");
    ASSERT_TRUE(snap.take());
    EXPECT_EQ(snap.name(4242), QStringLiteral("curl"));

    // Another start time: the id was recycled by a new process.
    stat = statOf("4343");
    // The fixture's start time field 5100 becomes 6000, so the entry is rebuilt and its new exe
    // link read.
    stat.replace(" 5100 ", " 6000 ");
    write(QStringLiteral("4343/stat"), stat);
    relink("4343", "/usr/bin/newer");
    ASSERT_TRUE(snap.take());
    EXPECT_EQ(snap.path(4343), QStringLiteral("/usr/bin/newer"));

    // A process that ended is gone from the next snapshot.
    ASSERT_TRUE(QDir(root + QStringLiteral("/4343")).removeRecursively());
    // Each take() drops processes whose folder is gone.
    ASSERT_TRUE(snap.take());
    EXPECT_EQ(snap.find(4343), nullptr);
}

TEST(Snapshot, UnreadableRootFails)
{
    Processes::ProcessSnapshot snap(QStringLiteral("/nonexistent-proc-root"));
    EXPECT_FALSE(snap.take());
    // A root that cannot be read makes take() fail, keeps ENOENT in error() and leaves no entries.
    EXPECT_EQ(snap.error(), ENOENT);
    EXPECT_TRUE(snap.entries().empty());
}

TEST(Snapshot, RealProcessesIncludeThisOne)
{
    Processes::ProcessSnapshot snap;
    ASSERT_TRUE(snap.take());
    const Processes::ProcessEntry* self = snap.find(quint32(getpid()));
    ASSERT_NE(self, nullptr);
    char exe[4096];
    // readlink gives no terminating zero, so the length n bounds the conversion.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(self->exePath, QString::fromLocal8Bit(exe, n));
    EXPECT_EQ(self->fileName(), QStringLiteral("platform_net_tests"));
    // The real tree also has the kernel entry under id 0.
    EXPECT_NE(snap.find(0), nullptr);
}

} // namespace
