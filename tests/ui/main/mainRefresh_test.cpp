// The main window's refresh loop: the countdown, the Pause button, the timer pair and the daily
// restart, in the program's own wiring on a scripted table source and a moved clock.
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include "controls/toolbars/TBCtls.h"

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/listview/AdvListV.h"
#include "controls/smallcontrols/AdvStatusBar.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/NameSource.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "names/NameService.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "platform/Paths.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmAlert.h"
#include "rules/RulesData.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/rules/RulesFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TcpRows.h"
#include "tests/support/TempHome.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/ConnectionListCommands.h"
#include "ui/ConnectionListPane.h"
#include "ui/MainMenus.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"
#include "ui/MainViewBar.h"
#include "ui/main/main.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using namespace MainWindowParts;

namespace {

class RestartLauncher final : public Launcher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        calls << (QStringList { program } + arguments);
        return true;
    }
    Started startDetachedIn(const QString& program, const QStringList& arguments, const QString&) override
    {
        calls << (QStringList { program } + arguments);
        return { 0, QStringLiteral("the test's launcher starts nothing") };
    }
    bool openUrl(const QUrl&) override { return false; }
    QList<QStringList> calls;
};

class MainRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSettings(); // as at start (shut-down saves only settings that were loaded)
        Clock::setClockForTesting({ [this] { return now; }, [this] { return tick; } });
        program = std::make_unique<Program>();
        program->facts().setStartTick(0);
        TestSettings().lDoLog = false; // the program's own settings
        StartingUp() = false; // the start-up routine has ended
        window = &program->mainWindow();
        program->table().setSource(&source);
        QObject::connect(program.get(), &Program::finished, [this] { ++terminated; });
        program->table().setStatusBaseText(u"Last Refresh:   9:00:00 AM"_s);
    }
    void TearDown() override
    {
        program.reset();
        Clock::resetClock();
        Problems::setSink({});
    }

    // An established row from 10.0.0.<host> to a remote port.
    static NetTables::TcpRow row(int host, int remotePort) { return TestTcpRow(host, remotePort); }

    TempHome home;
    NetTables::FakeNetTableSource source;
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
    qint64 tick = 1000;
    std::unique_ptr<Program> program;
    TfrmMain* window = nullptr;
    int terminated = 0;
};

} // namespace

// With a ten-second interval and a countdown timer of 1000 ms, each refresherTimer call stands for
// one second. secondsToRefresh starts at 10 and is counted down by these calls.
TEST_F(MainRefreshTest, CountdownShowsFiveToZeroThenRefreshes)
{
    TestSettings().autorefreshtime = 10;
    TestSettings().showCountDown = true;
    program->ApplySettings();
    EXPECT_TRUE(refreshCountdown(window)->isActive());
    EXPECT_EQ(refreshCountdown(window)->interval(), 1000);
    EXPECT_EQ(window->secondsToRefresh(), 10);

    const QString before = window->statusArea().panelText(0);
    QStringList seen;
    // Nine ticks bring the remaining time from 10 down to 1, and none of them reaches zero, so no
    // refresh happens yet.
    for (int i = 1; i <= 9; ++i) {
        window->refresherTimer();
        EXPECT_EQ(window->refreshCount(), 0) << "tick " << i;
        seen << window->statusArea().panelText(0);
    }
    // The first four ticks leave the text alone; the next five count 5..1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seen[i], before) << i;
    // At seen[i] the countdown shows 9 - i. For example, i = 4 gives "5 sec" and i = 8 gives "1
    // sec". The text is seven blanks, then the base text, then five blanks and the bracketed
    // countdown.
    for (int i = 4; i < 9; ++i)
        EXPECT_EQ(seen[i],
            u"       Last Refresh:   9:00:00 AM     [Refresh in "_s + QString::number(9 - i) + u" sec]"_s);

    window->refresherTimer(); // the tenth tick: "0 sec", then the refresh
    EXPECT_EQ(window->refreshCount(), 1);
    EXPECT_EQ(window->secondsToRefresh(), 10);
    // The refresh writes a new base text from the clock, so only its fixed start is checked.
    EXPECT_TRUE(program->table().StatusBaseText().startsWith(u"Last Refresh:   "_s))
        << program->table().StatusBaseText().toStdString();
    EXPECT_TRUE(refreshCountdown(window)->isActive()); // running again after the refresh
    EXPECT_TRUE(toolbarButton(window, "tb1")->isEnabled());
}

