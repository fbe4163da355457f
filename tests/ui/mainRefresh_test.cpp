// The main window's refresh loop: the countdown, the Pause button, the timer pair and the daily
// restart, on a scripted table source and a moved clock.
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Hooks.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "platform/Paths.h"
#include "platform/NetTables.h"
#include "tests/support/TempHome.h"
#include "ui/main.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "names/NameHooks.h"

using namespace Qt::StringLiterals;

namespace {

// Fixture that puts the program-wide state into a known shape before each test and back
// afterwards. It supplies a scripted connection table source, a clock read from the fields now and
// tick, default values for every setting, and a terminate step that only counts, so shut-down
// paths can run to their end inside the test process.
class MainRefreshTest : public ::testing::Test {
protected:
    // The clock and the table source are installed before the window is constructed, and the
    // program-wide window pointer is set right after it, so every step the tests drive runs
    // against the fixture's window, source and clock.
    void SetUp() override
    {
        // Shut-down writes or deletes the autostart entry: keep it in the temporary folder.
        m_oldXdgConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/xdg-config"_s).toLocal8Bit());
        // Clears every hook a previous test may have set, so no lambda from a finished test that
        // holds references to its locals is called again.
        Hooks::resetAll();
        LoadSettings(); // as at start (shut-down saves only settings that were loaded)
        // The loaded values are replaced with built-in defaults, so a settings file left by
        // another run cannot change what the tests expect; only logging is switched off on top of
        // them.
        Settings = SettingsValues();
        Settings.lDoLog = false;
        StartingUp = false;
        ShuttingDown = false;
        Refreshing = false;
        // StartTick is the origin from which the daily restart measures the clock's tick;
        // DailyRestartAfter1440Minutes moves it.
        StartTick = 0;
        lifeSteps = LifeSteps();
        applySteps = ApplySteps();
        // Counts instead of ending the process; tests read terminated to see that shut-down
        // reached its last step exactly once.
        lifeSteps.terminate = [this] { ++terminated; };
        SetConnectionTableSource(&source);
        // Wall time and tick count are read from the fields on each call, so a test moves time by
        // assigning now or tick.
        Clock::setClockForTesting({[this] { return now; }, [this] { return tick; }});
        window = std::make_unique<TfrmMain>();
        // frmMain is the program-wide pointer; free functions that the tests call with no window
        // argument, such as StartTimers, StopTimers, SetStatusText and ShutDownProgram, are seen
        // to act on this window.
        frmMain = window.get();
        // Routes the status hook back to the free SetStatusText, so status text set through hooks
        // lands in panel zero.
        Hooks::SetStatusText = [](const QString& text) { SetStatusText(text); };
        // A fixed base text makes the countdown and pause strings exact: seven blanks, this text,
        // then the suffix.
        StatusBaseText = u"Last Refresh:   9:00:00 AM"_s;
    }
    // Undoes SetUp. frmMain is cleared before the window object is destroyed, so the global never
    // points at a freed window; then the list, the source, the clock, the step sets, the hooks and
    // the problem sink are reset.
    void TearDown() override
    {
        frmMain = nullptr;
        window.reset();
        ConnectionList.Clear();
        SetConnectionTableSource(nullptr);
        Clock::resetClock();
        lifeSteps = LifeSteps();
        applySteps = ApplySteps();
        Hooks::resetAll();
        Problems::setSink({});
        StartingUp = false;
        Settings = SettingsValues();
        ShuttingDown = false;
        Refreshing = false;
        // isNull tells an absent variable from an empty one, so a variable that was absent is
        // unset again and not left set to an empty value.
        if (m_oldXdgConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldXdgConfig);
    }

    // Temporary home; SetUp points the autostart configuration folder into it.
    TempHome home;
    QByteArray m_oldXdgConfig;
    NetTables::FakeNetTableSource source;
    // Fixed wall time that the fake clock reports.
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
    // Tick count in milliseconds (the daily-restart test counts 60000 per minute); it starts at
    // 1000.
    qint64 tick = 1000;
    std::unique_ptr<TfrmMain> window;
    // Number of calls to the terminate step.
    int terminated = 0;
};

} // namespace

