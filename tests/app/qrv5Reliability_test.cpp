// The real qrv5 started as a process: it ends whatever windows are open and however it is asked
// to (a floating toolbar, SIGTERM, SIGINT), writes its settings file once when it starts at most
// and once when it ends, keeps its instance lock where only the user can write, and says what the
// desktop lacks.
#include <csignal>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "app/DesktopCheck.h"
#include "tests/app/Qrv5ProcessFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Counts the times a file is written in its folder, as the kernel reports them: a save by rename
// (a temporary file moved over it) or a write in place that closes.
class FileWrites final {
public:
    FileWrites(const QString& folder, const QString& name)
        : m_name(QFile::encodeName(name))
    {
        QDir().mkpath(folder);
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool valid() const { return m_fd >= 0; }
    // The writes seen so far.
    int count()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && m_name == e->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};

class Qrv5Reliability : public Qrv5Process {
protected:
    QString settingsFile() const { return home.path() + u"/config/current-user.hive"_s; }
    qsizetype runs() const { return logText().count(u"Started Recording"_s); }
};

// A signal ends the program in order, as File > Exit does: SIGINT (Ctrl+C in the terminal) too. The
// instance lock goes with the process. (With the toolbar floating: the desktop test, where real
// input floats it.)
class Qrv5EndsOnSignal : public Qrv5Reliability, public ::testing::WithParamInterface<int> { };

TEST_P(Qrv5EndsOnSignal, SignalEndsTheProcessInOrderAndFreesTheLock)
{
    presetSettings(false);
    QProcess* p = start(true);
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000)) << "the program did not come up";
    ::kill(static_cast<pid_t>(p->processId()), GetParam());
    ASSERT_TRUE(p->waitForFinished(30000)) << "the process did not end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(logText().contains(u"Quorvel shutdown"_s));
    // The settings were saved on the way out.
    EXPECT_EQ(settingValue(u"FormSettings2"_s, u"toolbar_DockedTo"_s), u"Dock1"_s);

    // The lock went with the process: the next start runs.
    QProcess* next = start(true);
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000, 1)) << "the next start did not run";
    EXPECT_EQ(next->state(), QProcess::Running);
    next->terminate();
    ASSERT_TRUE(next->waitForFinished(30000));
    EXPECT_EQ(next->exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, Qrv5EndsOnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const ::testing::TestParamInfo<int>& info) {
        return std::string(info.param == SIGTERM ? "sigterm" : info.param == SIGINT ? "sigint" : "sighup");
    });

// A run writes its settings file at most once while it starts and once when it ends (it used to
// write it 13 times at start-up and 36 times at shut-down), on a first run and on a later one.
TEST_F(Qrv5Reliability, SettingsFileIsWrittenAtMostOnceAtStartAndOnceAtShutDown)
{
    presetSettings(false);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        FileWrites writes(home.path() + u"/config"_s, u"current-user.hive"_s);
        ASSERT_TRUE(writes.valid());
        const qsizetype before = runs();
        QProcess* p = start(true);
        ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000, before));
        // However far the start has got, it has written at most once.
        const int atStart = writes.count();
        EXPECT_LE(atStart, 1);
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 0);
        const int total = writes.count();
        EXPECT_GE(total - atStart, 1) << "the settings were not saved at shut-down";
        EXPECT_LE(total, 2) << "written " << total << " times in one run";
    }
}

// XDG_RUNTIME_DIR names a folder others may write: the lock is not put there (another user could
// hold it, and every start would end silently), and one instance still runs at a time.
TEST_F(Qrv5Reliability, InstanceLockIsNeverInAFolderOthersMayWrite)
{
    presetSettings(false);
    const QString shared = home.path() + u"/shared"_s;
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    QProcessEnvironment env = environment();
    env.insert(u"XDG_RUNTIME_DIR"_s, shared);
    QProcess* first = start(true, env);
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000));
    EXPECT_TRUE(QDir(shared).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Another start, even one without a runtime folder, finds the lock and ends silently.
    env.remove(u"XDG_RUNTIME_DIR"_s);
    QProcess* second = start(true, env);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().isEmpty());
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(30000));
}

// No folder that only the user can write: the program does not run unguarded; it says why.
TEST_F(Qrv5Reliability, WithoutAPrivatePlaceForTheLockTheProgramSaysWhyAndDoesNotStart)
{
    presetSettings(false);
    const QString shared = home.path() + u"/shared"_s;
    for (const QString& folder :
        QStringList { shared, home.path() + u"/home"_s, home.path() + u"/config"_s }) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }
    QProcessEnvironment env = environment();
    env.insert(u"XDG_RUNTIME_DIR"_s, shared);
    QProcess* p = start(true, env);
    QString errors;
    ASSERT_TRUE(waitForErrors(p, u"Quorvel does not start"_s, 30000, errors)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"may be written by other users"_s)) << errors.toStdString();
    EXPECT_EQ(runs(), 0);
    // It waits only on the box that says so.
    if (p->state() == QProcess::Running) {
        p->kill();
        p->waitForFinished(10000);
    } else {
        EXPECT_EQ(p->exitCode(), 1);
    }
    EXPECT_EQ(runs(), 0);
}

// Offscreen, with no session bus and a system bus that is not there: the program runs, and says
// once each what is missing (a window manager is nothing to ask for off X11).
TEST_F(Qrv5Reliability, MissingDesktopServicesAreSaidOnce)
{
    presetSettings(false);
    QProcessEnvironment env = environment();
    // Buses that are not there (an unset session address could start one on an X display).
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + home.path() + u"/no-session-bus"_s);
    env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path="_s + home.path() + u"/no-system-bus"_s);
    QProcess* p = start(true, env);
    QString errors;
    ASSERT_TRUE(waitForErrors(p, DesktopCheck::kNoLogind, 60000, errors)) << errors.toStdString();
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000));
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(30000));
    errors += QString::fromLocal8Bit(p->readAllStandardError());
    EXPECT_EQ(errors.count(DesktopCheck::kNoSessionBus), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoTray), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoLogind), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoWindowManager), 0) << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoNotifications), 0) << errors.toStdString();
    EXPECT_EQ(p->exitCode(), 0);
}

} // namespace