TEST_F(MainRefreshTest, NoCountdownTextWhenItIsOff)
{
    // With the countdown text off, the first two of three ticks must leave panel 0 exactly as it
    // was. The third tick reaches zero and refreshes.
    TestSettings().autorefreshtime = 3;
    TestSettings().showCountDown = false;
    program->ApplySettings();
    const QString before = window->statusArea().panelText(0);
    window->refresherTimer();
    window->refresherTimer();
    EXPECT_EQ(window->statusArea().panelText(0), before);
    window->refresherTimer();
    EXPECT_EQ(window->refreshCount(), 1);
}

TEST_F(MainRefreshTest, IntervalOfZeroOrLessStillRefreshes)
{
    // A stored interval of 0 and one of -5 both become one second, so the very next tick
    // refreshes. The count is read before each tick because it keeps growing across the loop.
    for (const int stored : { 0, -5 }) {
        TestSettings().autorefreshtime = stored;
        program->ApplySettings();
        EXPECT_EQ(window->secondsToRefresh(), 1);
        const int before = window->refreshCount();
        window->refresherTimer();
        EXPECT_EQ(window->refreshCount(), before + 1) << stored;
    }
}

TEST_F(MainRefreshTest, AutorefreshOffKeepsTheCountdownOffAndPauseHidden)
{
    // With autorefresh off, neither ApplySettings nor StartTimers starts the countdown, and the
    // Pause button is hidden. Turning autorefresh back on and applying the settings brings back
    // both the countdown and the Pause button.
    TestSettings().autorefresh = false;
    program->ApplySettings();
    EXPECT_FALSE(refreshCountdown(window)->isActive());
    EXPECT_FALSE(window->pauseVisible());
    toolbarButton(window, "tb1")->Click(); // the Refresh button still refreshes
    EXPECT_EQ(window->refreshCount(), 1);
    EXPECT_FALSE(refreshCountdown(window)->isActive());
    StartTimers();
    EXPECT_FALSE(refreshCountdown(window)->isActive());

    TestSettings().autorefresh = true;
    program->ApplySettings();
    EXPECT_TRUE(refreshCountdown(window)->isActive());
    EXPECT_TRUE(window->pauseVisible());
}

TEST_F(MainRefreshTest, PauseButtonHoldsTheCountdown)
{
    // Pressing Pause stops the countdown and appends " (Paused)" to the status text. A manual
    // refresh and StartTimers both leave the countdown stopped while Pause is down.
    // setAutoRefresh(true) starts it anyway, and releasing Pause restarts it and drops the suffix.
    program->ApplySettings();
    toolbarButton(window, "tbPause")->Click(); // down
    EXPECT_FALSE(refreshCountdown(window)->isActive());
    EXPECT_EQ(window->statusArea().panelText(0), u"       Last Refresh:   9:00:00 AM (Paused)"_s);
    window->tb1Click();
    EXPECT_FALSE(refreshCountdown(window)->isActive()); // a refresh does not undo the pause
    StartTimers();
    EXPECT_FALSE(refreshCountdown(window)->isActive());
    window->setAutoRefresh(true); // does not look at the Pause button
    EXPECT_TRUE(refreshCountdown(window)->isActive());

    toolbarButton(window, "tbPause")->Click(); // up
    EXPECT_TRUE(refreshCountdown(window)->isActive());
    EXPECT_FALSE(window->statusArea().panelText(0).endsWith(u" (Paused)"_s));
}