TEST_F(MainRefreshTest, CountdownShowsFiveToZeroThenRefreshes)
{
    Settings.autorefreshtime = 10;
    Settings.showCountDown = true;
    ApplySettings();
    EXPECT_TRUE(window->refresher->isActive());
    // With autorefreshtime 10 the timer fires every 1000 ms and refresherTag holds 10; each call
    // to refresherTimer stands for one second.
    EXPECT_EQ(window->refresher->interval(), 1000);
    EXPECT_EQ(window->refresherTag, 10);

    const QString before = window->panelText(0);
    QStringList seen;
    // Nine ticks of a ten-second interval leave one second to go, so none of them refreshes.
    for (int i = 1; i <= 9; ++i) {
        window->refresherTimer();
        EXPECT_EQ(window->refreshCount(), 0) << "tick " << i;
        seen << window->panelText(0);
    }
    // The first four ticks leave the text alone; the next five count 5..1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seen[i], before) << i;
    // Seconds left are 10 minus the tick number: seen[4] is the fifth tick with 5 left (9 - 4),
    // and seen[8] is the ninth with 1 left.
    for (int i = 4; i < 9; ++i)
        EXPECT_EQ(seen[i], u"       Last Refresh:   9:00:00 AM     [Refresh in "_s + QString::number(9 - i) + u" sec]"_s);

    window->refresherTimer(); // the tenth tick: "0 sec", then the refresh
    EXPECT_EQ(window->refreshCount(), 1);
    EXPECT_EQ(window->refresherTag, 10);
    // The refresh rewrote the base text with the time of the refresh, so only its prefix is fixed.
    EXPECT_TRUE(StatusBaseText.startsWith(u"Last Refresh:   "_s)) << StatusBaseText.toStdString();
    EXPECT_TRUE(window->refresher->isActive()); // running again after the refresh
    // After the refresh the Refresh button (tb1) is enabled again.
    EXPECT_TRUE(window->tb1->isEnabled());
}

TEST_F(MainRefreshTest, NoCountdownTextWhenItIsOff)
{
    Settings.autorefreshtime = 3;
    Settings.showCountDown = false;
    ApplySettings();
    // With the countdown off, the ticks before the last leave panel zero as it was, and the third
    // tick of a 3-second interval still refreshes.
    const QString before = window->panelText(0);
    window->refresherTimer();
    window->refresherTimer();
    EXPECT_EQ(window->panelText(0), before);
    window->refresherTimer();
    EXPECT_EQ(window->refreshCount(), 1);
}

TEST_F(MainRefreshTest, IntervalOfZeroOrLessStillRefreshes)
{
    // Both a stored zero and a negative interval are applied as one second, so the very next tick
    // refreshes.
    for (const int stored : {0, -5}) {
        Settings.autorefreshtime = stored;
        ApplySettings();
        EXPECT_EQ(window->refresherTag, 1);
        const int before = window->refreshCount();
        window->refresherTimer();
        EXPECT_EQ(window->refreshCount(), before + 1) << stored;
    }
}

TEST_F(MainRefreshTest, AutorefreshOffKeepsTheCountdownOffAndPauseHidden)
{
    Settings.autorefresh = false;
    ApplySettings();
    // With autorefresh off, the refresher is stopped and the Pause button is hidden.
    EXPECT_FALSE(window->refresher->isActive());
    EXPECT_FALSE(window->pauseVisible());
    window->tb1->click(); // the Refresh button still refreshes
    EXPECT_EQ(window->refreshCount(), 1);
    // A manual refresh does not start the refresher, and neither does StartTimers while
    // autorefresh is off.
    EXPECT_FALSE(window->refresher->isActive());
    StartTimers();
    EXPECT_FALSE(window->refresher->isActive());

    Settings.autorefresh = true;
    // Turning autorefresh back on through ApplySettings starts the refresher and shows Pause
    // again.
    ApplySettings();
    EXPECT_TRUE(window->refresher->isActive());
    EXPECT_TRUE(window->pauseVisible());
}

TEST_F(MainRefreshTest, PauseButtonHoldsTheCountdown)
{
    ApplySettings();
    // Checking Pause stops the refresher at once and appends " (Paused)" to the base text in panel
    // zero.
    window->tbPause->setChecked(true);
    EXPECT_FALSE(window->refresher->isActive());
    EXPECT_EQ(window->panelText(0), u"       Last Refresh:   9:00:00 AM (Paused)"_s);
    window->tb1Click();
    EXPECT_FALSE(window->refresher->isActive()); // a refresh does not undo the pause
    // StartTimers keeps the refresher stopped while Pause is checked.
    StartTimers();
    EXPECT_FALSE(window->refresher->isActive());
    SetAutoRefresh(true); // does not look at the Pause button
    EXPECT_TRUE(window->refresher->isActive());

    // Unchecking Pause leaves the refresher running and drops the suffix from panel zero.
    window->tbPause->setChecked(false);
    EXPECT_TRUE(window->refresher->isActive());
    EXPECT_FALSE(window->panelText(0).endsWith(u" (Paused)"_s));
}

