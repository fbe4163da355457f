// Starts the real qrv5 program in a temporary data and settings folder (offscreen): one instance
// only, and an orderly shut-down on SIGTERM, SIGHUP and SIGINT that saves the settings, writes or
// deletes the autostart entry and logs the end.
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "core/settingsfile/Registry.h"
#include "tests/app/Qrv5ProcessFixture.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

// One of the program's files damaged or unreadable at start; a signal comes while the start-up
// problem box is open (the real box, which nobody answers).
struct BadStart {
    const char* name;
    const char* file; // under the temporary folder
    QByteArray bytes; // its content; empty with folder set
    bool folder; // a folder in its place: it cannot be read, even by root
    bool copied; // a copy of it is kept
    const char* problem; // what the user is told
    int signalNumber;
};

class Qrv5BadStart : public Qrv5Process, public ::testing::WithParamInterface<BadStart> { };

// Rules in a form a rewrite would change (LF line ends, a comment): any save shows.
const QByteArray kRules
    = "; the user's rules\n[Rule0]\nipTrig=192.0.2.1\nkillConn=1\n[Rule1]\nhostTrig=x.example\n";

TEST_P(Qrv5BadStart, SignalWhileTheProblemBoxIsOpenEndsTheProgramAndSavesNothingUnread)
{
    const BadStart& c = GetParam();
    presetSettings(false);
    Registry::resetForTesting();
    {
        auto key = Registry::Key::open(
            Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Settings"_s, true);
        ASSERT_TRUE(key);
        key->writeString(u"cachedns"_s, u"1"_s);
        Registry::resetForTesting();
    }
    const QString rulesFile = home.path() + u"/home/rules.dat"_s;
    putFile(rulesFile, kRules);
    const QString bad = home.path() + u'/' + QString::fromLatin1(c.file);
    if (c.folder) {
        QFile::remove(bad);
        ASSERT_TRUE(QDir().mkpath(bad + u"/inside"_s));
    } else {
        putFile(bad, c.bytes);
    }

    QProcess* p = start(true);
    QString errors;
    ASSERT_TRUE(waitForErrors(p, QString::fromLatin1(c.problem), 60000, errors)) << errors.toStdString();
    ASSERT_TRUE(waitForErrors(p, u"shown in a message box"_s, 60000, errors)) << errors.toStdString();
    ::kill(static_cast<pid_t>(p->processId()), c.signalNumber);
    ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end: " << errors.toStdString();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);

    // Nothing that was not loaded was written: the rules are byte for byte as they were.
    if (bad != rulesFile) {
        EXPECT_EQ(fileBytes(rulesFile), kRules);
    }
    if (c.folder) {
        EXPECT_TRUE(QFileInfo(bad + u"/inside"_s).isDir());
        EXPECT_TRUE(keptCopies(bad).isEmpty());
    } else if (!c.copied) {
        EXPECT_EQ(fileBytes(bad), c.bytes);
        EXPECT_TRUE(keptCopies(bad).isEmpty());
    } else {
        const QStringList copies = keptCopies(bad);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(fileBytes(QFileInfo(bad).path() + u'/' + copies.first()), c.bytes);
        if (bad == rulesFile) {
            EXPECT_EQ(fileBytes(rulesFile), c.bytes); // kept until the user changes the rules
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Qrv5BadStart,
    ::testing::Values(
        BadStart { "cache_unreadable_term", "home/cache.dat", {}, true, false, "was not read", SIGTERM },
        BadStart { "cache_unreadable_hup", "home/cache.dat", {}, true, false, "was not read", SIGHUP },
        BadStart { "cache_unreadable_int", "home/cache.dat", {}, true, false, "was not read", SIGINT },
        BadStart { "settings_empty", "config/current-user.hive", "", false, true, "is damaged", SIGTERM },
        BadStart { "settings_corrupt", "config/current-user.hive", "QRV-HIVE 1\nK\nS a b c\n", false, true,
            "is damaged", SIGTERM },
        BadStart {
            "settings_unreadable", "config/current-user.hive", {}, true, false, "cannot be read", SIGTERM },
        BadStart { "rules_unreadable", "home/rules.dat", {}, true, false, "Rules not loaded", SIGHUP },
        BadStart { "rules_garbage", "home/rules.dat",
            QByteArray("\x01\x02garbage\xff\n\x00", 12).repeated(4096), false, true, "did not load cleanly",
            SIGHUP },
        BadStart { "rules_broken_header", "home/rules.dat", "[Rule0]\nipTrig=1.2.3.4\n[Rule1\nkillConn=1\n",
            false, true, "did not load cleanly", SIGTERM },
        BadStart { "names_unreadable", "home/qrvfnames.ini", {}, true, false, "Recognized names: ", SIGTERM },
        BadStart { "log_unwritable", "home/Logs", "a file where the Logs folder goes", false, false,
            "Couldn't write the log file", SIGTERM }),
    [](const ::testing::TestParamInfo<BadStart>& info) { return std::string(info.param.name); });

// A shut-down by signal never waits on a dialog: here cache.dat cannot be written at exit.
TEST_F(Qrv5Process, SignalledShutDownDoesNotWaitOnAFailedSave)
{
    presetSettings(false);
    {
        auto key = Registry::Key::open(
            Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Settings"_s, true);
        ASSERT_TRUE(key);
        key->writeString(u"cachedns"_s, u"1"_s);
        Registry::resetForTesting();
    }
    QProcess* p = start(true);
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000));
    // Loaded (there was none); now a folder stands where it would be written.
    const QString cache = home.path() + u"/home/cache.dat"_s;
    ASSERT_TRUE(QDir().mkpath(cache + u"/inside"_s));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(30000)) << "a dialog held the program";
    EXPECT_EQ(p->exitCode(), 0);
    QString errors = QString::fromLocal8Bit(p->readAllStandardError());
    EXPECT_TRUE(errors.contains(u"Could not write "_s + cache)) << errors.toStdString();
    EXPECT_TRUE(QFileInfo(cache + u"/inside"_s).isDir());
    EXPECT_TRUE(logText().contains(u"Quorvel shutdown"_s));
}

} // namespace

