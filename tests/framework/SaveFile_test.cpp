/*
 * Tests SaveFile's whole-file saves: content and mode of replaced files, private modes for new
 * files and the folders made for them, and failure that reports a reason and leaves the target as
 * it was. A forked child saves two different IniFile texts to one path in a loop until it is
 * killed, and after each kill the file must hold one of the two whole texts. The last test builds
 * files named like our temporaries and checks that removeStaleTemporaries removes only those whose
 * name, age, type and owner all match.
 */
#include "framework/SaveFile.h"

#include <csignal>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "framework/IniFile.h"
#include "tests/support/FileProbes.h"

using namespace Qt::StringLiterals;

namespace {

using TestFiles::modeOf;
using TestFiles::readAll;

TEST(SaveFile, WritesAndReplacesWithMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sub/x.dat"_s);
    // The "sub" folder does not exist yet, so this save also has to create it; the explicit 0600
    // is the mode the new file gets.
    ASSERT_TRUE(SaveFile::writeAtomically(path, "one", 0600));
    EXPECT_EQ(readAll(path), QByteArray("one"));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // Without a mode the existing file keeps its own.
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // With no mode given, the 0640 set just above has to survive the replacement.
    ASSERT_TRUE(SaveFile::writeAtomically(path, "two"));
    EXPECT_EQ(readAll(path), QByteArray("two"));
    EXPECT_EQ(modeOf(path), mode_t(0640));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.filePath(u"sub"_s)).entryList(QDir::Files), QStringList { u"x.dat"_s });
}

// Regression: the program's new data files were 0644 and the folders made for them 0755; the
// data is the user's alone.
TEST(SaveFile, NewFilesAndTheirFoldersAreTheUsersAlone)
{
    QTemporaryDir dir;
    // A 022 mask would normally give 0644 files and 0755 folders, so the 0600 and 0700 checked
    // below show the save sets the modes itself.
    const mode_t oldMask = ::umask(022);
    const QString path = dir.filePath(u"a/b/cache.dat"_s);
    const bool saved = SaveFile::writeAtomically(path, "data");
    ::umask(oldMask);
    // The mask is put back before this assert, so a failed save cannot leave the changed mask in
    // force for later tests.
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(dir.filePath(u"a"_s)), mode_t(0700));
    EXPECT_EQ(modeOf(dir.filePath(u"a/b"_s)), mode_t(0700));
    // A folder that was there keeps its mode.
    ::chmod(QFile::encodeName(dir.filePath(u"a"_s)).constData(), 0750);
    // Only the folder made here, a/c, gets 0700; its parent keeps the 0750 set just above.
    ASSERT_TRUE(SaveFile::makePrivateFolder(dir.filePath(u"a/c"_s)));
    EXPECT_EQ(modeOf(dir.filePath(u"a"_s)), mode_t(0750));
    EXPECT_EQ(modeOf(dir.filePath(u"a/c"_s)), mode_t(0700));
}