TEST_F(MainRefreshTest, StopAndStartTimers)
{
    bool lights = true;
    int viewBarStops = 0;
    int viewBarStarts = 0;
    // These hooks replace the window's own steps: lightsWanted decides whether StartTimers starts
    // the lights timer, and the view bar calls are counted.
    window->timerSteps.lightsWanted = [&] { return lights; };
    window->timerSteps.stopViewBar = [&] { ++viewBarStops; };
    window->timerSteps.startViewBar = [&] { ++viewBarStarts; };
    ApplySettings();
    StartTimers();
    EXPECT_TRUE(window->lightsTimer->isActive());
    EXPECT_TRUE(window->refresher->isActive());
    // StopTimers stops both timers and stops the view bar once.
    StopTimers();
    EXPECT_FALSE(window->lightsTimer->isActive());
    EXPECT_FALSE(window->refresher->isActive());
    EXPECT_EQ(viewBarStops, 1);
    // When the lights are not wanted, StartTimers leaves the lights timer stopped but still starts
    // the refresher.
    lights = false;
    StartTimers();
    EXPECT_FALSE(window->lightsTimer->isActive());
    EXPECT_TRUE(window->refresher->isActive());
    // Two view bar starts in all, across ApplySettings and the two StartTimers calls.
    EXPECT_EQ(viewBarStarts, 2);
}

TEST_F(MainRefreshTest, TimerIntervalsAreClamped)
{
    struct Case {
        int stored;
        int applied;
    };
    // Each pair is a stored LED interval and the interval applied from it. Zero or a negative
    // value falls back to 300, values from 1 to 65535 pass unchanged, and larger values are cut to
    // 65535; for example, 70000 becomes 65535.
    const Case cases[] = {{300, 300}, {0, 300}, {-1, 300}, {1, 1}, {65535, 65535}, {70000, 65535}};
    for (const Case& c : cases) {
        Settings.ledUpdateTime = c.stored;
        ApplySettings();
        EXPECT_EQ(window->lightsTimer->interval(), c.applied) << c.stored;
    }
    // ClampPort returns its second argument for any port outside 1 to 65535 (0, 65536, -80) and
    // returns the port itself at both ends of that range.
    EXPECT_EQ(ClampPort(0, 11131), 11131);
    EXPECT_EQ(ClampPort(65536, 11131), 11131);
    EXPECT_EQ(ClampPort(-80, 11131), 11131);
    EXPECT_EQ(ClampPort(1, 11131), 1);
    EXPECT_EQ(ClampPort(65535, 11131), 65535);
}

TEST_F(MainRefreshTest, RefreshStepsRunInOrder)
{
    QStringList order;
    auto& s = window->refreshSteps;
    const TConnKey key{0x0100007F, 0x5000, 0x1234};
    s.startRadar = [&] { order << u"radar"_s; };
    // beginAlerts returns the alert count from before the refresh; that count comes back as the
    // argument of showNewAlerts ("popup 2").
    s.beginAlerts = [&] { order << u"alerts"_s; return 2; };
    s.selectedKey = [&](TConnKey& k) { order << u"selected"_s; k = key; return true; };
    s.scrollPosition = [&] { return 7; };
    // Refreshing is true while the list update runs and false again by the time selectKey restores
    // the selection.
    s.beginListUpdate = [&] { order << u"begin"_s; EXPECT_TRUE(Refreshing); };
    s.endListUpdate = [&](int) { order << u"end"_s; };
    s.applyFilters = [&] { order << u"filters"_s; };
    s.checkRules = [&] { order << u"rules"_s; };
    // The scroll position read before the update (7) is restored after it.
    s.restoreScroll = [&](int position) { order << u"scroll "_s + QString::number(position); };
    s.repaintList = [&] { order << u"repaint"_s; };
    s.selectKey = [&](const TConnKey& k) { order << u"select"_s; EXPECT_EQ(k, key); EXPECT_FALSE(Refreshing); };
    s.infoPanelShown = [] { return true; };
    s.updateInfoPanel = [&] { order << u"info"_s; };
    s.showNewAlerts = [&](int before) { order << u"popup "_s + QString::number(before); };
    Settings.showFilterBar = true;
    window->tb1Click();
    EXPECT_EQ(order, (QStringList{u"radar"_s, u"alerts"_s, u"selected"_s, u"begin"_s, u"end"_s, u"filters"_s,
                                  u"rules"_s, u"scroll 7"_s, u"repaint"_s, u"select"_s, u"info"_s, u"popup 2"_s}));
}