TEST_F(MainRefreshTest, StopAndStartTimers)
{
    // The lights timer is started again only when the lights panel is shown, while the countdown
    // follows only its own settings.
    bool lights = true;
    int viewBarStops = 0;
    int viewBarStarts = 0;
    // Changes only the kLights flag and keeps the other panel flags as they are.
    const auto showLights = [&](bool on) {
        StatusPanels::Flags flags = window->statusArea().panelFlags();
        flags[StatusPanels::kLights] = on;
        window->statusArea().setPanelFlags(flags);
    };
    showLights(lights);
    // These connections are made before ApplySettings, so any timersStarted it emits also counts
    // toward the 2 expected after both StartTimers calls. StopTimers is called once, and one stop
    // is expected.
    QObject::connect(window, &TfrmMain::timersStopped, [&] { ++viewBarStops; });
    QObject::connect(window, &TfrmMain::timersStarted, [&] { ++viewBarStarts; });
    program->ApplySettings();
    StartTimers();
    EXPECT_TRUE(lightsTimer(window)->isActive());
    EXPECT_TRUE(refreshCountdown(window)->isActive());
    StopTimers();
    EXPECT_FALSE(lightsTimer(window)->isActive());
    EXPECT_FALSE(refreshCountdown(window)->isActive());
    EXPECT_EQ(viewBarStops, 1);
    lights = false;
    showLights(lights);
    StartTimers();
    EXPECT_FALSE(lightsTimer(window)->isActive());
    EXPECT_TRUE(refreshCountdown(window)->isActive());
    EXPECT_EQ(viewBarStarts, 2);
}

TEST_F(MainRefreshTest, TimerIntervalsAreClamped)
{
    struct Case {
        int stored;
        int applied;
    };
    // Each pair is a stored lights interval and the one applied. A value below 1 falls back to
    // 300, and a value above 65535 is capped at 65535.
    const Case cases[]
        = { { 300, 300 }, { 0, 300 }, { -1, 300 }, { 1, 1 }, { 65535, 65535 }, { 70000, 65535 } };
    for (const Case& c : cases) {
        TestSettings().ledUpdateTime = c.stored;
        program->ApplySettings();
        EXPECT_EQ(MainWindowParts::lightsTimer(window)->interval(), c.applied) << c.stored;
    }
    // A port outside 1..65535 gives the fallback passed as the second argument. A port in range is
    // kept, including both ends.
    EXPECT_EQ(ClampPort(0, 11131), 11131);
    EXPECT_EQ(ClampPort(65536, 11131), 11131);
    EXPECT_EQ(ClampPort(-80, 11131), 11131);
    EXPECT_EQ(ClampPort(1, 11131), 1);
    EXPECT_EQ(ClampPort(65535, 11131), 65535);
}

TEST_F(MainRefreshTest, RefreshPollsSortsChecksRulesThenSelectsAndShowsTheAlert)
{
    // The rules windows must exist for a matched alert rule to have an alert window to show in.
    CreateRulesWindows(window, program->table().list(), program->rulesData(), program->actions());
    TestSettings().lastCol = 3; // remote port, ascending
    // The first refresh sorts the ports to 80, 443, 8080, and the row with port 80, at index 0, is
    // selected.
    source.tcp.rows = { row(1, 443), row(2, 80), row(3, 8080) };
    window->tb1Click();
    ASSERT_EQ(ConnectionList().Count(), 3);
    ASSERT_EQ(ConnectionList()[0]->RemotePort, 80);
    listView(window)->SetItemIndex(0);
    const TConnKey selected = ConnectionList()[0]->Key;

    // A new row that sorts first, met by a rule that shows an alert.
    source.tcp.rows.push_back(row(4, 22));
    // The rule matches the new host's address and carries alert text, so meeting it during the
    // refresh raises an alert.
    auto rule = std::make_unique<TRule>();
    rule->ipTrig = u"10.0.0.4"_s;
    rule->msgAlertTxt = u"Look"_s;
    rule->enabled = true;
    RuleList().Add(std::move(rule));
    QStringList order;
    QObject::connect(window, &TfrmMain::refreshStarted, [&] { order << u"start"_s; });
    // The poll is seen through the table's "Checking TCP..." status text, which lies between the
    // window's start and end signals.
    QObject::connect(&program->table(), &ConnectionTable::statusText, [&](const QString& text) {
        if (text == u"Checking TCP..."_s)
            order << u"poll"_s;
    });
    QObject::connect(window, &TfrmMain::refreshed, [&] { order << u"end"_s; });
    window->tb1Click();

    EXPECT_EQ(order, (QStringList { u"start"_s, u"poll"_s, u"end"_s }));
    // Sorted after the poll, the rules saw the sorted list, the selection followed its key.
    ASSERT_EQ(ConnectionList().Count(), 4);
    // After the refresh the order is 22, 80, 443, 8080. The new row comes first and carries the
    // rule's icon, and the selected port-80 row has moved to index 1 by its key.
    EXPECT_EQ(ConnectionList()[0]->RemotePort, 22);
    EXPECT_EQ(ConnectionList()[0]->RuleIcon, 10);
    EXPECT_EQ(listView(window)->ItemIndex(), 1);
    EXPECT_EQ(ConnectionList()[1]->Key, selected);
    // The alert window shows the new alert last.
    ASSERT_NE(frmAlert, nullptr);
    EXPECT_TRUE(frmAlert->isVisible());
    // The alert points at index 0, the new row's place in the sorted list the rules were checked
    // against.
    EXPECT_EQ(frmAlert->shownAlert().ConnectionIndex, 0);
    // The refreshing flag is cleared again once the refresh has ended.
    EXPECT_FALSE(Refreshing());
}

