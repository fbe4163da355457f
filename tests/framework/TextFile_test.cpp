#include "framework/TextFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/HostileFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/FileProbes.h"

using namespace Qt::StringLiterals;

namespace {

using TestFiles::writeAll;

class TextFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(TextFileTest, MissingFileIsMissingAndMayBeWritten)
{
    const TextFile::Text r = TextFile::readText(path("none.txt"));
    EXPECT_EQ(r.status, TextFile::Status::Missing);
    EXPECT_TRUE(r.mayWrite());
    EXPECT_TRUE(r.reason.isEmpty());
    // A folder on the way that is not one, and a dangling link, are missing files too.
    writeAll(path("plain"), "x");
    EXPECT_TRUE(TextFile::readBytes(path("plain") + u"/inside"_s).missing());
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("dangling")).constData()), 0);
    EXPECT_TRUE(TextFile::readBytes(path("dangling")).missing());
}

// Every kind of thing in place of a file is refused at once (a FIFO with no writer would block
// a plain open for ever), with a reason, and left as it was.
TEST_F(TextFileTest, RefusesWhatIsNotARegularFileOrFarTooLarge)
{
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        SCOPED_TRACE(c.name);
        const QString target = HostileFiles::make(path(c.name), c.kind);
        ASSERT_FALSE(target.isEmpty());
        const std::string before = HostileFiles::fingerprint(target);
        const TextFile::Text r = TextFile::readText(target);
        EXPECT_EQ(r.status, TextFile::Status::Refused);
        EXPECT_FALSE(r.mayWrite());
        EXPECT_TRUE(r.failed());
        EXPECT_TRUE(r.text.isEmpty());
        EXPECT_TRUE(r.reason.contains(target)) << qPrintable(r.reason);
        EXPECT_EQ(HostileFiles::fingerprint(target), before);
    }
}

TEST_F(TextFileTest, TheLimitIsTheCallers)
{
    writeAll(path("ten"), "0123456789");
    EXPECT_TRUE(TextFile::readBytes(path("ten"), 10).loaded());
    const TextFile::Bytes r = TextFile::readBytes(path("ten"), 9);
    EXPECT_EQ(r.status, TextFile::Status::Refused);
    EXPECT_TRUE(r.reason.contains(u"too large"_s)) << qPrintable(r.reason);
    EXPECT_EQ(TextFile::readBytes(path("ten")).data, "0123456789");
}

// Buffers are sized by the file, not by the limit: a small file never costs the limit's memory.
TEST_F(TextFileTest, BuffersAreSizedByTheFileAndPartsReadFromEitherEnd)
{
    writeAll(path("small"), "0123456789");
    const qint64 big = 64LL * 1024 * 1024;
    const TextFile::Bytes whole = TextFile::readBytes(path("small"), big);
    EXPECT_EQ(whole.data, "0123456789");
    EXPECT_LT(whole.data.capacity(), 4096);
    const TextFile::Bytes head = TextFile::readHead(path("small"), big);
    EXPECT_EQ(head.data, "0123456789");
    EXPECT_LT(head.data.capacity(), 4096);
    EXPECT_EQ(TextFile::readHead(path("small"), 4).data, "0123");
    EXPECT_EQ(TextFile::readTail(path("small"), 4).data, "6789");
    EXPECT_EQ(TextFile::readTail(path("small"), 100).data, "0123456789");
    // Parts are read from files of any size, but only from regular files.
    const QString huge = HostileFiles::make(path("huge"), HostileFiles::Kind::Huge);
    EXPECT_EQ(TextFile::readTail(huge, 3).data, QByteArray(3, '\0'));
    const QString fifo = HostileFiles::make(path("fifo"), HostileFiles::Kind::Fifo);
    EXPECT_EQ(TextFile::readHead(fifo, 3).status, TextFile::Status::Refused);
    EXPECT_TRUE(TextFile::readTail(path("none"), 3).missing());
}

TEST_F(TextFileTest, UnreadableFileIsUnreadable)
{
    writeAll(path("locked"), "secret");
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0), 0);
    // Read as an ordinary user who owns the file and its folder: only the file's mode refuses.
    AsUnprivilegedUser::handOver(m_dir.path());
    AsUnprivilegedUser::handOver(path("locked"));
    AsUnprivilegedUser user;
    const TextFile::Bytes r = TextFile::readBytes(path("locked"));
    EXPECT_EQ(r.status, TextFile::Status::Unreadable);
    EXPECT_FALSE(r.mayWrite());
}

// Line ends and encodings, by kind of text.
TEST_F(TextFileTest, DecodesEveryLineEndAndLatin1)
{
    struct Row {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    const std::vector<Row> rows {
        { "LF", "a=1\nb=2\n", { u"a=1"_s, u"b=2"_s } },
        { "CR LF", "a=1\r\nb=2\r\n", { u"a=1"_s, u"b=2"_s } },
        { "CR only", "a=1\rb=2\r", { u"a=1"_s, u"b=2"_s } },
        { "mixed, blank lines kept", "a\r\rb\n\nc\r\nd",
            { u"a"_s, QString(), u"b"_s, QString(), u"c"_s, u"d"_s } },
        { "UTF-8 with BOM",
            "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
            "e\n",
            { u"Grüße"_s } },
        { "Latin-1",
            "Gr\xFC\xDF"
            "e\n",
            { u"Grüße"_s } },
        { "one Latin-1 line among UTF-8", "\xC3\xA9\n\xE9\n", { u"é"_s, u"é"_s } },
        { "truncated UTF-8 sequence", "ab\xC3", { u"ab\u00C3"_s } },
        { "empty", "", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(TextFile::decodeLines(row.bytes), row.lines);
        const QString joined = row.lines.isEmpty() ? QString() : row.lines.join(u'\n') + u'\n';
        EXPECT_EQ(TextFile::decode(row.bytes), joined);
        writeAll(path("t"), row.bytes);
        const TextFile::Text r = TextFile::readText(path("t"));
        EXPECT_TRUE(r.loaded());
        EXPECT_EQ(r.text, joined);
    }
}

TEST_F(TextFileTest, OpenForWriteRefusesWhatIsNotARegularFile)
{
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        if (c.kind == HostileFiles::Kind::Huge)
            continue; // a large log is still a log
        SCOPED_TRACE(c.name);
        const QString target = HostileFiles::make(path(c.name), c.kind);
        ASSERT_FALSE(target.isEmpty());
        const std::string before = HostileFiles::fingerprint(target);
        QFile file(target);
        QString reason;
        EXPECT_FALSE(TextFile::openForWrite(file, target, true, &reason));
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(reason.contains(target));
        EXPECT_EQ(HostileFiles::fingerprint(target), before);
    }
    // A regular file is appended to, or truncated, and a missing one made.
    const QString log = path("log.txt");
    for (const bool append : { true, true, false }) {
        QFile file(log);
        ASSERT_TRUE(TextFile::openForWrite(file, log, append));
        EXPECT_EQ(file.write("line\n"), 5);
    }
    QFile check(log);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "line\n");
}

} // namespace
