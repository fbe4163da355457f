// The program's wiring: every rule action reaches the part of the program that provides it or
// reports itself not available; what the connection table, the settings and the events report
// reaches the window, the recent messages and the message box.
#include <functional>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/listview/AdvListV.h"
#include "core/ConnectionEvents.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"
#include "platform/NetTables.h"
#include "platform/Registry.h"
#include "rules/RuleEngine.h"
#include "rules/forms/RulesMenus.h"
#include "rules/forms/frmAlert.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/TcpRows.h"
#include "tests/support/TempHome.h"
#include "ui/main.h"
#include "ui/unSplash.h"
#include "ui/unViewBar.h"

using namespace Qt::StringLiterals;

namespace {

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldBox = MsgBox::setHandler([this](const QString& text, const QString& caption, unsigned) {
            boxes << caption + u": "_s + text;
            return boxAnswer;
        });
        source.tcp.rows = {row(1, 80), row(2, 443)};
        // The stored settings start-up loads: no log file, no name lookups, no countdown.
        Settings().lDoLog = false;
        Settings().autoresolve = false;
        Settings().autorefresh = false;
        ASSERT_TRUE(SaveSettings());
        program = std::make_unique<Program>();
        program->table().setSource(&source);
        program->StartUp();
        window = &program->mainWindow();
    }
    void TearDown() override
    {
        program.reset();
        MsgBox::setHandler(m_oldBox);
    }
    // An established row from 127.0.0.<host> to a remote port, owned by this process.
    static NetTables::TcpRow row(int host, int remotePort)
    {
        NetTables::TcpRow r = TestTcpRow(host, remotePort, 0x7F000000u);
        r.pid = quint32(::getpid());
        return r;
    }

    TempHome home;
    MsgBox::Handler m_oldBox;
    QStringList boxes;
    int boxAnswer = MsgBox::kIdOk;
    NetTables::FakeNetTableSource source;
    std::unique_ptr<Program> program;
    TfrmMain* window = nullptr;
};

TEST_F(WiringTest, EveryRuleActionReachesItsProviderOrSaysItIsNotAvailable)
{
    RuleActions& actions = program->actions();
    ASSERT_EQ(ConnectionList().Count(), 2);
    TRule rule;
    TConnection& first = *ConnectionList()[0];

    struct Case {
        const char* action;
        std::function<ActionResult()> run;
        ActionResult expected;
        std::function<bool()> reached; // what the provider did (Done and Failed cases)
    };
    const Case cases[] = {
        {"kill selected row",
         [&] {
             window->lv->SetItemIndex(0);
             return actions.killSelectedRow();
         },
         ActionResult::Done, [&] { return source.closed.size() == 1 && window->panelText(0).contains(u"Successfully killed"_s); }},
        {"kill selected row, none selected",
         [&] {
             window->lv->SetItemIndex(-1);
             return actions.killSelectedRow();
         },
         ActionResult::Failed, [&] { return source.closed.size() == 1; }},
        {"play sound", [&] { return actions.playSound(home.path() + u"/none.wav"_s); }, ActionResult::Done,
         [] { return true; }},
        {"alert window",
         [&] {
             AddMessageAlert(AlertList(), u"H"_s, u"body"_s, nullptr, nullptr, 0, AlertMode::Add);
             return actions.showAlertWindow(0);
         },
         ActionResult::Done, [] { return frmAlert && frmAlert->isVisible(); }},
        {"logs menu", [&] { return actions.rebuildLogsMenu(); }, ActionResult::Done, [] { return true; }},
        {"rule e-mail", [&] { return actions.sendRuleEmail(rule, first, [](bool) {}); }, ActionResult::NotAvailable, {}},
        {"lookup tools", [&] { return actions.showLookupTools(u"127.0.0.1"_s, u"h"_s); }, ActionResult::NotAvailable, {}},
        {"lookup tool page",
         [&] { return actions.runLookupTool(RuleActions::kLookupWhois, u"127.0.0.1"_s); },
         ActionResult::NotAvailable, {}},
        {"banish", [&] { return actions.banishHost(u"h"_s); }, ActionResult::NotAvailable, {}},
        {"rule editor", [&] { return actions.editRule(rule, u"Edit Rule #0"_s); }, ActionResult::NotAvailable, {}},
        {"rules page", [&] { return actions.editRules(); }, ActionResult::NotAvailable, {}},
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
    EXPECT_TRUE(actions.killConnection(ConnectionList()[0]->Key));
    EXPECT_EQ(source.closed.size(), 2u);
    EXPECT_FALSE(actions.processNameOf(first).isEmpty());
    actions.showStatus(u"through the actions"_s);
    EXPECT_EQ(window->panelText(0), u"       through the actions"_s);
    EXPECT_FALSE(actions.trayIconVisible());
    EXPECT_FALSE(actions.viewBarOpen());
    actions.addViewBarEvent(u"nowhere to go"_s); // closed: dropped
    window->OpenViewBar();
    ASSERT_NE(window->vb(), nullptr);
    EXPECT_TRUE(actions.viewBarOpen());
    actions.addViewBarEvent(u"New Connection : host"_s);
    EXPECT_EQ(window->vb()->EventQueue(), QStringList { u"New Connection : host"_s });
    window->CloseViewBar();
    EXPECT_FALSE(actions.viewBarOpen());
}

TEST_F(WiringTest, AutoKillClosesTheSelectedConnectionAndNamesWhatIsMissing)
{
    window->lv->SetItemIndex(0);
    const TConnection* selected = window->selectedConnection();
    ASSERT_NE(selected, nullptr);
    const quint16 closedPort = qToBigEndian<quint16>(quint16(selected->RemotePort));
    AutoKillCommand(selected, true, program->actions());
    // The Kill command ran on the selected row; banish is not part of the program yet.
    ASSERT_EQ(source.closed.size(), 1u);
    EXPECT_EQ(source.closed[0].remotePort, closedPort);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(u"AutoKill: "_s));
    EXPECT_FALSE(boxes[0].contains(u"Closing the connection now is not available"_s));
    EXPECT_TRUE(boxes[0].contains(u"Banish is not available in this version."_s)) << boxes[0].toStdString();
    EXPECT_EQ(RuleList().Count(), 1);
}