TEST_F(MainRefreshTest, NoSelectionMeansNothingIsReselected)
{
    int selects = 0;
    // selectedKey returning false means no row was selected, so selectKey must not run after the
    // update.
    window->refreshSteps.selectedKey = [](TConnKey&) { return false; };
    window->refreshSteps.selectKey = [&](const TConnKey&) { ++selects; };
    window->tb1Click();
    EXPECT_EQ(selects, 0);
}

TEST_F(MainRefreshTest, WhileInTheTrayTheHintIsUpdatedInsteadOfTheList)
{
    QStringList hints;
    int repaints = 0;
    // With the window in the tray the list is not repainted; instead the tray hint is set twice,
    // first to a checking message and then to the program's title line.
    window->refreshSteps.trayVisible = [] { return true; };
    window->refreshSteps.setTrayHint = [&](const QString& hint) { hints << hint; };
    window->refreshSteps.repaintList = [&] { ++repaints; };
    window->tb1Click();
    EXPECT_EQ(repaints, 0);
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0], u"Checking connections..."_s);
    EXPECT_TRUE(hints[1].startsWith(u"Quorvel Professional 5.2 - "_s)) << hints[1].toStdString();
}

TEST_F(MainRefreshTest, DailyRestartAfter1440Minutes)
{
    int restarts = 0;
    window->refreshSteps.restartProgram = [&] { ++restarts; };
    Settings.stopMemLeaks = true;
    // Elapsed time is counted from StartTick = 5000.
    StartTick = 5000;

    // 1439 * 60000 + 59999 = 86,399,999 ms, one millisecond short of 1440 minutes, so the poll
    // runs and no restart follows.
    tick = StartTick + 1439 * 60000 + 59999; // 1439 whole minutes
    window->tb1Click();
    EXPECT_EQ(window->refreshCount(), 1);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(ShuttingDown);

    Settings.stopMemLeaks = false;
    // Exactly 1440 * 60000 = 86,400,000 ms have passed, but with stopMemLeaks off the poll runs
    // and no restart follows.
    tick = StartTick + 1440 * 60000;
    window->tb1Click();
    EXPECT_EQ(window->refreshCount(), 2);
    EXPECT_EQ(restarts, 0);

    Settings.stopMemLeaks = true;
    // The same elapsed time with stopMemLeaks on: the restart step runs instead of a poll,
    // shut-down begins, terminate runs once and the refresher stops.
    window->tb1Click();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(window->refreshCount(), 2); // no poll: the program restarts instead
    EXPECT_TRUE(ShuttingDown);
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(window->refresher->isActive());
    window->tb1Click(); // nothing refreshes after shut-down began
    EXPECT_EQ(window->refreshCount(), 2);
}

TEST_F(MainRefreshTest, SetStatusTextPutsSevenBlanksInPanelZero)
{
    // Panel zero gets seven blanks before the text, and its plain-text format shows the tags as
    // characters instead of rendering them.
    SetStatusText(u"Hello <b>x</b>"_s);
    EXPECT_EQ(window->panelText(0), u"       Hello <b>x</b>"_s);
    EXPECT_EQ(window->panel(0)->textFormat(), Qt::PlainText);
}

namespace {
// Launcher that records each detached start as one list, program first and then its arguments, and
// reports success; URL opens are refused and not recorded.
class RecordingLauncher final : public Launcher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        calls << (QStringList{program} + arguments);
        return true;
    }
    bool openUrl(const QUrl&) override { return false; }
    QList<QStringList> calls;
};
} // namespace

