#include "framework/SaveFile.h"

#include <csignal>
#include <random>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "framework/IniFile.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

TEST(SaveFile, WritesAndReplacesWithMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sub/x.dat"_s);
    ASSERT_TRUE(SaveFile::writeAtomically(path, "one", 0600));
    EXPECT_EQ(readAll(path), QByteArray("one"));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // Without a mode the existing file keeps its own.
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_TRUE(SaveFile::writeAtomically(path, "two"));
    EXPECT_EQ(readAll(path), QByteArray("two"));
    EXPECT_EQ(modeOf(path), mode_t(0640));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.filePath(u"sub"_s)).entryList(QDir::Files), QStringList { u"x.dat"_s });
}

TEST(SaveFile, FailureLeavesTargetAndSaysWhy)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"d"_s);
    ASSERT_TRUE(QDir().mkpath(target)); // a folder cannot be replaced by a file
    QString error;
    EXPECT_FALSE(SaveFile::writeAtomically(target, "data", std::nullopt, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// A writer killed at any moment leaves either the old or the new content, never a mix or nothing.
TEST(SaveFile, KilledWriterNeverLeavesPartialFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.ini"_s);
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
    ASSERT_TRUE(first.updateFile());

    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                second.updateFile();
                first.updateFile();
            }
        }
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

} // namespace