TEST_F(MainRefreshTest, NoSelectionMeansNothingIsReselected)
{
    source.tcp.rows = { row(1, 443), row(2, 80) };
    window->tb1Click();
    // With nothing selected before the refresh, nothing is selected after it.
    listView(window)->SetItemIndex(-1);
    window->tb1Click();
    EXPECT_EQ(listView(window)->ItemIndex(), -1);
}

TEST_F(MainRefreshTest, WhileInTheTrayTheHintIsUpdatedInsteadOfTheList)
{
    // The program has no tray icon yet: a window wired to actions whose tray is visible.
    ScriptedActions tray;
    ScriptedEvents events;
    AddressesOnly names;
    QStringList hints;
    // The tray lambdas make this window behave as if it is hidden in the tray, and they record
    // each hint it sets.
    tray.TrayIconVisible = [] { return true; };
    tray.SetTrayHint = [&](const QString& hint) { hints << hint; };
    // A table of its own, on the same fake source, so this window does not share the program's
    // table.
    ConnectionTable table(program->settings().values(), names, events);
    table.setSource(&source);
    TfrmMain inTray(table, program->settings(), program->rulesData(), program->runState(), names, tray,
        events, program->facts());
    // Its parts, made as the program's wiring makes them.
    const TfrmMain::Hosts hosts = inTray.hosts();
    auto* pane = new TConnectionListPane(table, program->settings(), program->runState(), names);
    auto* status
        = new TMainStatusArea(inTray, table, program->runState(), hosts.statusArea, program->settings());
    auto* trayPart = new TMainTray(inTray, table, program->rulesData(), *status);
    auto* commands = new TConnectionListCommands(*pane, table, program->settings(), program->rulesData(),
        tray, program->runState(), program->facts(), hosts.listCommands, &inTray);
    auto* viewBar = new TMainViewBar(
        inTray, *pane, table, *commands, *status, *trayPart, program->settings(), hosts.viewBar);
    auto* menus = new TMainMenus(
        inTray, hosts.menus, *pane, *commands, program->settings(), table, program->rulesData(), tray);
    inTray.setParts({ *pane, *status, *commands, *menus, *trayPart, *viewBar });
    inTray.tb1Click();
    // In the tray a refresh sets the hint twice: first "Checking connections...", then the
    // program's title text, which is checked by its start.
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0], u"Checking connections..."_s);
    EXPECT_TRUE(hints[1].startsWith(u"Quorvel Professional 5.2 - "_s)) << hints[1].toStdString();
}

