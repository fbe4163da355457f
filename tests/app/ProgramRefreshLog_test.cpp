// The daily log lines of a refresh, as the running program writes them through its own wiring: the
// first refresh of a start logs every connection as new, and a refresh's lines go through one open
// file and one reading of the clock.
#include <atomic>

#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "framework/Clock.h"
#include "platform/Paths.h"
#include "rules/RuleText.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/TestSettings.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;

namespace {

const QDateTime kStart(QDate(2025, 12, 12), QTime(13, 5, 9));

class ProgramRefreshLogTest : public QuietProgramTest {
protected:
    void SetUp() override
    {
        TestSettings().lDoLog = true; // the defaults: new connections, time, ports and process logged
        TestSettings().useAdvApi = true;
    }
    void TearDown() override
    {
        QuietProgramTest::TearDown();
        Clock::resetClock();
    }
    void addRows(int first, int count)
    {
        for (int host = first; host < first + count; ++host)
            source.tcp.rows.push_back(row(host, 80));
    }
    QString logPath() const { return home.home() + u"Logs/"_s + TDailyLog::fileNameFor(kStart.date()); }
    QString logText() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The "New   : " lines of the log, in file order.
    QStringList newLines() const
    {
        QStringList lines;
        for (const QString& line : logText().split(u"\r\n"_s)) {
            if (line.contains(u"] New   : "_s))
                lines.append(line);
        }
        return lines;
    }
    static QString processName()
    {
        QFile comm(u"/proc/self/comm"_s);
        return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
    }
};

// The bytes of a first start's log: the header, "Started Recording", then one line per connection
// in the table's order.
TEST_F(ProgramRefreshLogTest, TheFirstRefreshLogsEveryConnectionInTableOrder)
{
    Clock::setClockForTesting({ [] { return kStart; }, {} });
    addRows(1, 3);
    startStored();
    const QString time = u'[' + RuleText::longTime(kStart.time()) + u"] "_s;
    const QString process = u"["_s + processName() + u']';
    QString expected = u"-- Quorvel log file -- created "_s + RuleText::dateTime(kStart)
        + u"\r\n\r\nExisting Connections:\r\n\r\n"_s + time + u"Started Recording\r\n"_s;
    for (int host = 1; host <= 3; ++host) {
        const QString address = u"127.0.0."_s + QString::number(host);
        const QString ports = u"<4000"_s + QString::number(host) + u"/80>"_s;
        expected += time + u"New   : "_s + address + QString(30 - address.size(), u' ') + ports
            + QString(13 - ports.size(), u' ') + u"(Established) "_s + process + u"\r\n"_s;
    }
    EXPECT_EQ(logText(), expected);
}

// Every line used to open the day's file again (thousands of opens for a start among thousands of
// connections); a refresh now opens it once for all its lines, and a refresh with nothing to log
// not at all.
TEST_F(ProgramRefreshLogTest, ARefreshOpensTheLogFileOnceForAllItsLines)
{
    Clock::setClockForTesting({ [] { return kStart; }, {} });
    ASSERT_TRUE(QDir().mkpath(home.home() + u"Logs"_s));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too: the kernel folds an event into an identical one still unread, so
    // opens counted alone would fold into one.
    ASSERT_GE(
        inotify_add_watch(watch, QFile::encodeName(home.home() + u"Logs"_s).constData(), IN_OPEN | IN_CLOSE),
        0);
    const QByteArray logName = QFile::encodeName(QFileInfo(logPath()).fileName());
    const auto opens = [&] {
        int count = 0;
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0)
                return count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) && event->len > 0 && logName == event->name)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    };

    addRows(1, 200);
    startStored();
    // The header, "Started Recording" (a line of its own), then the refresh's 200 lines.
    EXPECT_LE(opens(), 3);
    EXPECT_EQ(newLines().size(), 200);
    opens(); // the test's own reading

    window->tb1Click(); // nothing new: nothing to write
    EXPECT_EQ(opens(), 0);

    addRows(201, 50);
    window->tb1Click();
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(newLines().size(), 250);
    ::close(watch);
}

// Every line used to read the clock (which sets up the time zone each time): a refresh's lines
// now carry the time the clock gave at its first line, and the next refresh reads it anew.
TEST_F(ProgramRefreshLogTest, ARefreshsLinesCarryOneReadingOfTheClock)
{
    std::atomic<int> reads { 0 };
    Clock::setClockForTesting({ [&reads] { return kStart.addSecs(reads++); }, {} });
    addRows(1, 40);
    startStored();
    const QStringList first = newLines();
    ASSERT_EQ(first.size(), 40);
    const QString stamp = first.first().left(first.first().indexOf(u']') + 1);
    for (const QString& line : first)
        EXPECT_TRUE(line.startsWith(stamp)) << line.toStdString();

    addRows(41, 10);
    window->tb1Click();
    const QStringList later = newLines().mid(40);
    ASSERT_EQ(later.size(), 10);
    const QString laterStamp = later.first().left(later.first().indexOf(u']') + 1);
    EXPECT_NE(laterStamp, stamp);
    for (const QString& line : later)
        EXPECT_TRUE(line.startsWith(laterStamp)) << line.toStdString();
}

// The same for the "New Connection" events of a refresh: every event used to read the clock.
TEST_F(ProgramRefreshLogTest, ARefreshsEventsCarryOneReadingOfTheClock)
{
    // Names from the cache file only: no lookup is started.
    TestSettings().autoresolve = true;
    QFile cache(Paths::ExeDir() + u"cache.dat"_s);
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    for (int host = 1; host <= 30; ++host)
        cache.write(u"127.0.0.%1=host%1.example\r\n"_s.arg(host).toUtf8());
    cache.close();
    std::atomic<int> reads { 0 };
    Clock::setClockForTesting({ [&reads] { return kStart.addSecs(reads++); }, {} });
    addRows(1, 30);
    startStored();

    const QString text = RecentMessagesText();
    const QString title = u"New Connection ["_s;
    QStringList times;
    for (qsizetype at = text.indexOf(title); at >= 0; at = text.indexOf(title, at + 1)) {
        const qsizetype start = at + title.size();
        times.append(text.mid(start, text.indexOf(u']', start) - start));
    }
    ASSERT_EQ(times.size(), 30) << text.left(500).toStdString();
    EXPECT_EQ(times.count(times.first()), 30) << times.join(u", "_s).toStdString();
    EXPECT_TRUE(text.contains(u"host30.example has connected."_s));
}

} // namespace
