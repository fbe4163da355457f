// Reliability through the program's own wiring: what the desktop lacks is said once, the daily
// restart runs only a program of the user's alone, names read from the user's files reach the list
// clean, and stored values outside their range are held to it.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/DesktopCheck.h"
#include "app/Program.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "platform/NetTables.h"
#include "platform/Paths.h"
#include "core/settingsfile/Registry.h"
#include "rules/unRecentMessages.h"
#include "stats/forms/unStats.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/RecordingLauncher.h"
#include "ui/main/main.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;

namespace {

// Each test starts the program itself, once it has stored what start-up should find.
class ProgramReliabilityTest : public QuietProgramTest {
protected:
    void SetUp() override
    {
        source.tcp.rows = { row(1, 80) };
        ASSERT_TRUE(SaveSettings());
    }
    void TearDown() override
    {
        QuietProgramTest::TearDown();
        Launcher::setInstance(nullptr);
    }
    static void storeSetting(const QString& name, const QString& value)
    {
        auto key = Registry::Key::open(
            Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Settings"_s, true);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->writeString(name, value));
    }
};

// A desktop scripted to lack what the test says; the bus answers come later, as real ones do.
class ScriptedDesktop final : public DesktopCheck::Probe {
public:
    bool bus = true;
    bool notifications = true;
    bool tray = true;
    std::optional<bool> wm;
    bool logindAnswers = true;
    int asked = 0;

    bool sessionBus() override
    {
        ++asked;
        return bus;
    }
    void notificationServer(QObject* context, std::function<void(bool)> done) override
    {
        QMetaObject::invokeMethod(
            context, [done, answer = notifications] { done(answer); }, Qt::QueuedConnection);
    }
    bool systemTray() override { return tray; }
    std::optional<bool> windowManager() override { return wm; }
    void logind(QObject* context, std::function<void(bool)> done) override
    {
        QMetaObject::invokeMethod(
            context, [done, answer = logindAnswers] { done(answer); }, Qt::QueuedConnection);
    }
};

int blocksWith(const QString& text)
{
    return int(RecentMessagesText().count(text));
}

TEST_F(ProgramReliabilityTest, EachMissingDesktopServiceIsOneLineInTheRecentMessagesOnce)
{
    struct Case {
        const char* what;
        bool bus, notifications, tray;
        std::optional<bool> windowManager;
        bool logind;
        QStringList said;
    };
    const Case cases[] = {
        { "everything there", true, true, true, true, true, {} },
        { "not on X11", true, true, true, std::nullopt, true, {} },
        { "no session bus (no notification server to ask)", false, false, true, true, true,
            { DesktopCheck::kNoSessionBus } },
        { "no notification server", true, false, true, true, true, { DesktopCheck::kNoNotifications } },
        { "no tray", true, true, false, true, true, { DesktopCheck::kNoTray } },
        { "no window manager", true, true, true, false, true, { DesktopCheck::kNoWindowManager } },
        { "no logind", true, true, true, true, false, { DesktopCheck::kNoLogind } },
        { "nothing", false, false, false, false, false,
            { DesktopCheck::kNoSessionBus, DesktopCheck::kNoTray, DesktopCheck::kNoWindowManager,
                DesktopCheck::kNoLogind } },
    };
    const QStringList all { DesktopCheck::kNoSessionBus, DesktopCheck::kNoNotifications,
        DesktopCheck::kNoTray, DesktopCheck::kNoWindowManager, DesktopCheck::kNoLogind };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startProgram();
        auto desktop = std::make_unique<ScriptedDesktop>();
        desktop->bus = c.bus;
        desktop->notifications = c.notifications;
        desktop->tray = c.tray;
        desktop->wm = c.windowManager;
        desktop->logindAnswers = c.logind;
        ScriptedDesktop* probe = desktop.get();
        program->CheckDesktopServices(std::move(desktop));
        QCoreApplication::processEvents(); // the bus answers
        // Said once per run, however often it is asked.
        program->CheckDesktopServices(std::make_unique<ScriptedDesktop>());
        QCoreApplication::processEvents();
        EXPECT_EQ(probe->asked, 1);
        for (const QString& text : all)
            EXPECT_EQ(blocksWith(text), c.said.contains(text) ? 1 : 0) << text.toStdString();
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(RecentMessagesText().startsWith(u"Desktop ["_s))
                << RecentMessagesText().toStdString();
        }
        EXPECT_TRUE(boxes.lines.isEmpty())
            << boxes.lines.join(u'\n').toStdString(); // no dialog for any of it
        program.reset();
    }
}