TEST_F(MainRefreshTest, DailyRestartAfter1440Minutes)
{
    // The launcher is a local, so it is installed here and removed at the end before it goes out
    // of scope.
    RestartLauncher launcher;
    Launcher::setInstance(&launcher);
    TestSettings().stopMemLeaks = true;
    program->facts().setStartTick(5000);
    const qint64 start = program->facts().StartTick();

    // The start tick is 5000, so this tick is 86,399,999 ms after the start. That is 1439 minutes
    // and 59.999 seconds, one millisecond short of the 1440 minutes (86,400,000 ms) at which the
    // restart is due, so the refresh runs normally.
    tick = start + 1439 * 60000 + 59999; // 1439 whole minutes
    window->tb1Click();
    EXPECT_EQ(window->refreshCount(), 1);
    EXPECT_EQ(launcher.calls.size(), 0);
    EXPECT_FALSE(ShuttingDown());

    TestSettings().stopMemLeaks = false;
    // Exactly 1440 minutes have passed, but the restart setting is off, so the refresh still polls
    // and nothing is launched.
    tick = start + 1440 * 60000;
    window->tb1Click();
    EXPECT_EQ(window->refreshCount(), 2);
    EXPECT_EQ(launcher.calls.size(), 0);

    // At the same tick with the setting on, the click launches the restart instead of polling.
    // Shut-down begins, finished is emitted once and the countdown stops. Any later click then
    // does nothing.
    TestSettings().stopMemLeaks = true;
    window->tb1Click();
    EXPECT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(window->refreshCount(), 2); // no poll: the program restarts instead
    EXPECT_TRUE(ShuttingDown());
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(refreshCountdown(window)->isActive());
    window->tb1Click(); // nothing refreshes after shut-down began
    EXPECT_EQ(window->refreshCount(), 2);
    Launcher::setInstance(nullptr);
}

TEST_F(MainRefreshTest, SetStatusTextPutsSevenBlanksInPanelZero)
{
    window->SetStatusText(u"Hello <b>x</b>"_s);
    // SetStatusText puts seven blanks before its text in panel 0. The bar's panel keeps the same
    // string, tags included.
    EXPECT_EQ(window->statusArea().panelText(0), u"       Hello <b>x</b>"_s);
    // The bar draws its panels' texts as they stand, never as markup.
    EXPECT_EQ(MainWindowParts::stat(window)->panel(0).text, u"       Hello <b>x</b>"_s);
}

