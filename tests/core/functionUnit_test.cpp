/*
 * Tests file and system helpers against temporary folders. EnablePrivilege answers by whether the
 * process holds both the socket-reading and the connection-closing privileges. AppendLineToFile
 * and CreateBlankFile work only on files that already exist or can be made. PathToFileURL builds
 * percent-escaped file URLs. FindWordProcessor searches the program folders before the
 * desktop-entry folders.
 */
#include "core/functionUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/Processes.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // '<missing>' makes a failed open show up in the comparison rather than match empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Parent folders are made first. Permissions are changed only for an executable file, so the other
// files keep the mode they were created with.
void makeFile(const QString& path, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeAll(path, "#!/bin/sh\n");
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(FunctionUnit, EnablePrivilegeTellsWhetherTheCapabilitiesAreHeld)
{
    const bool held = Processes::hasPrivilege(Processes::Privilege::ReadOtherSockets)
        && Processes::hasPrivilege(Processes::Privilege::CloseConnections);
    QString error = u"stale"_s;
    EXPECT_EQ(EnablePrivilege(u"SeDebugPrivilege"_s, true, &error), held);
    // On success any earlier error text, such as 'stale', is cleared. On failure the text points
    // at setcap.
    if (held) {
        EXPECT_TRUE(error.isEmpty());
    } else {
        EXPECT_TRUE(error.contains(u"setcap"_s)) << error.toStdString();
    }
    // Dropping a privilege always succeeds; an unknown name never does.
    EXPECT_TRUE(EnablePrivilege(u"SeDebugPrivilege"_s, false));
    error.clear();
    EXPECT_FALSE(EnablePrivilege(u"SeShutdownPrivilege"_s, true, &error));
    EXPECT_TRUE(error.contains(u"SeShutdownPrivilege"_s));
}

TEST(FunctionUnit, AppendLineToFile)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    // The new line always ends in a bare '\n', even after CRLF lines. A missing final break is
    // added before it.
    const Case cases[] = {
        { "", "new\n" },
        { "one\n", "one\nnew\n" },
        { "one", "one\nnew\n" }, // no line break at the end: the line still starts a new line
        { "a\r\nb\r\n", "a\r\nb\r\nnew\n" },
    };
    const QString path = dir.filePath(u"f.txt"_s);
    for (const Case& c : cases) {
        writeAll(path, c.before);
        EXPECT_TRUE(AppendLineToFile(path, u"new"_s));
        EXPECT_EQ(readAll(path), c.after) << c.before.toStdString();
    }
}

// Only an existing file is appended to, and the error text names the path.
TEST(FunctionUnit, AppendLineToAMissingFileIsAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"missing.txt"_s);
    QString error;
    EXPECT_FALSE(AppendLineToFile(path, u"x"_s, &error));
    EXPECT_TRUE(error.contains(path));
    EXPECT_FALSE(QFile::exists(path)); // not created
}

TEST(FunctionUnit, CreateBlankFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"blank.txt"_s);
    writeAll(path, "old content\n");
    EXPECT_TRUE(CreateBlankFile(path));
    // A blank file holds a space and a line break, not zero bytes. A path inside a missing folder
    // fails.
    EXPECT_EQ(readAll(path), QByteArray(" \n"));
    EXPECT_FALSE(CreateBlankFile(dir.filePath(u"no/such/folder/x.txt"_s)));
}

// Blanks, '#' and '%' are percent-escaped, and backslashes become slashes.
TEST(FunctionUnit, PathToFileURL)
{
    const struct {
        QString path;
        QString url;
    } cases[] = {
        { u"/home/user/qrvtable.html"_s, u"file:///home/user/qrvtable.html"_s },
        { u"/tmp/a b/#1%.htm"_s, u"file:///tmp/a%20b/%231%25.htm"_s },
        { u"\\tmp\\x.htm"_s, u"file:///tmp/x.htm"_s },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathToFileURL(c.path), c.url) << c.path.toStdString();
}

// The order checked: an executable in the program folders beats a desktop entry, a non-executable
// file never counts, and libreoffice beats lowriter in the same folder.
TEST(FunctionUnit, FindWordProcessor)
{
    QTemporaryDir dir;
    const QString bin1 = dir.filePath(u"bin1"_s);
    const QString bin2 = dir.filePath(u"bin2"_s);
    const QString data = dir.filePath(u"share"_s);
    QDir().mkpath(bin1);
    QDir().mkpath(bin2);

    EXPECT_EQ(FindWordProcessor({ bin1, bin2 }, { data }), QString());

    // A desktop entry alone counts.
    makeFile(data + u"/applications/abiword.desktop"_s, false);
    EXPECT_EQ(FindWordProcessor({ bin1, bin2 }, { data }), data + u"/applications/abiword.desktop"_s);

    // A file that is not executable is no program; a program on the path wins over entries.
    makeFile(bin1 + u"/lowriter"_s, false);
    EXPECT_EQ(FindWordProcessor({ bin1, bin2 }, { data }), data + u"/applications/abiword.desktop"_s);
    makeFile(bin2 + u"/lowriter"_s, true);
    EXPECT_EQ(FindWordProcessor({ bin1, bin2 }, { data }), bin2 + u"/lowriter"_s);
    makeFile(bin2 + u"/libreoffice"_s, true);
    EXPECT_EQ(FindWordProcessor({ bin1, bin2 }, { data }), bin2 + u"/libreoffice"_s);
}
