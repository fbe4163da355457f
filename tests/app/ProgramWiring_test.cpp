// The program's wiring: every rule action reaches the part of the program that provides it or
// reports itself not available; what the connection table, the settings and the events report
// reaches the window, the recent messages and the message box.
#include <functional>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSoundEffect>
#include <QUrl>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/extended/ExMenus.h"
#include "controls/listview/AdvListV.h"
#include "core/ConnectionEvents.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "core/stools.h"
#include "framework/Clock.h"
#include "framework/IniFile.h"
#include "framework/MessageBox.h"
#include "names/forms/unLookup.h"
#include "names/NBLookupThreadUnit.h"
#include "platform/LocalIdentity.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "platform/Paths.h"
#include "core/settingsfile/Registry.h"
#include "rules/RuleEngine.h"
#include "rules/forms/RulesMenus.h"
#include "rules/forms/frmSendMail.h"
#include "rules/forms/frmAlert.h"
#include "rules/forms/frmEditRule.h"
#include "rules/unAlerts.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/FileWrites.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/TcpRows.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"
#include "ui/main/main.h"
#include "ui/options/RulesPage.h"
#include "ui/unOptions.h"
#include <QTreeWidget>
#include "ui/unSplash.h"
#include "ui/MainViewBar.h"
#include "ui/unViewBar.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;
using namespace MainWindowParts;