TEST_F(MainRefreshTest, DailyRestartStartsTheOutsideProgramOrItself)
{
    RestartLauncher launcher;
    Launcher::setInstance(&launcher);

    // If the folder holds no "restart" file, the program starts itself again with
    // kWaitForInstanceArg as its only argument.
    StartDailyRestart(program->facts());
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(
        launcher.calls[0], (QStringList { Paths::programFile(), QString::fromLatin1(kWaitForInstanceArg) }));

    // A "restart" that is not executable is not started; an executable one is, with no arguments.
    const QString restart = program->facts().ExeDir() + u"restart"_s;
    QFile file(restart);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // As it is created here the file has no execute permission, so the next call still starts the
    // program itself.
    file.write("#!/bin/sh\n");
    file.close();
    StartDailyRestart(program->facts());
    EXPECT_EQ(launcher.calls.last().first(), Paths::programFile());
    // Once the owner may execute it, the restart file is started by itself, with no arguments.
    QFile::setPermissions(restart, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    StartDailyRestart(program->facts());
    EXPECT_EQ(launcher.calls.last(), QStringList { restart });
    Launcher::setInstance(nullptr);
}

TEST_F(MainRefreshTest, TimerPairCalledFromAnotherThreadActsOnTheGuiThread)
{
    program->ApplySettings();
    ASSERT_TRUE(refreshCountdown(window)->isActive());
    // A call made from another thread does not act at once. join makes sure the call has returned,
    // and the countdown is still running until the GUI thread processes its events.
    std::thread worker([] { StopTimers(); });
    worker.join();
    EXPECT_TRUE(refreshCountdown(window)->isActive()); // not touched from the worker
    QCoreApplication::processEvents();
    EXPECT_FALSE(refreshCountdown(window)->isActive());
    std::thread again([] { StartTimers(); });
    again.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(refreshCountdown(window)->isActive());
}

// The last line of today's daily log, without its end.
QString lastLogLine()
{
    // Reads the log file for the test clock's date and splits it on CRLF, dropping empty pieces.
    // It returns an empty string when the file cannot be opened or holds no lines.
    QFile file(DailyLog().pathFor(Clock::now().date()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

TEST_F(MainRefreshTest, ClosingTheWindowShutsDownInOrder)
{
    // The test runs once with log timestamps and once without. Each pass resets the shut-down flag
    // and the finished count, because the previous pass left shut-down begun.
    for (const bool timestamps : { true, false }) {
        SCOPED_TRACE(timestamps);
        ShuttingDown() = false;
        terminated = 0;
        TestSettings().runOnWinStart = true;
        TestSettings().cachedns = false;
        TestSettings().lDoLog = true;
        TestSettings().llTimestamp = timestamps;
        TestSettings().autorefreshtime = 21;
        // The DNS cache file and the Columns section are removed first, so what exists afterwards
        // shows what shut-down wrote.
        QFile::remove(Paths::ExeDir() + u"cache.dat"_s);
        SettingsReg().eraseSection(u"Columns"_s);

        QStringList order;
        // The handler checks the state as it stands when finished is emitted. It records the
        // columns if they were written, then the last log line, then a marker, and exactly these
        // three entries must appear in that order.
        auto ended = QObject::connect(program.get(), &Program::finished, [&] {
            // Timers are off; the autostart entry, the settings and the columns are written, and
            // the last log line is the shut-down's.
            EXPECT_FALSE(refreshCountdown(window)->isActive());
            EXPECT_FALSE(lightsTimer(window)->isActive());
            EXPECT_TRUE(QFile::exists(home.path() + u"/xdg-config/autostart/qrv5.desktop"_s));
            Registry::resetForTesting();
            EXPECT_EQ(SettingsReg().readString(u"Settings"_s, u"autorefreshtime"_s, QString()), u"21"_s);
            if (SettingsReg().sectionExists(u"Columns"_s))
                order << u"columns"_s;
            order << lastLogLine();
            order << u"terminate"_s;
        });
        program->ApplySettings();
        // The lights timer is started so that finding it stopped at the end means shut-down
        // stopped it.
        MainWindowParts::lightsTimer(window)->start();

        window->show();
        window->close();
        // The handler holds references to this pass's locals, so it is disconnected before they go
        // out of scope.
        QObject::disconnect(ended);
        ASSERT_EQ(order.size(), 3) << order.join(u" | "_s).toStdString();
        EXPECT_EQ(order[0], u"columns"_s);
        // With timestamps the time in brackets comes before the shut-down line's text; without
        // them it comes after.
        if (timestamps)
            EXPECT_TRUE(order[1].startsWith(u"["_s) && order[1].endsWith(u"] Quorvel shutdown"_s))
                << order[1].toStdString();
        else
            EXPECT_TRUE(order[1].startsWith(u"Quorvel shutdown ["_s) && order[1].endsWith(u"]"_s))
                << order[1].toStdString();
        EXPECT_EQ(order[2], u"terminate"_s);
        EXPECT_TRUE(ShuttingDown());
        EXPECT_EQ(terminated, 1);
        EXPECT_FALSE(QFile::exists(Paths::ExeDir() + u"cache.dat"_s)); // cachedns off

        // A second request (a signal during shut-down) does nothing.
        program->ShutDownProgram();
        EXPECT_EQ(terminated, 1);
    }
}

TEST_F(MainRefreshTest, ApplySettingsLogsTheStartOfRecording)
{
    struct Case {
        bool doLog;
        bool timestamps;
        QString expected; // empty: no line; ends with "[": the date and time follow
    };
    // With logging off ApplySettings writes no line. With timestamps the line is "[time] Started
    // Recording"; without them it is "Started Recording [time]".
    const Case cases[] = {
        { false, true, QString() },
        { true, true, u"Started Recording"_s },
        { true, false, u"Started Recording ["_s },
    };
    for (const Case& c : cases) {
        // Today's log is removed first, so lastLogLine reads only what this ApplySettings wrote.
        QFile::remove(DailyLog().pathFor(Clock::now().date()));
        TestSettings().lDoLog = c.doLog;
        TestSettings().llTimestamp = c.timestamps;
        program->ApplySettings();
        const QString line = lastLogLine();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(line.isEmpty()) << line.toStdString();
        } else if (c.expected.endsWith(u'[')) {
            EXPECT_TRUE(line.startsWith(c.expected) && line.endsWith(u']')) << line.toStdString();
        } else {
            EXPECT_TRUE(line.startsWith(u"["_s) && line.endsWith(u"] "_s + c.expected)) << line.toStdString();
        }
    }
}

// Problems met while starting are kept until the window is up and then shown once, together;
// later ones go to the status bar and the recent messages without a box.
TEST_F(MainRefreshTest, ProblemsReachTheUserOnceWhereTheyAreSeen)
{
    MessageBoxRecorder boxes;
    RecentMessages().clear();
    // While StartingUp is set, reported problems are kept and no box is shown, even when the
    // status text is written.
    StartingUp() = true;
    Problems::report(u"Rules not loaded: first"_s);
    Problems::report(u"second problem"_s);
    window->SetStatusText(u"Last Refresh:   9:00:01 AM"_s); // the first refresh writes the status bar
    EXPECT_TRUE(boxes.texts.isEmpty());
    StartingUp() = false;

    // Once start-up has ended, the kept problems appear together in one box. A second call shows
    // no further box.
    program->ShowStartupProblems();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(u"Rules not loaded: first"_s)
        && boxes.texts[0].contains(u"second problem"_s));
    // The recent messages hold both, newest first.
    const QString events = RecentMessagesText();
    // The recent messages start with the newest problem, so "second problem" must come before the
    // first one.
    EXPECT_TRUE(events.startsWith(u"Problem ["_s)) << events.toStdString();
    EXPECT_LT(
        events.indexOf(u"\r\nsecond problem\r\n"_s), events.indexOf(u"\r\nRules not loaded: first\r\n"_s));
    // This check is needed because EXPECT_LT above would also pass if "second problem" were
    // missing, since indexOf then gives -1.
    EXPECT_GE(events.indexOf(u"\r\nsecond problem\r\n"_s), 0);
    // The status bar shows the latest problem in place of the refresh text written while start-up
    // was running.
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"second problem"_s);
    program->ShowStartupProblems();
    EXPECT_EQ(boxes.texts.size(), 1);

    // A problem reported after start-up shows no box. Once events are processed it replaces the
    // status text that was set after it, and it is added to the recent messages.
    Problems::report(u"Couldn't write the log file /x"_s);
    window->SetStatusText(u"Last Refresh:   9:00:02 AM"_s); // the end of the refresh that met it
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Couldn't write the log file /x"_s);
    EXPECT_TRUE(RecentMessagesText().contains(u"]\r\nCouldn't write the log file /x\r\n"_s));
}

// An exit the user asked for tells what could not be saved, in one box at the end.
TEST_F(MainRefreshTest, FailedSaveAtAUserExitIsShownOnce)
{
    MessageBoxRecorder boxes;
    // With the DNS cache loaded and caching on, shut-down tries to write the cache file.
    LoadDNSCache(); // no file yet: loaded
    ASSERT_TRUE(DNSCacheLoaded());
    TestSettings().cachedns = true;
    const QString cache = Paths::ExeDir() + u"cache.dat"_s;
    // A directory stands at the cache file's path, so writing the cache fails.
    ASSERT_TRUE(QDir().mkpath(cache + u"/inside"_s));
    window->show();
    window->close();
    EXPECT_EQ(terminated, 1);
    // The failure is reported in one box at the end of shut-down, which names the path that could
    // not be written.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(u"while shutting down"_s)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(u"Could not write "_s + cache)) << boxes.texts[0].toStdString();
}

namespace {

// What the list view's model told the view during one refresh.
struct ModelSignals {
    // Connected when it is made, so only signals sent after that are recorded. Each test makes it
    // just before the refresh it watches.
    explicit ModelSignals(QAbstractItemModel* model)
    {
        QObject::connect(
            model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& from, const QModelIndex& to) {
                changed.push_back({ from, to });
            });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [this] { ++layouts; });
        QObject::connect(
            model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
                inserted.push_back({ first, last });
            });
        QObject::connect(
            model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
                removed.push_back({ first, last });
            });
    }
    // Each entry is the first and last index of one dataChanged signal.
    std::vector<std::pair<QModelIndex, QModelIndex>> changed;
    // Each entry is the first and last row of one insertion or removal.
    std::vector<std::pair<int, int>> inserted;
    std::vector<std::pair<int, int>> removed;
    int resets = 0;
    int layouts = 0;
};

