// programs.ini: reading the list and how each value is started (argument lists, never a shell).
#include "core/ProgramsIni.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/Launcher.h"
#include "tests/support/RecordingLauncher.h"

using namespace Qt::StringLiterals;
using Kind = ProgramLaunch::Kind;

namespace {

// A file system of three paths: an executable, a document and a folder.
PathKind fakeProbe(const QString& path)
{
    // Only these exact absolute paths exist; anything else is Missing. /opt/host.com/x is there so
    // a ".com" inside a folder name can be tested.
    if (path == u"/usr/bin/tool" || path == u"/opt/My Apps/run me" || path == u"/opt/host.com/x")
        return PathKind::Executable;
    if (path == u"/home/me/Notes and lists.odt" || path == u"/home/me/docs")
        return PathKind::Document;
    return PathKind::Missing;
}

// Returns false if opening fails, if fewer bytes are written than given, or if the permission
// change fails. Permissions are set after closing.
bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

} // namespace

TEST(ProgramsIni, LaunchPlans)
{
    // Each value gives its expected kind, and then either the fully encoded URL or the program
    // with its argument list. Note that only double quotes group words: single quotes and shell
    // signs stay as plain arguments.
    const struct {
        const char16_t* value;
        Kind kind;
        const char16_t* target; // URL or program
        QStringList arguments;
    } cases[] = {
        { u"http://example.org/a?b=c", Kind::Url, u"http://example.org/a?b=c", {} },
        // The old "tp://" test missed https: any scheme://, opened only when openable.
        { u"https://example.org/", Kind::Url, u"https://example.org/", {} },
        { u"HTTPS://example.org/x", Kind::Url, u"https://example.org/x", {} },
        { u"ftp://ftp.example.org/pub", Kind::Url, u"ftp://ftp.example.org/pub", {} },
        { u"file:///home/me/page.html", Kind::Url, u"file:///home/me/page.html", {} },
        { u"javascript://alert(1)", Kind::None, u"", {} },
        { u"smb://server/share", Kind::None, u"", {} },
        { u"see http://example.org", Kind::None, u"", {} },
        // The five-extension rule.
        { u"prog.exe -x y", Kind::Run, u"prog.exe", { u"-x"_s, u"y"_s } },
        { u"C:\\Tools\\prog.EXE /s", Kind::Run, u"C:\\Tools\\prog.EXE", { u"/s"_s } },
        { u"\"/opt/My Apps/tool.exe\" -v \"a b\"", Kind::Run, u"/opt/My Apps/tool.exe",
            { u"-v"_s, u"a b"_s } },
        // The INI reader takes away a pair of quotes around the whole value.
        { u"/opt/My Apps/tool.exe\" -v \"a b", Kind::Run, u"/opt/My Apps/tool.exe", { u"-v"_s, u"a b"_s } },
        { u"run.bat", Kind::Run, u"run.bat", {} },
        // ".exe" comes before ".com" whatever their places.
        { u"\"/opt/a.com dir/b.exe\" c", Kind::Run, u"/opt/a.com dir/b.exe", { u"c"_s } },
        // A host name is no program path: an unquoted part with blanks that is not there is split.
        { u"ssh me@host.com -p 22", Kind::Run, u"ssh", { u"me@host.com"_s, u"-p"_s, u"22"_s } },
        { u"/opt/host.com/x", Kind::Run, u"/opt/host.com/x", {} },
        { u"/usr/bin/site.community/app -q", Kind::Run, u"/usr/bin/site.community/app", { u"-q"_s } },
        // Linux programs with arguments; quotes group, no shell interprets anything.
        { u"/usr/bin/tool --open 'a b' ; rm -rf ~", Kind::Run, u"/usr/bin/tool",
            { u"--open"_s, u"'a"_s, u"b'"_s, u";"_s, u"rm"_s, u"-rf"_s, u"~"_s } },
        { u"xterm -e \"top -d 1\"", Kind::Run, u"xterm", { u"-e"_s, u"top -d 1"_s } },
        { u"$(touch /tmp/x)", Kind::Run, u"$(touch", { u"/tmp/x)"_s } },
        // Existing paths: an executable with blanks runs as it is, a document or folder opens.
        { u"/opt/My Apps/run me", Kind::Run, u"/opt/My Apps/run me", {} },
        { u"\"/opt/My Apps/run me\"", Kind::Run, u"/opt/My Apps/run me", {} },
        { u"/home/me/Notes and lists.odt", Kind::OpenFile, u"file:///home/me/Notes%20and%20lists.odt", {} },
        { u"/home/me/docs", Kind::OpenFile, u"file:///home/me/docs", {} },
        { u"", Kind::None, u"", {} },
        { u"   ", Kind::None, u"", {} },
        { u"\"\"", Kind::None, u"", {} },
    };
    // ASSERT_EQ inside the loop returns from the whole test, so after the first wrong kind the
    // remaining cases are not checked.
    for (const auto& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        const ProgramLaunch plan = PlanProgramLaunch(value, fakeProbe);
        SCOPED_TRACE(value.toStdString());
        // Kinds are compared as int, so a failure prints numbers the test framework can show.
        ASSERT_EQ(int(plan.kind), int(c.kind));
        switch (plan.kind) {
        case Kind::Url:
        case Kind::OpenFile:
            // FullyEncoded makes a blank in a file path show as %20, as in the Notes case.
            EXPECT_EQ(plan.url.toString(QUrl::FullyEncoded), QString::fromUtf16(c.target));
            break;
        case Kind::Run:
            EXPECT_EQ(plan.program, QString::fromUtf16(c.target));
            EXPECT_EQ(plan.arguments, c.arguments);
            break;
        case Kind::None:
            break;
        }
    }
}

