/*
 * Tests the replaceable seams of the framework: Clock, MsgBox, InputBox and Launcher. Clock gets a
 * wall clock and a tick counter that tests may replace together or one at a time, and resetClock
 * brings back the real ones. MsgBox and InputBox route calls to an installed handler, answer by
 * default when there is none, and setHandler returns the handler it replaced. Launcher checks URL
 * schemes, starts programs without a shell and can be swapped for a recording fake.
 * OpenWithXdgOpen is run against a fake xdg-open script so that a failure after the start is
 * reported.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "framework/Clock.h"
#include "framework/InputBox.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "tests/support/RecordingLauncher.h"

using namespace Qt::StringLiterals;

namespace {

TEST(Clock, RealClockIsMonotonicAndNowIsCurrent)
{
    // resetClock first, so a fake left by another test cannot stand in for the real clock.
    Clock::resetClock();
    const qint64 a = Clock::tickCount();
    QThread::msleep(20);
    const qint64 b = Clock::tickCount();
    // The lower bound is 19 and not 20, leaving 1 ms for rounding between the two readings.
    EXPECT_GE(b - a, 19);
    EXPECT_LT(b - a, 5000);
    EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_LE(qAbs(Clock::secsSinceEpoch() - Clock::now().toSecsSinceEpoch()), 2);
}

TEST(Clock, TestsCanMoveEitherHalf)
{
    const QDateTime fixed(QDate(2026, 12, 12), QTime(21, 5, 7));
    qint64 ticks = 1000;
    // Both halves are replaced: the wall clock returns a fixed date, and the tick counter reads
    // the local variable, so changing ticks moves Clock::tickCount.
    Clock::setClockForTesting({ [&] { return fixed; }, [&] { return ticks; } });
    EXPECT_EQ(Clock::now(), fixed);
    EXPECT_EQ(Clock::secsSinceEpoch(), fixed.toSecsSinceEpoch());
    ticks += 10000;
    EXPECT_EQ(Clock::tickCount(), 11000);
    // Only the wall clock replaced: ticks stay real.
    Clock::setClockForTesting({ [&] { return fixed; }, {} });
    EXPECT_GT(Clock::tickCount(), 11000 - 11000);
    EXPECT_NE(Clock::tickCount(), 11000);
    Clock::resetClock();
    // Once reset, now() reads the real time again, which differs from the fixed date.
    EXPECT_NE(Clock::now(), fixed);
}

TEST(MsgBox, WithoutHandlerAnswersOkOrYes)
{
    // With no handler, OK and OK/Cancel boxes answer OK and Yes/No boxes answer Yes.
    MsgBox::setHandler({});
    EXPECT_EQ(MsgBox::show(u"text"_s, u"Error"_s, MsgBox::kIconError), MsgBox::kIdOk);
    EXPECT_EQ(
        MsgBox::show(u"text"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconQuestion), MsgBox::kIdOk);
    EXPECT_EQ(MsgBox::show(u"text"_s, u"Confirm"_s, MsgBox::kYesNo | MsgBox::kIconQuestion), MsgBox::kIdYes);
}

TEST(MsgBox, HandlerGetsTheCallAndItsAnswerIsReturned)
{
    QString seenText, seenCaption;
    unsigned seenFlags = 0;
    MsgBox::setHandler([&](const QString& text, const QString& caption, unsigned flags) {
        seenText = text;
        seenCaption = caption;
        seenFlags = flags;
        return int(MsgBox::kIdCancel);
    });
    // The flag value 33 must reach the handler unchanged, and the handler's answer must be what
    // show returns.
    EXPECT_EQ(MsgBox::show(u"Delete?"_s, u"Confirm"_s, 33), MsgBox::kIdCancel);
    EXPECT_EQ(seenText, u"Delete?"_s);
    EXPECT_EQ(seenCaption, u"Confirm"_s);
    EXPECT_EQ(seenFlags, 33u);
    // setHandler returns the handler it replaced, here the one installed above.
    const MsgBox::Handler old = MsgBox::setHandler({});
    EXPECT_TRUE(bool(old));
}

// A worker's box is shown on the main thread and the worker gets the answer.
TEST(MsgBox, WorkerCallRunsOnMainThread)
{
    QThread* handlerThread = nullptr;
    MsgBox::setHandler([&](const QString&, const QString&, unsigned) {
        handlerThread = QThread::currentThread();
        return int(MsgBox::kIdNo);
    });
    int answer = 0;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { answer = MsgBox::show(u"?"_s, u"Confirm"_s, MsgBox::kYesNo); }));
    worker->start();
    QElapsedTimer timer;
    timer.start();
    // The main thread processes events while the worker waits, so the worker's call can be served
    // there; the 5-second bound stops the loop if it never is.
    while (!worker->isFinished() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    MsgBox::setHandler({});
    EXPECT_EQ(answer, MsgBox::kIdNo);
    // The handler ran on the application's thread, not the worker's.
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());
}

TEST(Launcher, OpenableSchemes)
{
    struct Case {
        const char* url;
        bool openable;
    };
    // Only http, https (in any case), ftp, mailto and file count as openable; other schemes, a
    // relative path and an empty URL do not.
    const Case cases[] = { { "http://example.org/", true }, { "HTTPS://example.org/", true },
        { "ftp://example.org/x", true }, { "mailto:a@example.org", true }, { "file:///tmp/x.txt", true },
        { "javascript:alert(1)", false }, { "smb://host/share", false }, { "relative/path.txt", false },
        { "data:text/html,x", false }, { "", false } };
    for (const Case& c : cases)
        EXPECT_EQ(isOpenableScheme(QUrl(QString::fromLatin1(c.url))), c.openable) << c.url;
}

TEST(Launcher, InstalledLauncherReplacesTheRealOne)
{
    Launcher& real = Launcher::instance();
    RecordingLauncher recorder;
    Launcher::setInstance(&recorder);
    EXPECT_EQ(&Launcher::instance(), &recorder);
    Launcher::instance().startDetached(u"ping"_s, { u"-c"_s, u"4"_s, u"--"_s, u"host"_s });
    ASSERT_EQ(recorder.runs.size(), 1);
    EXPECT_EQ(recorder.runs.at(0), (QStringList { u"ping"_s, u"-c"_s, u"4"_s, u"--"_s, u"host"_s }));
    // Passing nullptr brings back the real launcher that instance() returned before.
    Launcher::setInstance(nullptr);
    EXPECT_EQ(&Launcher::instance(), &real);
}

// Arguments reach the program as they are: no shell sees them.
TEST(Launcher, RealLauncherPassesArgumentsWithoutShell)
{
    QTemporaryDir dir;
    // The name holds spaces, a semicolon, $(), backquotes and quotes; if a shell read it, touch
    // would get other arguments and this exact file would not appear.
    const QString odd = dir.filePath(u"a b;touch x $(id) `id` 'q'"_s);
    ASSERT_TRUE(Launcher::instance().startDetached(u"touch"_s, { odd }));
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(odd) && timer.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(odd));
    // The folder then holds exactly one file with the whole name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QFileInfo(odd).fileName() });
    // An empty program name and a program that does not exist both make startDetached return
    // false.
    EXPECT_FALSE(Launcher::instance().startDetached(QString(), {}));
    EXPECT_FALSE(Launcher::instance().startDetached(dir.filePath(u"no-such-program"_s), {}));
}

TEST(Launcher, RealLauncherRefusesUnsafeSchemes)
{
    // openUrl refuses the same schemes that isOpenableScheme rejects, and an empty URL.
    EXPECT_FALSE(Launcher::instance().openUrl(QUrl(u"javascript:alert(1)"_s)));
    EXPECT_FALSE(Launcher::instance().openUrl(QUrl(u"relative.txt"_s)));
    EXPECT_FALSE(Launcher::instance().openUrl(QUrl()));
}

// A fake xdg-open first on PATH, written by the test: it keeps the argument it was given, writes on
// its error output and ends with the status the case gives. PATH comes back at the end.
class FollowedOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        m_oldPath = qgetenv("PATH");
        // Putting the test folder first on PATH makes the script written below the xdg-open that
        // gets run; TearDown restores the old PATH.
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + m_oldPath);
    }
    void TearDown() override { qputenv("PATH", m_oldPath); }

    void writeXdgOpen(const QByteArray& errorLines, int status)
    {
        QFile script(dir.filePath(u"xdg-open"_s));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script stores its first argument in a file named "argument" beside itself, so the
        // test can see exactly what it was given.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/argument\"\n");
        for (const QByteArray& line : errorLines.split('\n')) {
            if (!line.isEmpty())
                script.write("echo '" + line + "' >&2\n");
        }
        script.write("exit " + QByteArray::number(status) + "\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Waits (bounded) until no handler is followed any more.
    static bool followedToTheEnd()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The wait is over once the application object has no QProcess children; deferred
            // deletes are run first so that processes deleted with deleteLater are gone.
            if (QCoreApplication::instance()->findChildren<QProcess*>().isEmpty())
                return true;
        }
        return false;
    }
    QString argument() const
    {
        QFile f(dir.filePath(u"argument"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QByteArray m_oldPath;
};

// Regression: a file that no program opens looked opened (xdg-open started; its failure went to
// stderr only). Its handler is followed to its end and its failure reported with its last line.
TEST_F(FollowedOpenTest, AFailureAfterTheStartIsReportedWithTheHandlersLastLine)
{
    const struct {
        const char* name;
        QByteArray errors;
        int status;
        // Errors on stderr lead to the last non-empty line being reported; no output and a
        // non-zero status lead to a message naming the status; status 0 reports nothing, even with
        // output.
        const char16_t* reason; // nullptr: nothing reported
    } cases[] = {
        { "no terminal for the editor",
            "looking for a handler\n/usr/bin/xdg-open: 882: x-terminal-emulator: not found\n", 4,
            u"/usr/bin/xdg-open: 882: x-terminal-emulator: not found" },
        { "no method, silent", "", 3, u"xdg-open ended with status 3" },
        { "opened", "some chatter\n", 0, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeXdgOpen(c.errors, c.status);
        QObject context;
        QStringList reasons;
        const QUrl url = QUrl::fromLocalFile(dir.filePath(u"a log file.txt"_s));
        ASSERT_TRUE(OpenWithXdgOpen(url, &context, [&](const QString& reason) { reasons << reason; }));
        ASSERT_TRUE(followedToTheEnd());
        // The script receives the fully encoded URL, so the spaces in the file name arrive as %20.
        EXPECT_EQ(argument(), url.toString(QUrl::FullyEncoded));
        EXPECT_EQ(reasons, c.reason ? QStringList { QString::fromUtf16(c.reason) } : QStringList());
    }
}

TEST_F(FollowedOpenTest, NothingIsReportedOnceTheContextIsGoneAndNothingStartsWithoutXdgOpen)
{
    writeXdgOpen("x-terminal-emulator: not found", 4);
    QStringList reasons;
    {
        // The context is destroyed at the end of this block, before the script ends, so its
        // failure must not reach the callback.
        QObject context;
        ASSERT_TRUE(OpenWithXdgOpen(QUrl::fromLocalFile(dir.filePath(u"f.txt"_s)), &context,
            [&](const QString& reason) { reasons << reason; }));
    }
    ASSERT_TRUE(followedToTheEnd());
    EXPECT_TRUE(reasons.isEmpty());
    // A URL with a refused scheme does not start anything.
    EXPECT_FALSE(OpenWithXdgOpen(QUrl(u"javascript:alert(1)"_s), nullptr, {}));
    // With PATH naming only a folder without xdg-open, OpenWithXdgOpen returns false.
    qputenv("PATH", QFile::encodeName(dir.filePath(u"empty"_s)));
    EXPECT_FALSE(OpenWithXdgOpen(QUrl::fromLocalFile(dir.filePath(u"f.txt"_s)), nullptr, {}));
}

TEST(InputBox, WithoutHandlerIsCancel)
{
    // With no handler the query counts as cancelled and leaves the value as it was.
    const InputBox::Handler old = InputBox::setHandler({});
    QString value = u"kept"_s;
    EXPECT_FALSE(InputBox::query(u"Caption"_s, u"Prompt"_s, value));
    EXPECT_EQ(value, u"kept");
    InputBox::setHandler(old);
}

TEST(InputBox, HandlerGetsTheQuestionAndSetsTheAnswer)
{
    QStringList seen;
    const InputBox::Handler old
        = InputBox::setHandler([&](const QString& caption, const QString& prompt, QString& value) {
              seen = { caption, prompt, value };
              if (value == u"cancel")
                  return false;
              value = u"answer"_s;
              return true;
          });
    QString value = u"prefilled"_s;
    EXPECT_TRUE(InputBox::query(u"RWHOIS"_s, u"Enter RWHOIS query"_s, value));
    EXPECT_EQ(seen, (QStringList { u"RWHOIS"_s, u"Enter RWHOIS query"_s, u"prefilled"_s }));
    EXPECT_EQ(value, u"answer");
    value = u"cancel"_s;
    EXPECT_FALSE(InputBox::query(u"c"_s, u"p"_s, value));
    EXPECT_EQ(value, u"cancel");
    // setHandler gives back the one it replaced.
    const InputBox::Handler mine = InputBox::setHandler(old);
    EXPECT_TRUE(bool(mine));
}

} // namespace