// The daily restart runs the "restart" program of the data folder as the user: only one that the
// user alone can have put or changed there. Otherwise the program starts itself and says why.
TEST_F(ProgramReliabilityTest, DailyRestartRunsOnlyARestartProgramOfTheUsersAlone)
{
    RecordingLauncher launcher;
    Launcher::setInstance(&launcher);
    startProgram();
    const QString restart = Paths::ExeDir() + u"restart"_s;
    QFile f(restart);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QStringList itself { Paths::programFile(), QString::fromLatin1(kWaitForInstanceArg) };

    struct Case {
        const char* what;
        QFile::Permissions file;
        mode_t folder;
        bool runs;
    };
    const Case cases[] = {
        { "the user's alone", ownerOnly, 0700, true },
        { "others may write it", ownerOnly | QFile::WriteOther, 0700, false },
        { "its group may write it", ownerOnly | QFile::WriteGroup, 0700, false },
        { "others may write the data folder", ownerOnly, 0777, false },
        { "the data folder is shared but sticky", ownerOnly, 01777, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::setPermissions(restart, c.file));
        ASSERT_EQ(::chmod(QFile::encodeName(Paths::ExeDir()).constData(), c.folder), 0);
        launcher.runs.clear();
        const QString before = RecentMessagesText();
        StartDailyRestart(program->facts());
        ASSERT_EQ(launcher.runs.size(), 1);
        EXPECT_EQ(launcher.runs.first(), c.runs ? QStringList { restart } : itself);
        if (!c.runs) {
            EXPECT_TRUE(RecentMessagesText().contains(u"The daily restart did not run "_s + restart))
                << RecentMessagesText().toStdString();
            EXPECT_NE(RecentMessagesText(), before);
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(Paths::ExeDir()).constData(), 0700), 0);
    if (::geteuid() == 0) {
        // Planted by another user: owned by nobody, mode as the user's own would be.
        ASSERT_TRUE(QFile::setPermissions(restart, ownerOnly));
        ASSERT_EQ(::chown(QFile::encodeName(restart).constData(), 65534, 65534), 0);
        launcher.runs.clear();
        StartDailyRestart(program->facts());
        ASSERT_EQ(launcher.runs.size(), 1);
        EXPECT_EQ(launcher.runs.first(), itself);
        EXPECT_TRUE(RecentMessagesText().contains(u"belongs to another user"_s));
    }
}

// Names in the user's cache.dat are outside text: "a\u202Emoc.evil" must not reach the list and
// its hints as "alive.com".
TEST_F(ProgramReliabilityTest, NamesFromTheCacheFileReachTheListClean)
{
    TestSettings().autoresolve = true;
    ASSERT_TRUE(SaveSettings());
    QFile cache(Paths::ExeDir() + u"cache.dat"_s);
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(QString(u"127.0.0.1=a\u202Emoc.evil\r\n"_s).toUtf8());
    cache.close();
    startProgram();
    ASSERT_EQ(ConnectionList().Count(), 1);
    EXPECT_EQ(ConnectionList()[0]->RemoteHost, u"amoc.evil"_s);
}

// A stored refresh time below what the Options dialog allows (1 ms: a core busy at idle) is held to
// the dialog's range when the program loads it.
TEST_F(ProgramReliabilityTest, StoredTimesOutsideTheirRangesAreHeldToThem)
{
    storeSetting(u"statsUpdateTime"_s, u"1"_s);
    storeSetting(u"ledUpdateTime"_s, u"5"_s);
    storeSetting(u"autorefreshtime"_s, u"0"_s);
    Registry::resetForTesting();
    startProgram();
    EXPECT_EQ(Settings().statsUpdateTime, 500);
    ASSERT_TRUE(program->mainWindow().statusArea().statsWindow());
    EXPECT_EQ(program->mainWindow().statusArea().statsWindow()->updateInterval(), 500);
    EXPECT_EQ(MainWindowParts::lightsTimer(&program->mainWindow())->interval(), 50);
    EXPECT_EQ(Settings().autorefreshtime, 1);
}

} // namespace