TEST(ProgramsIni, UrlSchemeTest)
{
    // A scheme is an ASCII letter, then letters, digits, '+', '.' or '-', followed by "://". That
    // is why a leading digit, "mailto:", a drive letter, a non-ASCII letter, an empty string or a
    // scheme not at the start all give false.
    EXPECT_TRUE(StartsWithUrlScheme(u"https://x"_s));
    EXPECT_TRUE(StartsWithUrlScheme(u"svn+ssh://x"_s));
    EXPECT_TRUE(StartsWithUrlScheme(u"a.b-c://x"_s));
    EXPECT_FALSE(StartsWithUrlScheme(u"1http://x"_s));
    EXPECT_FALSE(StartsWithUrlScheme(u"mailto:me@example.org"_s));
    EXPECT_FALSE(StartsWithUrlScheme(u"C:\\prog.exe"_s));
    EXPECT_FALSE(StartsWithUrlScheme(u"/usr/bin/x http://y"_s));
    EXPECT_FALSE(StartsWithUrlScheme(u"h\u00e9://x"_s));
    EXPECT_FALSE(StartsWithUrlScheme(QString()));
}

TEST(ProgramsIni, ArgumentsAreCappedAt999Characters)
{
    // 999 characters in all, a blank between two counted; the crossing argument is cut.
    const QString a(500, u'a');
    const QString b(600, u'b');
    // The total counts one blank between arguments: 500 + 1 leaves 498 for the second argument
    // (500 + 1 + 498 = 999), and "c" is dropped entirely.
    const QStringList capped = CapArguments({ a, b, u"c"_s });
    ASSERT_EQ(capped.size(), 2);
    EXPECT_EQ(capped.at(0), a);
    EXPECT_EQ(capped.at(1), QString(498, u'b'));
    EXPECT_EQ(capped.join(u' ').size(), 999);
    // 999 characters already fill the cap, so "y" and its blank would go over it and are dropped.
    EXPECT_EQ(CapArguments({ QString(999, u'x'), u"y"_s }), QStringList { QString(999, u'x') });
    EXPECT_EQ(CapArguments({ u"a"_s, u"b"_s }), (QStringList { u"a"_s, u"b"_s }));

    // Through a value: program path, then at most 999 characters of arguments.
    const ProgramLaunch plan = PlanProgramLaunch(u"prog.exe "_s + QString(1500, u'z'), fakeProbe);
    ASSERT_EQ(plan.kind, Kind::Run);
    EXPECT_EQ(plan.program, u"prog.exe");
    EXPECT_EQ(plan.arguments, QStringList { QString(999, u'z') });
}

