/*
 * Exercises the daily log writer and the log line formatter, with every expected text written for
 * the fixture's clock at 12/12/25 1:05:09 PM. The writer is given a folder, a snapshot callback
 * and the actions hook. It makes the day's file on the first line, with a header and the snapshot
 * of existing connections, and rebuilds the logs menu once. Later lines are appended, and the next
 * day's file is started when the clock passes midnight. Further tests cover permissions, refusal
 * of non-files in the log's place, batch writes, listing of past days, and the padding and
 * sanitising of each line kind.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "RulesFixture.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSettings.h"
#include "core/LogLines.h"

namespace {

// Returns a visible marker instead of an empty string when the file is absent, so a failed
// comparison shows why it failed.
QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return u"<missing>"_s;
    return QString::fromUtf8(f.readAll());
}

// Puts a writer in a logs folder under the fixture's temporary home, feeds it the test's snapshot
// list, and counts how often it asks for the logs menu to be rebuilt.
class LogTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        dir = home.path() + u"/logs/"_s;
        writer = std::make_unique<TDailyLog>(dir);
        writer->setActions(&actions);
        writer->snapshotLines = [this] { return snapshot; };
        actions.RebuildLogsMenu = [this] { ++menuRebuilds; };
    }
    // This name matches the fixture clock's date, so it is the file every non-rollover test writes
    // into.
    QString today() const { return dir + u"Dec-12-25.txt"_s; }

    QString dir;
    std::unique_ptr<TDailyLog> writer;
    QStringList snapshot;
    int menuRebuilds = 0;
};

// The name is the English month abbreviation plus a two-digit day and two-digit year, so 2100
// gives "00". FileTitle drops both the folder and the extension.
TEST(LogFileName, EnglishMonthTwoDigitDayAndYear)
{
    EXPECT_EQ(TDailyLog::fileNameFor(QDate(2025, 12, 12)), u"Dec-12-25.txt"_s);
    EXPECT_EQ(TDailyLog::fileNameFor(QDate(2007, 1, 5)), u"Jan-05-07.txt"_s);
    EXPECT_EQ(TDailyLog::fileNameFor(QDate(2100, 9, 30)), u"Sep-30-00.txt"_s);
    EXPECT_EQ(FileTitle(u"/x/Logs/Mar-01-26.txt"_s), u"Mar-01-26"_s);
}

// A day's first line creates the file: creation stamp, blank line, "Existing Connections:", the
// snapshot rows, another blank line, then the line itself with its time prefix, all ending in
// CRLF.
TEST_F(LogTest, FirstLineOfTheDayWritesHeaderSnapshotThenTheLine)
{
    snapshot = { LogLines::snapshot(Settings(), u"a.example"_s, 1234, 80, u"ESTABLISHED"_s, u"firefox"_s) };
    ASSERT_TRUE(writer->AddLogLine(
        LogLines::rule(Settings(), 0, u"a.example"_s, 1234, 80, u"firefox"_s), Settings()));
    EXPECT_EQ(readAll(today()),
        u"-- Quorvel log file -- created 12/12/25 1:05:09 PM\r\n"
        u"\r\n"
        u"Existing Connections:\r\n"
        u"*   a.example                     <1234/80>    (ESTABLISHED) [firefox]\r\n"
        u"\r\n"
        u"[1:05:09 PM] Rule0 : a.example                     <1234/80>                  [firefox]\r\n"_s);
    EXPECT_EQ(writer->LogFileName(), today());
    EXPECT_EQ(menuRebuilds, 1);
    // The next line only appends.
    advance(1000);
    ASSERT_TRUE(writer->AddLogLine(u"second"_s, Settings()));
    EXPECT_TRUE(readAll(today()).endsWith(
        u"PM] Rule0 : a.example                     <1234/80>                  [firefox]\r\n"
        u"[1:05:10 PM] second\r\n"_s));
    EXPECT_EQ(menuRebuilds, 1);
}

// Regression: Logs/ was made 0755 and the day's file 0644; they are the user's alone.
TEST_F(LogTest, TheLogFolderAndFilesAreTheUsersAlone)
{
    // A 022 umask would by default give 0755 and 0644, so the 0700 and 0600 checked below must
    // come from the writer itself. The mask is restored at once so later tests are unaffected.
    const mode_t oldMask = ::umask(022);
    const bool written = writer->AddLogLine(u"first"_s, Settings());
    ::umask(oldMask);
    ASSERT_TRUE(written);
    const auto modeOf = [](const QString& path) {
        struct stat st { };
        ::stat(QFile::encodeName(path).constData(), &st);
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(dir), mode_t(0700));
    EXPECT_EQ(modeOf(today()), mode_t(0600));
}

TEST_F(LogTest, PassingMidnightContinuesInTheNewDaysFile)
{
    // Starting at 23:59:59 and advancing two seconds lands at 00:00:01 on the 13th, which is the
    // creation stamp the new file's header must show.
    m_now = QDateTime(QDate(2025, 12, 12), QTime(23, 59, 59));
    TestSettings().llTimestamp = false;
    writer->AddLogLine(u"before"_s, Settings());
    advance(2000);
    writer->AddLogLine(u"after"_s, Settings());
    EXPECT_TRUE(readAll(today()).endsWith(u"\r\nbefore\r\n"_s));
    const QString next = readAll(dir + u"Dec-13-25.txt"_s);
    EXPECT_TRUE(next.startsWith(u"-- Quorvel log file -- created 12/13/25 12:00:01 AM\r\n"_s))
        << next.toStdString();
    // The snapshot is empty here, so the new day's section under "Existing Connections:" holds
    // only the blank line before "after".
    EXPECT_TRUE(next.endsWith(u"Existing Connections:\r\n\r\nafter\r\n"_s));
    EXPECT_FALSE(readAll(today()).contains(u"after"_s));
}

TEST_F(LogTest, LoggingOffWritesOnlyIntoAnExistingFile)
{
    // With logging off and no file yet, the write returns false and creates nothing. Once the
    // day's file exists, a line is still appended even with logging off.
    TestSettings().lDoLog = false;
    EXPECT_FALSE(writer->AddLogLine(u"nothing"_s, Settings()));
    EXPECT_FALSE(QFileInfo::exists(today()));
    // Callers test lDoLog first; a file that exists still takes the line.
    TestSettings().lDoLog = true;
    writer->AddLogLine(u"one"_s, Settings());
    TestSettings().lDoLog = false;
    EXPECT_TRUE(writer->AddLogLine(u"two"_s, Settings()));
    EXPECT_TRUE(readAll(today()).endsWith(u"[1:05:09 PM] one\r\n[1:05:09 PM] two\r\n"_s));
}

TEST_F(LogTest, LineKindsAgainstGoldenTexts)
{
    // Each case sets llPorts, llProcess, useAdvApi and llTimestamp in that order before its line
    // is built.
    struct Flags {
        bool ports, process, advApi, timestamp;
    };
    struct Case {
        Flags flags;
        std::function<QString()> make;
        QString expected;
    };
    // The Logging settings the lines follow, set per case below.
    SettingsValues settings;
    const QString h = u"host.example"_s;
    // The cases show that new, change and closed lines print the process only when both the
    // process and advApi flags are set. The started and shutdown lines carry their own date only
    // when the timestamp flag is off.
    const Case cases[] = {
        { { true, true, true, true },
            [&] { return LogLines::newConnection(settings, h, 1234, 80, u"SYN_SENT"_s, u"curl"_s); },
            u"New   : host.example                  <1234/80>    (SYN_SENT)    [curl]"_s },
        { { false, true, false, true },
            [&] { return LogLines::newConnection(settings, h, 1234, 80, u"SYN_SENT"_s, u"curl"_s); },
            u"New   : host.example                  (SYN_SENT)    "_s },
        { { true, true, true, true },
            [&] {
                return LogLines::change(
                    settings, h, 1, 2, u"SYN_SENT"_s, u"ESTABLISHED"_s, u"[System Process]"_s);
            },
            u"Change: host.example                  <1/2>        (SYN_SENT->ESTABLISHED)    [System Process]"_s },
        { { true, true, true, true }, [&] { return LogLines::closed(settings, h, 5, 6, u"sshd"_s); },
            u"Closed: host.example                  <5/6>                      [sshd]"_s },
        // A name in brackets is not doubled on one side by the blank before it.
        { { true, true, true, true }, [&] { return LogLines::closed(settings, h, 5, 6, u"[kernel]"_s); },
            u"Closed: host.example                  <5/6>                      [kernel]"_s },
        { { true, false, true, true }, [&] { return LogLines::closed(settings, h, 5, 6, u"sshd"_s); },
            u"Closed: host.example                  <5/6>        "_s },
        { { false, false, false, true }, [&] { return LogLines::kill(u"10.0.0.1"_s, true); },
            u"Kill  : 10.0.0.1                       (Failed)"_s },
        { { false, false, false, true }, [&] { return LogLines::kill(u"10.0.0.1"_s, false); },
            u"Kill  : 10.0.0.1                      "_s },
        // The rule line's process part needs only llProcess.
        { { false, true, false, true }, [&] { return LogLines::rule(settings, 12, h, 1, 2, u"nc"_s); },
            u"Rule12: host.example                                [nc]"_s },
        { { false, false, false, true }, [&] { return LogLines::rule(settings, 123, h, 1, 2, u"nc"_s); },
            u"Rule123: host.example                  "_s },
        { { false, false, false, true }, [&] { return LogLines::serverGet(u"127.0.0.1"_s); },
            u"Server: GET from 127.0.0.1"_s },
        { { false, false, false, true }, [] { return LogLines::serverBadLogin(); },
            u"Server: BAD LOGIN, ACCESS DENIED"_s },
        { { false, false, false, true }, [] { return LogLines::serverAuthorizedLogin(); },
            u"Server: Authorized Login"_s },
        { { false, false, false, true }, [&] { return LogLines::started(settings, m_now); },
            u"Started Recording"_s },
        { { false, false, false, false }, [&] { return LogLines::started(settings, m_now); },
            u"Started Recording [12/12/25 1:05:09 PM]"_s },
        { { false, false, false, true }, [&] { return LogLines::shutdown(settings, m_now); },
            u"Quorvel shutdown"_s },
        { { false, false, false, false }, [&] { return LogLines::shutdown(settings, m_now); },
            u"Quorvel shutdown [12/12/25 1:05:09 PM]"_s },
        // A host longer than its column pushes the next one; ports "<1234/80>" take 9 + 4 blanks.
        { { true, false, false, true },
            [&] { return LogLines::newConnection(settings, QString(35, u'h'), 1234, 80, u"X"_s, {}); },
            u"New   : "_s + QString(35, u'h') + u"<1234/80>    (X)           "_s },
    };
    // The case index is traced so that a failing comparison names the case that produced it.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        settings.llPorts = c.flags.ports;
        settings.llProcess = c.flags.process;
        settings.useAdvApi = c.flags.advApi;
        settings.llTimestamp = c.flags.timestamp;
        EXPECT_EQ(c.make(), c.expected);
    }
}

// With the time prefix off, the line stands bare, while the header still carries its creation date
// and time.
TEST_F(LogTest, TimestampPrefixOnlyOnLinesNeverOnTheHeader)
{
    TestSettings().llTimestamp = false;
    writer->AddLogLine(u"plain"_s, Settings());
    EXPECT_EQ(readAll(today()),
        u"-- Quorvel log file -- created 12/12/25 1:05:09 PM\r\n\r\nExisting Connections:\r\n\r\nplain\r\n"_s);
}

// Every CR, LF and U+2028 in a host, process or raw line becomes one blank. For example,
// "evil\r\nNew" reads "evil  New", so each record stays on a single CRLF-ended line.
TEST_F(LogTest, HostileNamesCannotForgeLines)
{
    snapshot = { LogLines::snapshot(Settings(), u"evil\r\nNew   : forged"_s, 1, 2, u"LISTEN"_s, u"p\nq"_s) };
    writer->AddLogLine(
        LogLines::rule(Settings(), 0, u"x\r\n[Rule9]\u2028y"_s, 1, 2, u"proc\r\nServer: Authorized Login"_s),
        Settings());
    writer->AddLogLine(u"raw\rline\nbreaks"_s, Settings());
    const QStringList lines = readAll(today()).split(u"\r\n"_s);
    // header, empty, "Existing...", one snapshot row, empty, two lines, and the final empty split
    ASSERT_EQ(lines.size(), 8) << readAll(today()).toStdString();
    EXPECT_TRUE(lines[3].startsWith(u"*   evil  New   : forged"_s));
    EXPECT_TRUE(lines[5].contains(u"x  [Rule9] y"_s));
    EXPECT_TRUE(lines[5].endsWith(u"[proc  Server: Authorized Login]"_s));
    EXPECT_EQ(lines[6], u"[1:05:09 PM] raw line breaks"_s);
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains(u'\r') || l.contains(u'\n'));
}

// Lines written between beginBatch and endBatch must reach the file byte for byte as unbatched
// appends would, including their timestamps and order.
TEST_F(LogTest, BatchWritesTheSameBytes)
{
    writer->AddLogLine(u"a"_s, Settings());
    writer->beginBatch();
    for (int i = 0; i < 100; ++i)
        writer->AddLogLine(QString::number(i), Settings());
    writer->endBatch();
    writer->AddLogLine(u"z"_s, Settings());
    QString expected = u"[1:05:09 PM] a\r\n"_s;
    for (int i = 0; i < 100; ++i)
        expected += u"[1:05:09 PM] "_s + QString::number(i) + u"\r\n"_s;
    expected += u"[1:05:09 PM] z\r\n"_s;
    EXPECT_TRUE(readAll(today()).endsWith(u"Existing Connections:\r\n\r\n"_s + expected));
}

// Because a plain file sits where the parent folder should be, the log folder can never be
// created. Both writes fail, yet only one problem is reported.
TEST_F(LogTest, UnwritableFolderIsReportedOnceAndNothingEscapes)
{
    // A plain file where the Logs folder should be: the folder can never be made.
    QFile blocker(home.path() + u"/blocked"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TDailyLog bad(home.path() + u"/blocked/Logs"_s);
    bad.setActions(&actions);
    bad.snapshotLines = [] { return QStringList(); };
    EXPECT_FALSE(bad.AddLogLine(u"one"_s, Settings()));
    EXPECT_FALSE(bad.AddLogLine(u"two"_s, Settings()));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().startsWith(u"Couldn't write the log file "_s));
}

// A FIFO, a folder or a device link in place of today's log: writing never blocks, the thing is
// left as it is, and the failure is reported once.
TEST_F(LogTest, ThingInPlaceOfTheLogIsRefusedWithoutBlocking)
{
    // The device and huge cases are skipped. Every other thing placed at today's path must make
    // both the plain and the batched write fail, be reported once, and keep its fingerprint
    // unchanged.
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        if (c.kind == HostileFiles::Kind::Device || c.kind == HostileFiles::Kind::Huge)
            continue; // /dev/null is not our path; a large log is still a log
        SCOPED_TRACE(c.name);
        problems.clear();
        QDir().mkpath(dir);
        ASSERT_FALSE(HostileFiles::make(today(), c.kind).isEmpty());
        const std::string before = HostileFiles::fingerprint(today());
        TDailyLog log(dir);
        log.snapshotLines = [] { return QStringList(); };
        EXPECT_FALSE(log.AddLogLine(u"one"_s, Settings()));
        log.beginBatch();
        EXPECT_FALSE(log.AddLogLine(u"two"_s, Settings()));
        log.endBatch();
        EXPECT_EQ(problems.size(), 1);
        EXPECT_EQ(HostileFiles::fingerprint(today()), before);
        ::unlink(QFile::encodeName(today()).constData());
        ::rmdir(QFile::encodeName(today()).constData());
    }
}

TEST_F(LogTest, DaysListedNewestFirstWithinTheirRange)
{
    QDir().mkpath(dir);
    const QDate d(2025, 12, 12);
    // Empty files 0, 3, 10, 11, 150 and 151 days back show that a range of n lists only days fewer
    // than n back, newest first.
    for (int back : { 0, 3, 10, 11, 150, 151 }) {
        QFile f(writer->pathFor(d.addDays(-back)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QList<QDate> menu = writer->existingDays(d, 11);
    EXPECT_EQ(menu, (QList<QDate> { d, d.addDays(-3), d.addDays(-10) }));
    const QList<QDate> viewer = writer->existingDays(d, 151);
    EXPECT_EQ(viewer, (QList<QDate> { d, d.addDays(-3), d.addDays(-10), d.addDays(-11), d.addDays(-150) }));
}

// The program-wide hook writes into the Logs folder under the data folder's home, not into the
// fixture's own writer folder.
TEST_F(LogTest, ProgramLogFollowsTheDataFolder)
{
    TestSettings().llTimestamp = false;
    programEvents.addLogLine(u"through the hook"_s);
    EXPECT_TRUE(readAll(home.home() + u"Logs/Dec-12-25.txt"_s).endsWith(u"\r\nthrough the hook\r\n"_s));
}

} // namespace