namespace {

QByteArray readAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WiringTest : public QuietProgramTest {
protected:
    void SetUp() override
    {
        source.tcp.rows = { row(1, 80), row(2, 443) };
        startStored();
    }
    // A valid PCM WAVE file of 100 ms of silence.
    static bool writeWav(const QString& path)
    {
        const quint32 rate = 8000;
        const quint32 samples = rate / 10;
        QByteArray bytes;
        const auto u32 = [&bytes](quint32 v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&bytes](quint16 v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
        bytes += "RIFF";
        u32(36 + samples);
        bytes += "WAVEfmt ";
        u32(16);
        u16(1); // PCM
        u16(1); // mono
        u32(rate);
        u32(rate); // bytes per second
        u16(1); // block align
        u16(8); // bits per sample
        bytes += "data";
        u32(samples);
        bytes += QByteArray(int(samples), char(0x80));
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

TEST_F(WiringTest, EveryRuleActionReachesItsProviderOrSaysItIsNotAvailable)
{
    RuleActions& actions = program->actions();
    ASSERT_EQ(ConnectionList().Count(), 2);
    TRule rule;
    // A short sound file, and what the rule sound effect was given.
    const QString wav = home.path() + u"/beep.wav"_s;
    ASSERT_TRUE(writeWav(wav));
    const auto ruleSound
        = [] { return QCoreApplication::instance()->findChild<QSoundEffect*>(u"ruleSound"_s); };
    const QString todaysLog = DailyLog().pathFor(Clock::now().date());
    const auto logsMenuLists = [&todaysLog](QMenu* menu) {
        for (QAction* item : menu->actions())
            if (item->statusTip() == todaysLog)
                return true;
        return false;
    };
    ASSERT_FALSE(logsMenuLists(popupMenu(window, "logsPop")));
    QString banishWhy;

    struct Case {
        const char* action;
        std::function<ActionResult()> run;
        ActionResult expected;
        std::function<bool()> reached; // what the provider did (Done and Failed cases)
    };
    const Case cases[] = {
        { "kill selected row",
            [&] {
                listView(window)->SetItemIndex(0);
                return actions.killSelectedRow();
            },
            ActionResult::Done,
            [&] {
                return source.closed.size() == 1
                    && window->statusArea().panelText(0).contains(u"Successfully killed"_s);
            } },
        { "kill selected row, none selected",
            [&] {
                listView(window)->SetItemIndex(-1);
                return actions.killSelectedRow();
            },
            ActionResult::Failed, [&] { return source.closed.size() == 1; } },
        { "play sound", [&] { return actions.playSound(wav); }, ActionResult::Done,
            [&] { return ruleSound() && ruleSound()->source() == QUrl::fromLocalFile(wav); } },
        { "play sound, no such file", [&] { return actions.playSound(home.path() + u"/none.wav"_s); },
            ActionResult::Failed,
            [&] { return ruleSound() && ruleSound()->source() == QUrl::fromLocalFile(wav); } },
        { "alert window",
            [&] {
                AddMessageAlert(AlertList(), u"H"_s, u"body"_s, nullptr, nullptr, 0, AlertMode::Add);
                return actions.showAlertWindow(0);
            },
            ActionResult::Done, [] { return frmAlert && frmAlert->isVisible(); } },
        { "logs menu",
            [&] {
                // A log file of today appears in the Logs menus once they are rebuilt.
                QDir().mkpath(QFileInfo(todaysLog).absolutePath());
                QFile log(todaysLog);
                log.open(QIODevice::WriteOnly);
                return actions.rebuildLogsMenu();
            },
            ActionResult::Done,
            [&] {
                return logsMenuLists(popupMenu(window, "logsPop")) && logsMenuLists(menu(window, "mnuLogs"));
            } },
        { "rule e-mail",
            [&] {
                // A row still in the list: the kill above took the first one out of it.
                return actions.sendRuleEmail(
                    { rule, 0, *ConnectionList()[0], 0, {} }, [](bool, const QString&) {});
            },
            ActionResult::Done,
            [&] { return program->mail().windows().size() == 1; } }, // ProgramMail_test sends
        { "lookup tools", [&] { return actions.showLookupTools(u"127.0.0.1"_s, u"h"_s); }, ActionResult::Done,
            [&] {
                TfrmLookup& lookup = program->lookupWindow();
                return lookup.isVisible() && lookup.cboNbLookup->currentText() == u"127.0.0.1"_s
                    && lookup.cboDnsQuery->currentText() == u"h"_s;
            } },
        { "lookup tool page",
            [&] {
                program->lookupWindow().selectTab(TfrmLookup::kWebTab);
                return actions.runLookupTool(RuleActions::kLookupTraceroute, u"127.0.0.1"_s, nullptr);
            },
            ActionResult::Done,
            [&] { return program->lookupWindow().currentTab() == TfrmLookup::kTraceTab; } },
        { "banish",
            [&] {
                QFile hosts(home.hostsFile());
                hosts.open(QIODevice::WriteOnly);
                hosts.write("127.0.0.1 localhost\n");
                hosts.close();
                return actions.banishHost(u"h.example"_s, banishWhy);
            },
            ActionResult::Done,
            [&] {
                return banishWhy.isEmpty()
                    && readAll(home.hostsFile()) == "127.0.0.1 localhost\n0.0.0.0 h.example\n";
            } },
        { "banish, no hosts file",
            [&] {
                QFile::remove(home.hostsFile());
                return actions.banishHost(u"h.example"_s, banishWhy);
            },
            ActionResult::Failed, [&] { return banishWhy.contains(u"No such file or directory"_s); } },
        { "rule editor",
            [&] {
                onModal<TfrmEditRule>([](TfrmEditRule* editor) {
                    editor->rbAddrMustContain->setChecked(true);
                    editor->edtAddress->setText(u"127.0.0.2"_s);
                    editor->btnOK->click();
                });
                return actions.editRule(rule, u"Edit Rule #0"_s, nullptr);
            },
            ActionResult::Done, [&] { return rule.ipTrig == u"127.0.0.2"_s; } },
        { "rule editor, cancelled",
            [&] {
                onModal<TfrmEditRule>([](TfrmEditRule* editor) {
                    editor->edtAddress->setText(u"not kept"_s);
                    editor->btnCancel->click();
                });
                return actions.editRule(rule, u"Edit Rule #0"_s, nullptr);
            },
            ActionResult::Failed, [&] { return rule.ipTrig == u"127.0.0.2"_s; } },
        { "rules page", [&] { return actions.editRules(); }, ActionResult::Done,
            [&] {
                TfrmOptions* options = program->optionsWindow();
                const bool shown = options && options->isVisible()
                    && options->currentPage() == TfrmOptions::RulesPage
                    && options->page<TRulesPage>()->rulesLV->topLevelItemCount() == RuleList().Count();
                if (options)
                    options->close();
                return shown;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(c.run(), c.expected);
        if (c.reached) {
            EXPECT_TRUE(c.reached());
        }
    }

    // The answers that are not results: the table's kill, the process snapshot, the status bar;
    // the tray icon shows only while the program is in the tray; the view bar is open while the
    // main window has it open, and its entries reach its queue.
    // The process is asked of a row still in the list: the kills above took the first row out of it.
    EXPECT_FALSE(actions.processNameOf(*ConnectionList()[0]).isEmpty());
    EXPECT_TRUE(actions.killConnection(ConnectionList()[0]->Key));
    EXPECT_EQ(source.closed.size(), 2u);
    actions.showStatus(u"through the actions"_s);
    EXPECT_EQ(window->statusArea().panelText(0), u"       through the actions"_s);
    EXPECT_FALSE(actions.trayIconVisible());
    EXPECT_FALSE(actions.viewBarOpen());
    actions.addViewBarEvent(u"nowhere to go"_s); // closed: dropped
    window->viewBar().OpenViewBar();
    ASSERT_NE(window->viewBar().vb(), nullptr);
    EXPECT_TRUE(actions.viewBarOpen());
    actions.addViewBarEvent(u"New Connection : host"_s);
    EXPECT_EQ(window->viewBar().vb()->EventQueue(), QStringList { u"New Connection : host"_s });
    window->viewBar().CloseViewBar();
    EXPECT_FALSE(actions.viewBarOpen());
}

TEST_F(WiringTest, TheAlertWindowsEditRuleOpensTheEditorAndSavesTheRule)
{
    auto made = std::make_unique<TRule>();
    made->ipTrig = u"127.0.0.1"_s;
    made->rportTrig = 80;
    made->enabled = true;
    RuleList().Add(std::move(made));
    window->tb1Click(); // the rule meets a row: an alert for it
    ASSERT_EQ(program->actions().showAlertWindow(0), ActionResult::Done);
    ASSERT_TRUE(frmAlert && frmAlert->isVisible());
    ASSERT_TRUE(frmAlert->btnEdit->isEnabled());
    QString header;
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        header = editor->header->text();
        EXPECT_EQ(editor->parentWidget(), frmAlert); // opened from the alert, above it
        EXPECT_EQ(editor->edtRport->text(), u"80"_s);
        editor->edtRport->setText(u"8080"_s);
        editor->btnOK->click();
    });
    frmAlert->btnEdit->click();
    EXPECT_EQ(header, u"Edit Rule #0"_s);
    EXPECT_EQ(RuleList()[0]->rportTrig, 8080);
    IniFile saved(RulesFileName());
    EXPECT_EQ(saved.readInteger(u"Rule0"_s, u"rportTrig"_s, 0), 8080);
}

TEST_F(WiringTest, AutoKillClosesTheSelectedConnectionAndNamesWhatIsMissing)
{
    listView(window)->SetItemIndex(0);
    const TConnection* selected = window->listPane().selectedConnection();
    ASSERT_NE(selected, nullptr);
    const quint16 closedPort = qToBigEndian<quint16>(quint16(selected->RemotePort));
    AutoKillCommand(program->rulesData(), selected, true, program->actions());
    // The Kill command ran on the selected row; the row's name is no host name (an address), so
    // the box says why it was not banished.
    ASSERT_EQ(source.closed.size(), 1u);
    EXPECT_EQ(source.closed[0].remotePort, closedPort);
    ASSERT_EQ(boxes.lines.size(), 1);
    EXPECT_TRUE(boxes.lines[0].contains(u"AutoKill: "_s));
    EXPECT_FALSE(boxes.lines[0].contains(u"Closing the connection now is not available"_s));
    EXPECT_TRUE(boxes.lines[0].contains(u"Couldn't banish 127.0.0."_s)) << boxes.lines[0].toStdString();
    EXPECT_TRUE(boxes.lines[0].contains(u"is an address; only host names can be banished."_s))
        << boxes.lines[0].toStdString();
    EXPECT_EQ(RuleList().Count(), 1);
}

TEST_F(WiringTest, WhatTheTableTheSettingsAndTheEventsReportReachesItsPlace)
{
    // Status texts and counts reach the status bar.
    QString pending;
    QObject::connect(
        &program->table(), &ConnectionTable::pendingStatusText, [&](const QString& text) { pending = text; });
    source.tcp.rows.push_back(row(3, 22));
    window->tb1Click();
    EXPECT_TRUE(window->statusArea().panelText(0).startsWith(u"       Last Refresh:   "_s))
        << window->statusArea().panelText(0).toStdString();
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_EQ(window->statusArea().panelText(6), pending);

    // A kill's event reaches the recent messages.
    ASSERT_TRUE(program->table().KillConnection(ConnectionList()[0]->Key));
    EXPECT_TRUE(RecentMessagesText().startsWith(u"Killed a connection ["_s))
        << RecentMessagesText().toStdString();

    // A table error reaches the message box.
    TestSettings().showUDPs = true;
    TestSettings().useAdvApi = true;
    source.udp.error = 13;
    window->tb1Click();
    EXPECT_TRUE(boxes.lines.contains(u"Error: Error 13 in GetUdpConnectionsEx"_s))
        << boxes.lines.join(u'|').toStdString();

    // A change of the settings reaches the window.
    program->settings().set(&SettingsValues::gridlines, false);
    program->settings().set(&SettingsValues::autorefresh, true);
    EXPECT_FALSE(listView(window)->GridLines());
    EXPECT_TRUE(refreshCountdown(window)->isActive());
    EXPECT_TRUE(window->pauseVisible());
}

// A menu toggle makes the running program follow the settings, as the Options dialog's OK does:
// a value the program had not followed yet (the grid lines) takes effect with the toggle, and the
// apply step runs once per toggle (its "Started Recording" line), not again for what it sets itself.
TEST_F(WiringTest, AMenuToggleRunsTheApplyStep)
{
    ASSERT_TRUE(listView(window)->GridLines());
    TestSettings().gridlines = false; // not followed yet
    window->action(u"actShowUDP"_s)->trigger();
    EXPECT_TRUE(Settings().showUDPs);
    EXPECT_FALSE(listView(window)->GridLines()) << "the toggle ran the apply step";

    TestSettings().lDoLog = true;
    const QString log = DailyLog().pathFor(Clock::now().date());
    const auto started = [&log] { return QString::fromUtf8(readAll(log)).count(u"Started Recording"_s); };
    const qsizetype before = started();
    window->action(u"actShowTCP"_s)->trigger();
    EXPECT_TRUE(Settings().showlistens);
    EXPECT_EQ(started(), before + 1);
    // The same through the Logs menus' Enable Logging (off, then on again).
    const auto enableLogging = [this](bool on) {
        menu(window, "mnuLogs")
            ->findChild<QAction*>(u"enLogsdItem1mm"_s)
            ->trigger(); // queued to after the menu
        return QTest::qWaitFor([on] { return Settings().lDoLog == on; }, 5000);
    };
    EXPECT_TRUE(enableLogging(false));
    EXPECT_EQ(started(), before + 1) << "logging is off";
    EXPECT_TRUE(enableLogging(true));
    EXPECT_EQ(started(), before + 2);
    // The server switch starts the status server through the apply step.
    program->setStatusServerOptions(u"127.0.0.1"_s, StatusHttpServer::Limits(), 0);
    window->QuorvelServer1Click();
    EXPECT_TRUE(Settings().wsEnabled);
    EXPECT_GT(program->statusServerPort(), 0);
    EXPECT_EQ(started(), before + 3);
    window->QuorvelServer1Click();
    EXPECT_FALSE(Settings().wsEnabled);
    EXPECT_EQ(program->statusServerPort(), 0);
}

TEST_F(WiringTest, NukeAsksFirstThenClosesEveryConnection)
{
    boxes.answer = MsgBox::kIdCancel;
    EXPECT_EQ(commands->Nukeconnections1Click(), -1);
    EXPECT_EQ(boxes.lines,
        QStringList {
            u"Confirm: Quorvel will kill every established connection. Are you sure you want to do this?"_s });
    EXPECT_TRUE(source.closed.empty());
    EXPECT_EQ(ConnectionList().Count(), 2);

    boxes.answer = MsgBox::kIdOk;
    EXPECT_EQ(commands->Nukeconnections1Click(), 2);
    EXPECT_EQ(source.closed.size(), 2u);
    EXPECT_EQ(ConnectionList().Count(), 0);
    EXPECT_EQ(window->statusArea().panelText(0), u"       Nuke complete: Killed 2 out of 2"_s);
}

// The window's one-shot start-up timer starts the NetBIOS lookup of the local address on a thread
// of its own: the timer returns at once with the busy cursor up, and the facts come in later (here
// nobody answers on port 137, or a local nmbd does).
TEST_F(WiringTest, StartUpTimerLooksUpTheLocalNetBIOSFactsWithoutWaiting)
{
    LocalNetBIOS& netBIOS = program->localNetBIOS();
    EXPECT_FALSE(netBIOS.running());
    window->runonceTimer();
    EXPECT_TRUE(netBIOS.running());
    EXPECT_EQ(netBIOS.facts(), NetBIOSFacts {});
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !netBIOS.running(); }, 15000));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const NetBIOSFacts facts = netBIOS.facts();
    EXPECT_TRUE(facts.NetBIOSText.startsWith(u"\r\nNode IpAddress: ["_s)) << facts.NetBIOSText.toStdString();
    EXPECT_EQ(facts.Workgroup, GetWorkgroup(facts.NetBIOSText));
    if (!facts.NetBIOSText.contains(u"MAC Address = "_s)) {
        const QString own = LocalIdentity::hardwareAddress(
            LocalIdentity::interfaceHoldingAddress(program->facts().LocalAddress()));
        EXPECT_EQ(facts.MACAddress, own.isEmpty() ? u"???"_s : own);
    }
    // Nothing repeats it.
    window->runonceTimer();
    EXPECT_FALSE(netBIOS.running());
    EXPECT_EQ(netBIOS.facts(), facts);
}

// What start-up finds is kept in the program's one facts object, under the data folder the
// program found, and the status bar shows the address and host name from it.
TEST_F(WiringTest, StartUpKeepsWhatItFoundInTheProgramsFacts)
{
    const StartupFacts& facts = program->facts();
    EXPECT_EQ(facts.ExeDir(), Paths::ExeDir());
    EXPECT_EQ(facts.LogFileName(), facts.ExeDir() + u"Logs/"_s + TDailyLog::fileNameFor(Clock::now().date()));
    EXPECT_EQ(facts.LocalHostName(), GetLocalHostName());
    EXPECT_EQ(facts.LocalAddress(), GetLocalAddress());
    EXPECT_EQ(facts.WindowsDir(), GetWindowsDir());
    EXPECT_EQ(facts.SystemDir(), GetSystemDir());
    EXPECT_GT(facts.StartTick(), 0);
    EXPECT_LE(facts.StartTick(), Clock::tickCount());
    EXPECT_EQ(window->statusArea().panelText(1).trimmed(), facts.LocalAddress());
    EXPECT_EQ(window->statusArea().panelText(2).trimmed(), facts.LocalHostName());
}

// The splash shows while start-up loads and is gone before the first refresh fills the list.
TEST(StartUpSplash, ShowsWhileLoadingWhenAskedAndClosesBeforeTheFirstRefresh)
{
    for (const bool showSplash : { true, false }) {
        SCOPED_TRACE(showSplash);
        NetTables::FakeNetTableSource source;
        source.tcp.rows = { TestTcpRow(1, 80, 0x7F000000u) };
        QuietProgram quiet;
        TestSettings().showSplash = showSplash;
        ASSERT_TRUE(SaveSettings());

        struct Watch : QObject {
            bool shownWhileStarting = false;
            int rowsWhenHidden = -1;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (qobject_cast<TfrmSplash*>(watched)) {
                    if (event->type() == QEvent::Show)
                        shownWhileStarting = StartingUp();
                    else if (event->type() == QEvent::Hide)
                        rowsWhenHidden = ConnectionList().Count();
                }
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        quiet.start(&source);
        qApp->removeEventFilter(&watch);

        EXPECT_EQ(watch.shownWhileStarting, showSplash);
        EXPECT_EQ(watch.rowsWhenHidden, showSplash ? 0 : -1);
        EXPECT_EQ(ConnectionList().Count(), 1);
        EXPECT_TRUE(frmSplash.isNull() || !frmSplash->isVisible());
        quiet.program.reset();
    }
}

// The view bar is restored at start-up as stored, and shut-down closes it (vbEnabled stays on).
TEST(StartUpViewBar, OpensWhenStoredOnAndStaysOnAfterShutDown)
{
    NetTables::FakeNetTableSource source;
    source.tcp.rows = { TestTcpRow(1, 80, 0x7F000000u) };
    QuietProgram quiet;
    TestSettings().vbEnabled = true;
    TestSettings().vbStartBottom = false;
    ASSERT_TRUE(SaveSettings());
    Program& program = quiet.start(&source);
    Tvb* bar = program.mainWindow().viewBar().vb();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Edge(), abeTop);
    program.ShutDownProgram();
    EXPECT_EQ(program.mainWindow().viewBar().vb(), nullptr);
    const Registry::RegIniFile ini(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    EXPECT_TRUE(ini.readBool(u"Viewbar"_s, u"vbEnabled"_s, false));
    quiet.program.reset();
}

// Starting the program writes the settings file at most once, and so does shutting it down, even
// right after a menu toggle whose write was still waiting; the toggle's value is in the file. Seen
// on the file itself. The store's load during start-up does not run the apply step a second time.
TEST(SettingsFileWrites, StartAndShutDownWriteItAtMostOnceEach)
{
    NetTables::FakeNetTableSource source;
    source.tcp.rows = { TestTcpRow(1, 80, 0x7F000000u) };
    QuietProgram quiet;
    TestSettings().lDoLog = true;
    ASSERT_TRUE(SaveSettings());
    FileWrites writes(Registry::hiveFileName(Registry::Hive::CurrentUser));
    ASSERT_TRUE(writes.watching());

    std::unique_ptr<Program>& program = quiet.program;
    quiet.start(&source);
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 3);
    EXPECT_LE(writes.count(), 1) << "start-up";
    const QString log = DailyLog().pathFor(Clock::now().date());
    EXPECT_EQ(QString::fromUtf8(readAll(log)).count(u"Started Recording"_s), 1);

    // A toggle is written once, a moment later.
    const int started = writes.count();
    program->mainWindow().action(u"actShowUDP"_s)->trigger();
    ASSERT_TRUE(FileWrites::runUntil([&] { return writes.count() > started; }, 5000));
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 2);
    EXPECT_EQ(writes.count(), started + 1);

    // Another toggle, and the shut-down before its write.
    const int toggled = writes.count();
    program->mainWindow().action(u"actShowTCP"_s)->trigger();
    program->ShutDownProgram();
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 3);
    EXPECT_LE(writes.count() - toggled, 1) << "shut-down";
    program.reset();
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 2);
    EXPECT_LE(writes.count() - toggled, 1) << "after the program";
    Registry::resetForTesting();
    const Registry::RegIniFile ini(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    EXPECT_TRUE(ini.readBool(u"Settings"_s, u"showUDPs"_s, false));
    EXPECT_TRUE(ini.readBool(u"Settings"_s, u"showlistens"_s, false));
}

} // namespace