TEST(ProgramsIni, CommandLineOfTheRunBox)
{
    // The run box splits by words alone, with no path probing. Outer blanks are ignored and double
    // quotes group words.
    const ProgramLaunch plan = PlanCommandLine(u"  gedit \"/tmp/a b.txt\" --new-window "_s);
    ASSERT_EQ(plan.kind, Kind::Run);
    EXPECT_EQ(plan.program, u"gedit");
    EXPECT_EQ(plan.arguments, (QStringList { u"/tmp/a b.txt"_s, u"--new-window"_s }));
    EXPECT_EQ(PlanCommandLine(u"   "_s).kind, Kind::None);
    // Qt drops an empty quoted word.
    const ProgramLaunch quoted = PlanCommandLine(u"\"\" x"_s);
    // Either outcome is accepted, because how an empty quoted word is handled depends on Qt's
    // splitting.
    EXPECT_TRUE(quoted.kind == Kind::None || quoted.program == u"x") << quoted.program.toStdString();
}

TEST(ProgramsIni, StartGoesThroughTheLauncher)
{
    RecordingLauncher launcher;
    // A Run plan goes into launcher.runs as program then arguments. Url and OpenFile plans go into
    // launcher.urls. A None plan returns false without calling the launcher.
    EXPECT_TRUE(StartProgramLaunch(PlanProgramLaunch(u"prog.exe -x y"_s, fakeProbe), launcher));
    EXPECT_TRUE(StartProgramLaunch(PlanProgramLaunch(u"https://example.org/?q=a&b"_s, fakeProbe), launcher));
    EXPECT_TRUE(StartProgramLaunch(PlanProgramLaunch(u"/home/me/docs"_s, fakeProbe), launcher));
    EXPECT_FALSE(StartProgramLaunch(PlanProgramLaunch(QString(), fakeProbe), launcher));
    ASSERT_EQ(launcher.runs.size(), 1);
    EXPECT_EQ(launcher.runs.at(0), (QStringList { u"prog.exe"_s, u"-x"_s, u"y"_s }));
    EXPECT_EQ(launcher.urls, (QStringList { u"https://example.org/?q=a&b"_s, u"file:///home/me/docs"_s }));
    // From here on the launcher reports failure, and StartProgramLaunch passes that on as false.
    launcher.setResult(false);
    EXPECT_FALSE(StartProgramLaunch(PlanProgramLaunch(u"prog.exe"_s, fakeProbe), launcher));
}