int rowOfKey(TfrmMain* window, const TConnKey& key)
{
    // Finds the list entry with this key, then the view row the pane shows it in.
    return window->listPane().rowOfEntry(ConnectionList().FindConnectionByKey(key));
}

} // namespace

TEST_F(MainRefreshTest, ARefreshInWhichOneRowChangedStateSignalsThatRowOnly)
{
    // Ascending remote ports already match the order in which the rows are given, so no row moves.
    TestSettings().lastCol = 3; // remote port, ascending: the order stays
    window->resize(900, 600);
    window->show();
    source.tcp.rows = { row(1, 21), row(2, 22), row(3, 23), row(4, 24), row(5, 25) };
    window->tb1Click();
    ASSERT_EQ(listView(window)->ItemCount(), 5);
    const TConnKey changedKey = ConnectionList()[window->listPane().entryOfRow(2)]->Key;
    const int age = listView(window)->ColumnIndexOfCaption(u"Age"_s);
    const int status = listView(window)->ColumnIndexOfCaption(u"Status"_s);
    ASSERT_GE(status, 0);

    // The same host and port as before, now in the close-wait state.
    source.tcp.rows[2] = TestTcpRow(3, 23, 0x0A000000u, NetTables::kTcpCloseWait);
    // The clock moves on one second, so the Age column changes for every row.
    tick += 1000;
    ModelSignals seen(listView(window)->model());
    window->tb1Click();

    ASSERT_EQ(rowOfKey(window, changedKey), 2);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(seen.layouts, 0);
    EXPECT_TRUE(seen.inserted.empty());
    EXPECT_TRUE(seen.removed.empty());
    // The changed row over all its columns, once; besides it only the ages, which change with time.
    int rowSignals = 0;
    // Any single-column Age signal is skipped. The one other signal allowed covers row 2 from
    // column 0 to the last column.
    for (const auto& [from, to] : seen.changed) {
        if (from.column() == to.column() && from.column() == age)
            continue;
        ++rowSignals;
        EXPECT_EQ(from.row(), 2);
        EXPECT_EQ(to.row(), 2);
        EXPECT_EQ(from.column(), 0);
        EXPECT_EQ(to.column(), listView(window)->ColumnCount() - 1);
    }
    EXPECT_EQ(rowSignals, 1);
    QString state;
    GetStateText(NetTables::kTcpCloseWait, state);
    // The Status cell of row 2 shows the text GetStateText gives for close-wait.
    EXPECT_EQ(listView(window)->GetCellText(status, 2), state);
}