TEST_F(MainRefreshTest, DailyRestartStartsTheOutsideProgramOrItself)
{
    RecordingLauncher launcher;
    // The recording launcher is the instance StartDailyRestart uses until it is reset at the end
    // of the test.
    Launcher::setInstance(&launcher);
    // ExeDir is the folder in which StartDailyRestart looks for a file named restart.
    ExeDir = Paths::ExeDir();

    StartDailyRestart();
    ASSERT_EQ(launcher.calls.size(), 1);
    // With no restart file, the program starts itself again with the wait-for-instance argument.
    EXPECT_EQ(launcher.calls[0], (QStringList{Paths::programFile(), QString::fromLatin1(kWaitForInstanceArg)}));

    // A "restart" that is not executable is not started; an executable one is, with no arguments.
    const QString restart = ExeDir + u"restart"_s;
    QFile file(restart);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // The file exists but has no execute permission, so the program still starts itself again.
    StartDailyRestart();
    EXPECT_EQ(launcher.calls.last().first(), Paths::programFile());
    // Owner execute permission makes that file the one started, with no arguments.
    QFile::setPermissions(restart, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    StartDailyRestart();
    EXPECT_EQ(launcher.calls.last(), QStringList{restart});
    Launcher::setInstance(nullptr);
}

TEST_F(MainRefreshTest, TimerPairCalledFromAnotherThreadActsOnTheGuiThread)
{
    ApplySettings();
    ASSERT_TRUE(window->refresher->isActive());
    // StopTimers called from another thread does not touch the timer at once; the stop takes
    // effect when the GUI thread processes its events.
    std::thread worker([] { StopTimers(); });
    worker.join();
    EXPECT_TRUE(window->refresher->isActive()); // not touched from the worker
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->refresher->isActive());
    // StartTimers called from another thread works the same way.
    std::thread again([] { StartTimers(); });
    again.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->refresher->isActive());
}

TEST_F(MainRefreshTest, ClosingTheWindowShutsDownInOrder)
{
    // Two rounds, with and without llTimestamp, each starting from a fresh shut-down state.
    for (const bool timestamps : {true, false}) {
        SCOPED_TRACE(timestamps);
        ShuttingDown = false;
        terminated = 0;
        Settings.runOnWinStart = true;
        Settings.cachedns = false;
        Settings.lDoLog = true;
        Settings.llTimestamp = timestamps;
        Settings.autorefreshtime = 21;
        // The cache file is removed first, so its absence afterwards shows that shut-down with
        // cachedns off writes no cache.
        QFile::remove(Paths::ExeDir() + u"cache.dat"_s);

        QStringList order;
        // Replaces the column-saving step so that it records its turn and checks what shut-down
        // has finished by that point.
        lifeSteps.saveColumns = [&] {
            order << u"columns"_s;
            // Timers are off, the autostart entry and the settings are written already.
            EXPECT_FALSE(window->refresher->isActive());
            EXPECT_FALSE(window->lightsTimer->isActive());
            EXPECT_TRUE(QFile::exists(home.path() + u"/xdg-config/autostart/qrv5.desktop"_s));
            // Resetting the registry makes the read below go to the settings file, so 21 proves
            // the value was written and not only held in memory.
            Registry::resetForTesting();
            EXPECT_EQ(SettingsReg().readString(u"Settings"_s, u"autorefreshtime"_s, QString()), u"21"_s);
        };
        Hooks::AddLogLine = [&](const QString& line) { order << line; };
        lifeSteps.terminate = [&] {
            order << u"terminate"_s;
            ++terminated;
        };
        ApplySettings();
        window->lightsTimer->start();
        // ApplySettings logs a start line through AddLogLine when logging is on; clearing here
        // keeps only the entries from shut-down.
        order.clear(); // "Started Recording"

        window->show();
        window->close();
        // Exactly three entries: the column save, the shut-down log line and terminate.
        ASSERT_EQ(order.size(), 3) << order.join(u" | "_s).toStdString();
        EXPECT_EQ(order[0], u"columns"_s);
        // With llTimestamp on, the line is the bare shut-down text; with it off, a bracketed date
        // and time follow. ApplySettingsLogsTheStartOfRecording shows the same rule for the start
        // line.
        if (timestamps)
            EXPECT_EQ(order[1], u"Quorvel shutdown"_s);
        else
            EXPECT_TRUE(order[1].startsWith(u"Quorvel shutdown ["_s) && order[1].endsWith(u"]"_s))
                << order[1].toStdString();
        EXPECT_EQ(order[2], u"terminate"_s);
        EXPECT_TRUE(ShuttingDown);
        EXPECT_FALSE(QFile::exists(Paths::ExeDir() + u"cache.dat"_s)); // cachedns off

        // A second request (a signal during shut-down) does nothing.
        ShutDownProgram();
        EXPECT_EQ(terminated, 1);
        // The hooks must not outlive this round's list.
        Hooks::AddLogLine = [](const QString&) {};
        lifeSteps = LifeSteps();
    }
}