TEST(ProgramsIni, RealProbe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(u"my tool"_s);
    const QString doc = dir.filePath(u"read me.txt"_s);
    // The owner's execute bit is what makes the script Executable; the document has no execute
    // bit.
    ASSERT_TRUE(writeFile(script, "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(writeFile(doc, "text\n", QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(ProbePath(script), PathKind::Executable);
    EXPECT_EQ(ProbePath(doc), PathKind::Document);
    // A folder counts as a Document, so it is opened, not run.
    EXPECT_EQ(ProbePath(dir.path()), PathKind::Document);
    EXPECT_EQ(ProbePath(dir.filePath(u"none"_s)), PathKind::Missing);
    EXPECT_EQ(ProbePath(QString()), PathKind::Missing);
    // A relative path never counts, whatever the current folder holds.
    const QString oldCurrent = QDir::currentPath();
    // The current folder now holds "read me.txt", yet the relative path is still Missing, so the
    // plan splits it at the blank and "read" becomes the program.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(ProbePath(u"read me.txt"_s), PathKind::Missing);
    EXPECT_EQ(PlanProgramLaunch(u"read me.txt"_s).program, u"read");
    ASSERT_TRUE(QDir::setCurrent(oldCurrent));
    // A path with blanks (unquoted by the INI reader) runs or opens as a whole.
    EXPECT_EQ(PlanProgramLaunch(script).program, script);
    EXPECT_EQ(PlanProgramLaunch(doc).url, QUrl::fromLocalFile(doc));
}

TEST(ProgramsIni, ReadsTheUsersOwnFileOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"programs.ini"_s);
    // The list starts non-empty, so a Missing result is shown to clear it.
    QList<ProgramEntry> entries { { u"stale"_s, u"x"_s } };
    QString reason;
    EXPECT_EQ(LoadProgramEntries(path, entries, &reason), ProgramsLoad::Missing);
    EXPECT_TRUE(entries.isEmpty());

    // Only the [Programs] section is read. Blanks around '=' and quotes around the whole value are
    // removed, an empty value becomes a null string, and file order is kept.
    const QByteArray text
        = "[Other]\r\nA=1\r\n[Programs]\r\nEditor=/usr/bin/ed\r\nWeb = \"https://example.org/\"\r\n"
          "Empty=\r\nZeta=prog.exe -x\r\n";
    ASSERT_TRUE(writeFile(path, text, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(LoadProgramEntries(path, entries, &reason), ProgramsLoad::Loaded);
    const QList<ProgramEntry> expected { { u"Editor"_s, u"/usr/bin/ed"_s },
        { u"Web"_s, u"https://example.org/"_s }, { u"Empty"_s, QString() }, { u"Zeta"_s, u"prog.exe -x"_s } };
    EXPECT_EQ(entries, expected);

    // Others may write it: not read, and the reason says so.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther));
    EXPECT_EQ(LoadProgramEntries(path, entries, &reason), ProgramsLoad::Unsafe);
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_TRUE(reason.contains(u"other users"_s)) << reason.toStdString();

    // A folder in its place is refused.
    const QString folder = dir.filePath(u"folder.ini"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(LoadProgramEntries(folder, entries, &reason), ProgramsLoad::Unreadable);
    EXPECT_FALSE(reason.isEmpty());

    // A link to a device is refused for what it leads to, read or written: it is no file at all,
    // whoever may write the device.
    const QString link = dir.filePath(u"link.ini"_s);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, link));
    // The exact reason text, which both the read and the write must give for a link to a device.
    const QString device = u"\""_s + link + u"\" was not read: it is a device, not a file."_s;
    EXPECT_EQ(LoadProgramEntries(link, entries, &reason), ProgramsLoad::Unreadable);
    EXPECT_EQ(reason, device);
    EXPECT_FALSE(WriteProgramEntry(link, u"A"_s, u"/usr/bin/true"_s, &reason));
    EXPECT_EQ(reason, device);
    // A link that leads nowhere is not written through.
    const QString dangling = dir.filePath(u"dangling.ini"_s);
    ASSERT_TRUE(QFile::link(dir.filePath(u"nothing"_s), dangling));
    EXPECT_FALSE(WriteProgramEntry(dangling, u"A"_s, u"/usr/bin/true"_s, &reason));
    // The reason for a dangling link is the link's own path followed by " links to nothing".
    EXPECT_EQ(reason, dangling + u" links to nothing"_s);
}

// A value wrapped in quotes, single or double, starts what it names: no shell is there to take the
// quotes away, so the program named "'/usr/bin/ed'" (quotes and all) would not start. The menu
// shows the same value that starts.
TEST(ProgramsIni, QuotesAroundAValueAreNotPartOfIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"programs.ini"_s);
    // Quotes of either kind around the whole value are removed. A value with only an opening quote
    // keeps it, and quotes inside a value stay.
    const QByteArray text = "[Programs]\r\nSingle='/usr/bin/ed'\r\nDouble=\"/usr/bin/ed\"\r\n"
                            "Web='https://example.org/'\r\nArgs='xterm -e \"top -d 1\"'\r\nEmpty=''\r\n"
                            "Open='/usr/bin/ed\r\nInside=/usr/bin/ed 'a b'\r\n";
    ASSERT_TRUE(writeFile(path, text, QFile::ReadOwner | QFile::WriteOwner));
    QList<ProgramEntry> entries;
    ASSERT_EQ(LoadProgramEntries(path, entries), ProgramsLoad::Loaded);
    const QList<ProgramEntry> expected { { u"Single"_s, u"/usr/bin/ed"_s }, { u"Double"_s, u"/usr/bin/ed"_s },
        { u"Web"_s, u"https://example.org/"_s }, { u"Args"_s, u"xterm -e \"top -d 1\""_s },
        { u"Empty"_s, QString() }, { u"Open"_s, u"'/usr/bin/ed"_s },
        { u"Inside"_s, u"/usr/bin/ed 'a b'"_s } };
    EXPECT_EQ(entries, expected);

    // After unquoting, the value names the program itself, and the probe's Missing answer leaves
    // it as a single program with no arguments.
    const ProgramLaunch single = PlanProgramLaunch(entries[0].value, fakeProbe);
    EXPECT_EQ(int(single.kind), int(Kind::Run));
    EXPECT_EQ(single.program, u"/usr/bin/ed"_s);
    EXPECT_EQ(PlanProgramLaunch(entries[2].value, fakeProbe).url, QUrl(u"https://example.org/"_s));
    // Outer single quotes were removed by the reader, so the inner double quotes still group "top
    // -d 1" as one argument.
    const ProgramLaunch args = PlanProgramLaunch(entries[3].value, fakeProbe);
    EXPECT_EQ(args.program, u"xterm"_s);
    EXPECT_EQ(args.arguments, (QStringList { u"-e"_s, u"top -d 1"_s }));
}

TEST(ProgramsIni, NamesThatWouldBreakTheFileAreRefused)
{
    const struct {
        const char16_t* name;
        bool ok;
    } cases[] = {
        { u"Editor", true },
        { u"My tools (2)", true },
        { u"a;b", true },
        { u"a[b]", true },
        { u"", false },
        { u"x=y", false },
        { u"=x", false },
        { u"[Programs]", false },
        { u"[x", false },
        { u";comment", false },
        { u" padded", false },
        { u"padded ", false },
        { u"line\nbreak", false },
        { u"tab\there", false },
    };
    // An empty problem text means the name is accepted. '[' or ';' inside a name is allowed, but
    // not at its start, and '=', leading or trailing blanks, line breaks and tabs are refused.
    for (const auto& c : cases)
        EXPECT_EQ(ProgramNameProblem(QString::fromUtf16(c.name)).isEmpty(), c.ok)
            << QString::fromUtf16(c.name).toStdString();
}

TEST(ProgramsIni, WrittenEntriesReadBackExactlyInFileOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"programs.ini"_s);
    // The file already holds two entries, so the writes below must add to it, not replace it.
    ASSERT_TRUE(writeFile(path, "[Programs]\r\nEditor=/usr/bin/editor\r\nWeb=http://example.org/\r\n",
        QFile::ReadOwner | QFile::WriteOwner));
    // Inner quotes, blanks around the value, '=' and ';' must all survive a write and read back
    // exactly.
    const QList<ProgramEntry> written {
        { u"Quoted"_s, u"\"/opt/My Apps/run me\" -v \"a b\""_s },
        { u"Padded"_s, u"  /usr/bin/tool  "_s },
        { u"Signs"_s, u"prog --opt=1 ;not a comment"_s },
    };
    for (const ProgramEntry& e : written) {
        QString reason;
        ASSERT_TRUE(WriteProgramEntry(path, e.caption, e.value, &reason)) << reason.toStdString();
    }
    // An existing name, in another case, keeps its place and takes the new value.
    ASSERT_TRUE(WriteProgramEntry(path, u"EDITOR"_s, u"/usr/bin/other"_s));
    QList<ProgramEntry> entries;
    ASSERT_EQ(LoadProgramEntries(path, entries), ProgramsLoad::Loaded);
    const QList<ProgramEntry> expected {
        { u"Editor"_s, u"/usr/bin/other"_s },
        { u"Web"_s, u"http://example.org/"_s },
        written[0],
        written[1],
        written[2],
    };
    // New names are appended after the existing ones, in the order they were written.
    EXPECT_EQ(entries, expected);
}

