#include "platform/SingleInstance.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(SingleInstance, DefaultFolderIsRuntimeDirElseDataFolder)
{
    TempHome home;
    QTemporaryDir runtime;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(SingleInstance().lockFileName(), runtime.filePath(u"Quorvel Professional 5.2.lock"_s));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance().lockFileName(), Paths::ExeDir() + u"Quorvel Professional 5.2.lock"_s);
    if (!old.isNull())
        qputenv("XDG_RUNTIME_DIR", old);
}

} // namespace