TEST_F(MainRefreshTest, RowsAddedAndRemovedKeepTheSelectionAndCurrentRowOnTheirConnection)
{
    TestSettings().lastCol = 3; // remote port, ascending
    window->resize(900, 600);
    window->show();
    source.tcp.rows = { row(1, 21), row(2, 23), row(3, 25), row(4, 27), row(5, 29) };
    window->tb1Click();
    // Row 2 holds port 25, and it is selected and made current.
    listView(window)->SetItemIndex(2);
    const TConnKey selected = ConnectionList()[window->listPane().entryOfRow(2)]->Key;
    ASSERT_EQ(ConnectionList()[window->listPane().entryOfRow(2)]->RemotePort, 25);

    // Two rows come before the selected one (ports 22 and 24), the last one (29) goes.
    source.tcp.rows = { row(1, 21), row(6, 22), row(2, 23), row(7, 24), row(3, 25), row(4, 27) };
    ModelSignals seen(listView(window)->model());
    int selectedWhenShown = -1;
    int currentWhenShown = -1;
    // Before the window selects by key again: the list's own selection moved with its row.
    QObject::connect(&window->listPane(), &TConnectionListPane::rowsShown, [&] {
        selectedWhenShown = listView(window)->ItemIndex();
        currentWhenShown = listView(window)->ItemFocused();
    });
    window->tb1Click();

    EXPECT_EQ(seen.resets, 0);
    // Only the changed rows are signalled, with no model reset.
    EXPECT_EQ(seen.removed, (std::vector<std::pair<int, int>> { { 4, 4 } }));
    EXPECT_EQ(seen.inserted, (std::vector<std::pair<int, int>> { { 1, 1 }, { 3, 3 } }));
    EXPECT_EQ(selectedWhenShown, 4);
    EXPECT_EQ(currentWhenShown, 4);
    ASSERT_EQ(listView(window)->ItemCount(), 6);
    EXPECT_EQ(listView(window)->ItemIndex(), 4);
    EXPECT_EQ(listView(window)->ItemFocused(), 4);
    // After the refresh, the entry at the selected row is still the one first selected, port 25's
    // key.
    EXPECT_EQ(ConnectionList()[window->listPane().entryOfRow(4)]->Key, selected);
}