TEST(ProgramsIni, AWriteRefusesBadNamesAndFilesOthersMayChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"programs.ini"_s);
    const QByteArray content = "[Programs]\r\nA=1\r\n";
    ASSERT_TRUE(writeFile(path, content, QFile::ReadOwner | QFile::WriteOwner));
    QString reason;
    EXPECT_FALSE(WriteProgramEntry(path, u"x=y"_s, u"v"_s, &reason));
    EXPECT_EQ(reason, u"A program name cannot hold \"=\"."_s);
    EXPECT_FALSE(WriteProgramEntry(path, u"[x"_s, u"v"_s, &reason));
    // A value holding a line break is refused, just as a bad name is.
    EXPECT_FALSE(WriteProgramEntry(path, u"ok"_s, u"two\nlines"_s, &reason));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After the three refused writes, the file's bytes are unchanged.
    EXPECT_EQ(file.readAll(), content);
    file.close();

    // Write access for others is added, and from then on every write is refused with a reason that
    // names other users.
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFile::WriteOther));
    EXPECT_FALSE(WriteProgramEntry(path, u"ok"_s, u"v"_s, &reason));
    EXPECT_TRUE(reason.contains(u"may be changed by other users"_s)) << reason.toStdString();

    // No file yet: made with the one line.
    const QString fresh = dir.filePath(u"new.ini"_s);
    // A missing file is created, holding the section and the one entry.
    ASSERT_TRUE(WriteProgramEntry(fresh, u"First"_s, u"/usr/bin/tool"_s, &reason)) << reason.toStdString();
    QList<ProgramEntry> entries;
    ASSERT_EQ(LoadProgramEntries(fresh, entries), ProgramsLoad::Loaded);
    EXPECT_EQ(entries, (QList<ProgramEntry> { { u"First"_s, u"/usr/bin/tool"_s } }));
}