TEST(SaveFile, FailureLeavesTargetAndSaysWhy)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"d"_s);
    // A folder at the target path makes the save fail, which exercises the error path.
    ASSERT_TRUE(QDir().mkpath(target)); // a folder cannot be replaced by a file
    QString error;
    EXPECT_FALSE(SaveFile::writeAtomically(target, "data", std::nullopt, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    // The folder's parent holds no files, so no temporary was left behind by the failed save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// A writer killed at any moment leaves either the old or the new content, never a mix or nothing.
TEST(SaveFile, KilledWriterNeverLeavesPartialFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.ini"_s);
    // Two IniFile objects on one path, each filled differently, give two distinct texts of 4000
    // lines of about 60 to 80 characters, so one save takes long enough for a kill to land in the
    // middle of it.
    IniFile first(path);
    IniFile second(path);
    for (int i = 0; i < 4000; ++i) {
        first.writeString(u"Section"_s + QString::number(i % 50), u"key"_s + QString::number(i),
            QString(60, QChar(u'a' + i % 26)));
        second.writeString(u"Other"_s + QString::number(i % 40), u"name"_s + QString::number(i),
            QString(70, QChar(u'A' + i % 26)));
    }
    const QByteArray textA = first.toText().toUtf8();
    const QByteArray textB = second.toText().toUtf8();
    // The file holds textA before any child starts, so even a kill before the first save in the
    // child must find a whole text.
    ASSERT_TRUE(first.updateFile());

    // A fixed seed makes the sequence of kill delays the same on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop and never returns into the test framework; only the
        // SIGKILL below ends it.
        if (child == 0) {
            for (;;) {
                second.updateFile();
                first.updateFile();
            }
        }
        // A delay between 0.2 and 30 ms places each of the 25 kills at a different point of a
        // save.
        QThread::usleep(std::uniform_int_distribution<int>(200, 30000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const QByteArray now = readAll(path);
        ASSERT_TRUE(now == textA || now == textB) << "round " << round << ": " << now.size() << " bytes";
    }
    IniFile reread(path);
    EXPECT_FALSE(reread.sections().isEmpty());
}

// Temporaries left by killed saves are removed at start: only ours, only old ones.
TEST(SaveFile, StaleTemporariesOfOurOwnFilesAreRemoved)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"cache.dat"_s);
    // Each file holds "partial", and its access and change times are set to now minus ageSeconds,
    // so 3600 makes it an hour old.
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.close();
        const struct timespec times[2]
            = { { ::time(nullptr) - ageSeconds, 0 }, { ::time(nullptr) - ageSeconds, 0 } };
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0), 0);
        return p;
    };
    struct Row {
        const char* what;
        QString name;
        qint64 age;
        bool removed;
    };
    // Only a name made of the target's name, ".tmp-" and exactly six letters or digits counts as
    // ours; a 1-second-old match is left because a save may be using it.
    const std::vector<Row> rows {
        { "ours and old", u"cache.dat.tmp-aB3xY9"_s, 3600, true },
        { "ours, another one", u"cache.dat.tmp-000000"_s, 120, true },
        { "ours but fresh (a save under way)", u"cache.dat.tmp-Zz9Zz9"_s, 1, false },
        { "the file itself", u"cache.dat"_s, 3600, false },
        { "another file's temporary", u"other.dat.tmp-aB3xY9"_s, 3600, false },
        { "suffix too short", u"cache.dat.tmp-aB3xY"_s, 3600, false },
        { "suffix too long", u"cache.dat.tmp-aB3xY9z"_s, 3600, false },
        { "not a template character", u"cache.dat.tmp-aB3x.9"_s, 3600, false },
    };
    for (const Row& row : rows)
        make(row.name, row.age);
    // A link and a folder with our name pattern are not removed, nor what they point at.
    const QString elsewhere = make(u"keep.txt"_s, 3600);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                  QFile::encodeName(dir.filePath(u"cache.dat.tmp-LINK00"_s)).constData()),
        0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"cache.dat.tmp-DIR000"_s));
    // Someone else's file with our pattern (needs root to make).
    int othersExpectedLeft = 0;
    // chown to another user needs root, so without root this case is skipped and nothing of that
    // name is expected.
    if (::geteuid() == 0) {
        const QString theirs = make(u"cache.dat.tmp-THEIRS"_s, 3600);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        othersExpectedLeft = 1;
    }

    // Only the first two rows, "ours and old" and "ours, another one", qualify, hence the count of
    // 2.
    EXPECT_EQ(SaveFile::removeStaleTemporaries({ target }), 2);
    for (const Row& row : rows)
        EXPECT_EQ(QFile::exists(dir.filePath(row.name)), !row.removed) << row.what;
    EXPECT_TRUE(QFileInfo(dir.filePath(u"cache.dat.tmp-LINK00"_s)).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"cache.dat.tmp-DIR000"_s)).isDir());
    EXPECT_EQ(int(QFile::exists(dir.filePath(u"cache.dat.tmp-THEIRS"_s))), othersExpectedLeft);
}

} // namespace