TEST_F(MainRefreshTest, ApplySettingsLogsTheStartOfRecording)
{
    struct Case {
        bool doLog;
        bool timestamps;
        QString expected; // empty: no line; ends with "[": the date and time follow
    };
    // Logging off gives no line; logging on with llTimestamp gives the bare text; logging on
    // without it adds a bracketed date and time.
    const Case cases[] = {
        {false, true, QString()},
        {true, true, u"Started Recording"_s},
        {true, false, u"Started Recording ["_s},
    };
    for (const Case& c : cases) {
        QStringList lines;
        Hooks::AddLogLine = [&](const QString& line) { lines << line; };
        Settings.lDoLog = c.doLog;
        Settings.llTimestamp = c.timestamps;
        ApplySettings();
        // The hook is replaced before lines goes out of scope, so no later log call writes into a
        // list that no longer exists.
        Hooks::AddLogLine = [](const QString&) {};
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty());
        } else if (c.expected.endsWith(u'[')) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].startsWith(c.expected) && lines[0].endsWith(u']')) << lines[0].toStdString();
        } else {
            EXPECT_EQ(lines, QStringList{c.expected});
        }
    }
}

// Problems met while starting are kept until the window is up and then shown once, together;
// later ones go to the status bar and the recent messages without a box.
TEST_F(MainRefreshTest, ProblemsReachTheUserOnceWhereTheyAreSeen)
{
    QStringList boxes;
    // Every box is recorded and answered OK; the previous handler is kept and restored at the end.
    const MsgBox::Handler old = MsgBox::setHandler([&](const QString& text, const QString&, unsigned) {
        boxes << text;
        return int(MsgBox::kIdOk);
    });
    QStringList events;
    Hooks::AddConnectionEvent
        = [&](const QString& title, const QString& text) { events << title + u": "_s + text; };

    // While StartingUp is set, reports are held, and the status text that the first refresh writes
    // brings up no box.
    StartingUp = true;
    InstallProblemReporter();
    Problems::report(u"Rules not loaded: first"_s);
    Problems::report(u"second problem"_s);
    SetStatusText(u"Last Refresh:   9:00:01 AM"_s); // the first refresh writes the status bar
    EXPECT_TRUE(boxes.isEmpty());
    StartingUp = false;

    // After start-up, one box holds both held problems, each problem goes to the connection events
    // under "Problem", and panel zero shows the last one.
    ShowStartupProblems();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(u"Rules not loaded: first"_s) && boxes[0].contains(u"second problem"_s));
    EXPECT_EQ(events, (QStringList { u"Problem: Rules not loaded: first"_s, u"Problem: second problem"_s }));
    EXPECT_EQ(window->panelText(0).trimmed(), u"second problem"_s);
    // A second call finds nothing held and shows no box.
    ShowStartupProblems();
    EXPECT_EQ(boxes.size(), 1);

    // A problem reported after start-up gets no box; it still shows in panel zero after the
    // refresh writes its own status text, and it joins the events.
    Problems::report(u"Couldn't write the log file /x"_s);
    SetStatusText(u"Last Refresh:   9:00:02 AM"_s); // the end of the refresh that met it
    // Processing events lets any queued delivery of the report run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(window->panelText(0).trimmed(), u"Couldn't write the log file /x"_s);
    EXPECT_EQ(events.last(), u"Problem: Couldn't write the log file /x"_s);
    MsgBox::setHandler(old);
}

// An exit the user asked for tells what could not be saved, in one box at the end.
TEST_F(MainRefreshTest, FailedSaveAtAUserExitIsShownOnce)
{
    QStringList boxes;
    const MsgBox::Handler old = MsgBox::setHandler([&](const QString& text, const QString&, unsigned) {
        boxes << text;
        return int(MsgBox::kIdOk);
    });
    InstallProblemReporter();
    // With no cache file the load still counts as done, as DNSCacheLoaded reports.
    LoadDNSCache(); // no file yet: loaded
    ASSERT_TRUE(DNSCacheLoaded());
    Settings.cachedns = true;
    const QString cache = Paths::ExeDir() + u"cache.dat"_s;
    // mkpath turns cache.dat into a folder with a child, so the shut-down write of the cache
    // cannot create the file.
    ASSERT_TRUE(QDir().mkpath(cache + u"/inside"_s));
    window->show();
    // Closing with cachedns on attempts that write; its failure is collected and shown in one box
    // that names both the path and the shut-down.
    window->close();
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(u"while shutting down"_s)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(u"Could not write "_s + cache)) << boxes[0].toStdString();
    MsgBox::setHandler(old);
}