TEST_F(Qrv5Process, SecondStartEndsAtOnceAndFirstShutsDownInOrder)
{
    for (const int signalNumber : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(signalNumber);
        presetSettings(true);
        QDir().mkpath(home.path() + u"/home"_s);
        QFile cache(home.path() + u"/home/cache.dat"_s);
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
        cache.write("kept as it was\r\n");
        cache.close();
        QFile::remove(autostartFile());

        const qsizetype runsBefore = logText().count(u"Started Recording"_s);
        QProcess* first = start();
        ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000, runsBefore))
            << "the first instance did not come up";

        QElapsedTimer timer;
        timer.start();
        QProcess* second = start();
        ASSERT_TRUE(second->waitForFinished(10000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(first->state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first->processId()), signalNumber);
        ASSERT_TRUE(first->waitForFinished(30000));
        EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first->exitCode(), 0);

        // The settings were written back: the unreadable interval as its default.
        Registry::resetForTesting();
        auto key = Registry::Key::open(
            Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Settings"_s, false);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->readString(u"autorefreshtime"_s), u"10"_s);
        EXPECT_EQ(key->readString(u"runOnWinStart"_s), u"1"_s);
        auto web = Registry::Key::open(
            Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Webserve"_s, false);
        ASSERT_TRUE(web);
        EXPECT_TRUE(web->readString(u"wsPasswordHash"_s).startsWith(u"pbkdf2-sha256$"_s));

        // The autostart entry starts this program.
        QFile entry(autostartFile());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(u"qrv5"_s));

        // The end was logged after the start; the name cache was not saved (cachedns off).
        const QString log = logText();
        const qsizetype started = log.lastIndexOf(u"Started Recording"_s);
        const qsizetype ended = log.lastIndexOf(u"Quorvel shutdown"_s);
        EXPECT_GE(ended, 0);
        EXPECT_GT(ended, started);
        ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
        EXPECT_EQ(cache.readAll(), QByteArray("kept as it was\r\n"));
        cache.close();
    }
}

TEST_F(Qrv5Process, AutostartEntryIsDeletedWhenTheSettingIsOff)
{
    presetSettings(false);
    QDir().mkpath(xdgConfig() + u"/autostart"_s);
    QFile entry(autostartFile());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\n");
    entry.close();

    QProcess* p = start();
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000));
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(autostartFile()));
}

// Temporaries of saves cut short by a kill are removed at start: only those of our own files,
// and only old ones.
TEST_F(Qrv5Process, StaleSaveTemporariesAreRemovedAtStart)
{
    presetSettings(false);
    const QString data = home.path() + u"/home/"_s;
    const QString config = home.path() + u"/config/"_s;
    QDir().mkpath(data);
    const auto plant = [](const QString& path, qint64 ageSeconds) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a save");
        f.close();
        const time_t when = ::time(nullptr) - ageSeconds;
        const struct timespec times[2] = { { when, 0 }, { when, 0 } };
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const QStringList stale { data + u"cache.dat.tmp-a1B2c3"_s, data + u"rules.dat.tmp-Zz0Zz0"_s,
        data + u"qrvfnames.ini.tmp-q1w2e3"_s, config + u"current-user.hive.tmp-000000"_s };
    const QStringList kept { data + u"cache.dat.tmp-FRESH1"_s, data + u"notes.txt.tmp-a1B2c3"_s };
    for (const QString& p : stale)
        plant(p, 3600);
    plant(kept[0], 0);
    plant(kept[1], 3600);

    QProcess* p = start();
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000));
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(30000));
    for (const QString& path : stale)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}