TEST_F(WiringTest, WhatTheTableTheSettingsAndTheEventsReportReachesItsPlace)
{
    // Status texts and counts reach the status bar.
    QString pending;
    QObject::connect(&program->table(), &ConnectionTable::pendingStatusText,
                     [&](const QString& text) { pending = text; });
    source.tcp.rows.push_back(row(3, 22));
    window->tb1Click();
    EXPECT_TRUE(window->panelText(0).startsWith(u"       Last Refresh:   "_s)) << window->panelText(0).toStdString();
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_EQ(window->panelText(6), pending);

    // A kill's event reaches the recent messages.
    ASSERT_TRUE(program->table().KillConnection(ConnectionList()[0]->Key));
    EXPECT_TRUE(RecentMessagesText().startsWith(u"Killed a connection ["_s)) << RecentMessagesText().toStdString();

    // A table error reaches the message box.
    Settings().showUDPs = true;
    Settings().useAdvApi = true;
    source.udp.error = 13;
    window->tb1Click();
    EXPECT_TRUE(boxes.contains(u"Error: Error 13 in GetUdpConnectionsEx"_s)) << boxes.join(u'|').toStdString();

    // A change of the settings reaches the window.
    Settings().gridlines = false;
    Settings().autorefresh = true;
    program->settings().commit();
    EXPECT_FALSE(window->lv->GridLines());
    EXPECT_TRUE(window->refresher->isActive());
    EXPECT_TRUE(window->pauseVisible());
}

TEST_F(WiringTest, NukeAsksFirstThenClosesEveryConnection)
{
    boxAnswer = MsgBox::kIdCancel;
    EXPECT_EQ(window->Nukeconnections1Click(), -1);
    EXPECT_EQ(boxes, QStringList{u"Confirm: Quorvel will kill every established connection. Are you sure you want to do this?"_s});
    EXPECT_TRUE(source.closed.empty());
    EXPECT_EQ(ConnectionList().Count(), 2);

    boxAnswer = MsgBox::kIdOk;
    EXPECT_EQ(window->Nukeconnections1Click(), 2);
    EXPECT_EQ(source.closed.size(), 2u);
    EXPECT_EQ(ConnectionList().Count(), 0);
    EXPECT_EQ(window->panelText(0), u"       Nuke complete: Killed 2 out of 2"_s);
}

// The splash shows while start-up loads and is gone before the first refresh fills the list.
TEST(StartUpSplash, ShowsWhileLoadingWhenAskedAndClosesBeforeTheFirstRefresh)
{
    for (const bool showSplash : {true, false}) {
        SCOPED_TRACE(showSplash);
        TempHome home;
        NetTables::FakeNetTableSource source;
        source.tcp.rows = {TestTcpRow(1, 80, 0x7F000000u)};
        Settings().showSplash = showSplash;
        Settings().showTips = false;
        Settings().autorefresh = false;
        Settings().autoresolve = false;
        Settings().lDoLog = false;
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
        auto program = std::make_unique<Program>();
        program->table().setSource(&source);
        program->StartUp();
        qApp->removeEventFilter(&watch);

        EXPECT_EQ(watch.shownWhileStarting, showSplash);
        EXPECT_EQ(watch.rowsWhenHidden, showSplash ? 0 : -1);
        EXPECT_EQ(ConnectionList().Count(), 1);
        EXPECT_TRUE(frmSplash.isNull() || !frmSplash->isVisible());
        program.reset();
    }
}

// The view bar is restored at start-up as stored, and shut-down closes it (vbEnabled stays on).
TEST(StartUpViewBar, OpensWhenStoredOnAndStaysOnAfterShutDown)
{
    TempHome home;
    NetTables::FakeNetTableSource source;
    source.tcp.rows = { TestTcpRow(1, 80, 0x7F000000u) };
    Settings().showSplash = false;
    Settings().showTips = false;
    Settings().autorefresh = false;
    Settings().autoresolve = false;
    Settings().lDoLog = false;
    Settings().vbEnabled = true;
    Settings().vbStartBottom = false;
    ASSERT_TRUE(SaveSettings());
    auto program = std::make_unique<Program>();
    program->table().setSource(&source);
    program->StartUp();
    Tvb* bar = program->mainWindow().vb();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Edge(), abeTop);
    program->ShutDownProgram();
    EXPECT_EQ(program->mainWindow().vb(), nullptr);
    const Registry::RegIniFile ini(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    EXPECT_TRUE(ini.readBool(u"Viewbar"_s, u"vbEnabled"_s, false));
    program.reset();
}

} // namespace