TEST(ProgramsIni, LinesTheReaderSkipsAreKeptInACopyBeforeAWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"programs.ini"_s);
    // The reader skips the last line because it has no '='. A rewrite would lose it, so a copy of
    // the old file is made first.
    const QByteArray content = "[Programs]\r\nA=1\r\nno equals sign here\r\n";
    ASSERT_TRUE(writeFile(path, content, QFile::ReadOwner | QFile::WriteOwner));
    QString reason, note;
    // The write succeeds and reports in the note that a copy was kept.
    ASSERT_TRUE(WriteProgramEntry(path, u"B"_s, u"2"_s, &reason, &note)) << reason.toStdString();
    EXPECT_TRUE(note.contains(u"was kept as "_s)) << note.toStdString();
    // Exactly one copy is expected, named programs.ini.bad- followed by a suffix, and it holds the
    // original bytes.
    const QStringList copies = QDir(dir.path()).entryList({ u"programs.ini.bad-*"_s }, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(dir.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), content);
    QList<ProgramEntry> entries;
    ASSERT_EQ(LoadProgramEntries(path, entries), ProgramsLoad::Loaded);
    EXPECT_EQ(entries, (QList<ProgramEntry> { { u"A"_s, u"1"_s }, { u"B"_s, u"2"_s } }));
}

TEST(ProgramsIni, DeleteAndClearKeepTheRestAndRefuseFilesOthersMayChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"programs.ini"_s);
    ASSERT_TRUE(writeFile(path, "[Other]\r\nkeep=1\r\n[Programs]\r\nA=1\r\nB=2\r\nC=3\r\n",
        QFile::ReadOwner | QFile::WriteOwner));
    QString reason;
    // A name in another letter case is the same line.
    ASSERT_TRUE(DeleteProgramEntry(path, u"b"_s, &reason)) << reason.toStdString();
    QList<ProgramEntry> entries;
    ASSERT_EQ(LoadProgramEntries(path, entries), ProgramsLoad::Loaded);
    EXPECT_EQ(entries, (QList<ProgramEntry> { { u"A"_s, u"1"_s }, { u"C"_s, u"3"_s } }));

    QFile file(path);
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFile::WriteOther));
    // Clear and delete are both refused while others may write the file. The count of 2 afterwards
    // shows nothing was removed.
    EXPECT_FALSE(ClearProgramEntries(path, &reason));
    EXPECT_TRUE(reason.contains(u"may be changed by other users"_s)) << reason.toStdString();
    EXPECT_FALSE(DeleteProgramEntry(path, u"A"_s, &reason));
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(LoadProgramEntries(path, entries), ProgramsLoad::Loaded);
    EXPECT_EQ(entries.size(), 2);

    // Clearing empties the [Programs] section but leaves the [Other] section's line in the file.
    ASSERT_TRUE(ClearProgramEntries(path, &reason)) << reason.toStdString();
    ASSERT_EQ(LoadProgramEntries(path, entries), ProgramsLoad::Loaded);
    EXPECT_TRUE(entries.isEmpty());
    // The file's other sections stay.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("keep=1"));
}
