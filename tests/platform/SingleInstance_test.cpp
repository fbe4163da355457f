#include "platform/SingleInstance.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

// Runs fn in a forked child and returns its exit status.
int inChild(const std::function<int()>& fn)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, SecondProcessCannotAcquire)
{
    QTemporaryDir dir;
    SingleInstance first(u"Quorvel Professional 5.2"_s, dir.path());
    EXPECT_EQ(first.lockFileName(), dir.filePath(u"Quorvel Professional 5.2.lock"_s));
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()); // repeated call
    EXPECT_TRUE(first.isHeld());

    const QString folder = dir.path();
    EXPECT_EQ(inChild([&] {
        SingleInstance second(u"Quorvel Professional 5.2"_s, folder);
        return second.acquire() ? 1 : 0;
    }),
        0);
    // Another product title is another lock.
    EXPECT_EQ(inChild([&] {
        SingleInstance other(u"Something Else"_s, folder);
        return other.acquire() ? 1 : 0;
    }),
        1);
    // A second guard in the same process is refused too.
    SingleInstance again(u"Quorvel Professional 5.2"_s, dir.path());
    EXPECT_FALSE(again.acquire());
}

TEST(SingleInstance, LockEndsWithItsHolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The child takes the lock and ends without any clean-up.
    ASSERT_EQ(inChild([&] {
        SingleInstance guard(u"T"_s, folder);
        if (!guard.acquire())
            return 2;
        ::_exit(0);
    }),
        0);
    SingleInstance next(u"T"_s, folder);
    EXPECT_TRUE(next.acquire());
    EXPECT_EQ(QFileInfo(next.lockFileName()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
}

// Sets an environment variable for the life of the object (unset with a null value).
class ScopedEnv final {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
        Paths::resetForTesting();
    }
    const char* m_name;
    QByteArray m_old;
};

void makeShared(const QString& folder)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
}

TEST(SingleInstance, DefaultFolderIsRuntimeDirElseDataFolder)
{
    TempHome home;
    QTemporaryDir runtime;
    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        EXPECT_EQ(SingleInstance().lockFileName(), runtime.filePath(u"Quorvel Professional 5.2.lock"_s));
    }
    ScopedEnv env("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(SingleInstance().lockFileName(), Paths::ExeDir() + u"Quorvel Professional 5.2.lock"_s);
}

// In a folder others may write, another user could hold the lock (every start would end silently)
// or put a file of theirs in its place: only a folder of the user's alone is used.
TEST(SingleInstance, FoldersOthersMayWriteAreNotUsed)
{
    TempHome home;
    QTemporaryDir runtime;
    makeShared(runtime.path());
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    SingleInstance guard;
    EXPECT_EQ(guard.lockFileName(), Paths::ExeDir() + u"Quorvel Professional 5.2.lock"_s);
    ASSERT_TRUE(guard.acquire());
    EXPECT_FALSE(QFileInfo::exists(runtime.filePath(u"Quorvel Professional 5.2.lock"_s)));

    // The data folder shared too: the settings folder.
    makeShared(Paths::ExeDir());
    SingleInstance next;
    EXPECT_EQ(next.lockFileName(), Paths::configDir() + u"/Quorvel Professional 5.2.lock"_s);

    // A folder given is held to the same rule.
    SingleInstance given(u"T"_s, runtime.path());
    EXPECT_FALSE(given.acquire());
    EXPECT_TRUE(given.lockFileName().isEmpty());
    EXPECT_TRUE(given.problem().contains(u"may be written by other users"_s))
        << given.problem().toStdString();
}

// No private place at all: the lock is not taken, and the guard says why (the program must not
// run unguarded).
TEST(SingleInstance, NoPrivateFolderMeansNoLockAndAReason)
{
    TempHome home;
    QTemporaryDir runtime;
    makeShared(runtime.path());
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    makeShared(Paths::ExeDir());
    makeShared(Paths::configDir());
    SingleInstance guard;
    EXPECT_FALSE(guard.acquire());
    EXPECT_FALSE(guard.isHeld());
    EXPECT_TRUE(guard.problem().contains(runtime.path())) << guard.problem().toStdString();
    EXPECT_TRUE(guard.problem().contains(Paths::configDir())) << guard.problem().toStdString();
}

// A lock that cannot be opened or taken fails closed: not held, with the reason; another instance
// holding it is no problem to report.
TEST(SingleInstance, LockThatCannotBeTakenFailsClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"T.lock"_s)); // a folder where the lock file goes
    SingleInstance blocked(u"T"_s, dir.path());
    EXPECT_FALSE(blocked.acquire());
    EXPECT_FALSE(blocked.problem().isEmpty());

    ASSERT_TRUE(QFile::link(u"/dev/null"_s, dir.filePath(u"L.lock"_s))); // a link is not followed
    SingleInstance linked(u"L"_s, dir.path());
    EXPECT_FALSE(linked.acquire());
    EXPECT_FALSE(linked.problem().isEmpty());

    SingleInstance first(u"U"_s, dir.path());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.problem().isEmpty());
    const QString folder = dir.path();
    EXPECT_EQ(inChild([&] {
        SingleInstance second(u"U"_s, folder);
        return !second.acquire() && second.problem().isEmpty() ? 0 : 1;
    }),
        0);
}

} // namespace
