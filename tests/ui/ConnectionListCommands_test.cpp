// The commands on the connection list's selection, on a list pane and its commands alone: a scripted
// connection table, the pane that shows it, and a host that records what the commands ask of the
// refresh and the status line. The same commands through the program's own wiring are in
// mainCommands_test, mainExport_test and the app tests.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "controls/listview/AdvListV.h"
#include "core/ConnectionEvents.h"
#include "core/ConnectionTable.h"
#include "core/NameSource.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "platform/NetTables.h"
#include "rules/RulesData.h"
#include "tests/rules/RulesFixture.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TcpRows.h"
#include "tests/support/TempHome.h"
#include "ui/ConnectionListCommands.h"
#include "ui/ConnectionListPane.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture itself serves as name source, event sink and row commands host, so the table, pane
// and commands below all call back into it; refreshes, statusRepaints, status and calls record
// what the commands asked of it.
class ListCommandsTest : public ::testing::Test,
                         public NameSource,
                         public ConnectionEventSink,
                         public RowCommandsHost {
protected:
    // NameSource: addresses stay numbers, one resolved host.
    QString resolveHostName(const QString& ip) override
    {
        return ip == u"10.0.0.2"_s ? u"two.example"_s : ip;
    }
    // No lookups are ever pending and ports have no short names, so nothing in these tests waits
    // on name resolution.
    int pendingLookups() const override { return 0; }
    QString portShortName(int) override { return QString(); }
    void applyRecognizedNames(TConnectionList&) override { }
    bool countBulkLookupResolved() override { return false; }
    // ConnectionEventSink
    void addConnectionEvent(const QString&, const QString&) override { }
    void addLogLine(const QString&) override { }
    // RowCommandsHost: a refresh polls the table and shows its rows, as the window's does.
    void refreshNow() override
    {
        // The counter lets tests check that a command asked for exactly one refresh.
        ++refreshes;
        // The table is polled before the pane is shown, so the pane draws the rows the source
        // holds after a kill or a nuke.
        table.RefreshConnections();
        pane.showConnectionRows();
    }
    // Timer and auto-refresh requests are kept in order, so the nuke test can check which came
    // first and last.
    void stopTimers() override { calls << u"stopTimers"_s; }
    void startTimers() override { calls << u"startTimers"_s; }
    void setAutoRefresh(bool on) override { calls << u"setAutoRefresh "_s + QString::number(on); }
    void tableWantsAutoRefresh(bool on) override
    {
        calls << u"tableWantsAutoRefresh "_s + QString::number(on);
    }
    // The table's statusText signal is wired to the same field in SetUp, so a status from either
    // the table or the commands lands here.
    void setStatusText(const QString& text) override { status = text; }
    QString statusText() const override { return status; }
    void repaintStatus() override { ++statusRepaints; }

    void SetUp() override
    {
        QObject::connect(
            &table, &ConnectionTable::statusText, [this](const QString& text) { status = text; });
        // The source must be set before the first refresh, or that poll would not read the
        // scripted rows.
        table.setSource(&source);
        // Two established rows: 10.0.0.1:443 and 10.0.0.2:80 (resolved as two.example).
        source.tcp.rows = { TestTcpRow(1, 443), TestTcpRow(2, 80) };
        refreshNow();
        // The SetUp refresh is itself counted, so the counter is reset and tests see only the
        // refreshes their commands caused.
        refreshes = 0;
        ASSERT_EQ(pane.rowCount(), 2);
    }
    // Selects the row whose remote port is port (none: -1).
    void select(int port)
    {
        // Each pane row maps to a table entry through entryOfRow, since the pane's row order need
        // not match the table's.
        for (int row = 0; row < pane.rowCount(); ++row) {
            const TConnection* c = table.list().Items(pane.entryOfRow(row));
            if (c->RemotePort == port) {
                pane.selectRow(row);
                return;
            }
        }
        // No row matched (select(-1) never does), so the list view's selection is cleared.
        pane.findChild<TAdvListView*>()->SetItemIndex(-1);
    }

    TempHome home;
    MessageBoxRecorder boxes;
    NetTables::FakeNetTableSource source;
    SettingsStore store;
    // Members are built in declaration order, and the table, pane and commands hold references to
    // the members declared above them, so this order must stay.
    ConnectionTable table { store.values(), *this, *this };
    RunState run;
    RulesData rules;
    ScriptedActions actions;
    StartupFacts facts { home.home() };
    TConnectionListPane pane { table, store, run, *this };
    TConnectionListCommands commands { pane, table, store, rules, actions, run, facts, *this };
    int refreshes = 0;
    int statusRepaints = 0;
    QString status;
    QStringList calls;
};

TEST_F(ListCommandsTest, CopyItemsPutTheSelectedRowsFieldOnTheClipboard)
{
    const struct {
        const char* name;
        void (TConnectionListCommands::*copy)();
        QString expected;
    } cases[] = {
        { "IP", &TConnectionListCommands::CopyIPClick, u"10.0.0.2"_s },
        { "Hostname", &TConnectionListCommands::CopyHostnameClick, u"two.example"_s },
        { "Local port", &TConnectionListCommands::Localport3Click, u"40002"_s },
        { "Remote port", &TConnectionListCommands::Remoteport3Click, u"80"_s },
        { "Local Addr", &TConnectionListCommands::LocalAddr3Click, u"127.0.0.1"_s },
    };
    select(80);
    ASSERT_NE(pane.selectedConnection(), nullptr);
    for (const auto& c : cases) {
        // Text is put on the clipboard first, so a command that copied nothing fails the check
        // instead of passing on leftover text.
        QApplication::clipboard()->setText(u"before"_s);
        (commands.*c.copy)();
        EXPECT_EQ(QApplication::clipboard()->text(), c.expected) << c.name;
    }
    // All fields: one text that holds the row's addresses.
    commands.CopyAllClick();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"10.0.0.2"_s));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"40002"_s));

    // Without a selected row the clipboard keeps what it had.
    select(-1);
    for (const auto& c : cases) {
        QApplication::clipboard()->setText(u"kept"_s);
        (commands.*c.copy)();
        EXPECT_EQ(QApplication::clipboard()->text(), u"kept"_s) << c.name;
    }
}

TEST_F(ListCommandsTest, KillClosesTheSelectedRowThenRefreshesAndIsRefusedDuringARefresh)
{
    select(443);
    // While a refresh runs the kill is refused: tb7Click returns false, nothing is closed, no
    // refresh is asked for and the status says so.
    run.Refreshing = true;
    EXPECT_FALSE(commands.tb7Click());
    EXPECT_TRUE(source.closed.empty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(status, u"Busy checking connections; try again in a moment."_s);

    run.Refreshing = false;
    EXPECT_TRUE(commands.tb7Click());
    ASSERT_EQ(source.closed.size(), 1u);
    // The closed row's remote port is kept in network byte order, hence the conversion before
    // comparing with 443.
    EXPECT_EQ(qFromBigEndian(source.closed[0].remotePort), 443);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(pane.rowCount(), 1) << "the refresh after the kill shows the row gone";
    EXPECT_TRUE(status.startsWith(u"Successfully killed"_s)) << status.toStdString();
}

TEST_F(ListCommandsTest, NukeHoldsTheCountdownWhileItClosesEveryRow)
{
    boxes.answer = MsgBox::kIdCancel;
    // Cancelling the confirmation returns -1 before any timer call, so calls stays empty.
    EXPECT_EQ(commands.Nukeconnections1Click(), -1);
    EXPECT_TRUE(source.closed.empty());
    EXPECT_TRUE(calls.isEmpty());

    boxes.answer = MsgBox::kIdOk;
    // With OK, the return value is the number of rows closed, both scripted rows here.
    EXPECT_EQ(commands.Nukeconnections1Click(), 2);
    EXPECT_EQ(source.closed.size(), 2u);
    EXPECT_EQ(calls.first(), u"stopTimers"_s);
    EXPECT_TRUE(calls.contains(u"setAutoRefresh 0"_s));
    EXPECT_TRUE(calls.contains(u"tableWantsAutoRefresh 1"_s));
    EXPECT_EQ(calls.last(), u"startTimers"_s);
    EXPECT_GE(statusRepaints, 2) << "the status line is painted after each close";
    EXPECT_EQ(pane.rowCount(), 0);
}

TEST_F(ListCommandsTest, LookupsAskForTheSelectedRow)
{
    QSignalSpy tools(&commands, &TConnectionListCommands::lookupToolsRequested);
    QSignalSpy lookups(&commands, &TConnectionListCommands::lookupCommandRequested);
    QSignalSpy banish(&commands, &TConnectionListCommands::banishRequested);

    select(80);
    commands.tb11Click();
    commands.LookupCommandClick(LookupCommand::Ripe);
    commands.BanishHostname1Click();
    select(-1);
    commands.tb11Click();
    commands.LookupCommandClick(LookupCommand::Arin); // nothing without a row
    commands.BanishHostname1Click();

    // The tools and banish requests are emitted even without a selected row, with an empty string
    // where the address would be, while the lookup command emits nothing without one.
    ASSERT_EQ(tools.size(), 2);
    EXPECT_EQ(tools[0][0].toString(), u"10.0.0.2"_s);
    EXPECT_EQ(tools[0][1].toString(), u"two.example"_s);
    EXPECT_EQ(tools[1][0].toString(), QString());
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0][0].value<LookupCommand>(), LookupCommand::Ripe);
    // Arguments 2 and 3 carry the row's address and resolved name.
    EXPECT_EQ(lookups[0][2].toString(), u"10.0.0.2"_s);
    EXPECT_EQ(lookups[0][3].toString(), u"two.example"_s);
    ASSERT_EQ(banish.size(), 2);
    EXPECT_FALSE(banish[0][0].toString().isEmpty());
    EXPECT_EQ(banish[1][0].toString(), QString());
}

TEST_F(ListCommandsTest, SaveWritesTheRowsThePaneShows)
{
    QTemporaryDir dir;
    const QString typed = dir.filePath(u"rows"_s);
    // The path is passed without an extension; the delimited format saves to that path with .csv
    // appended.
    ASSERT_TRUE(commands.SaveConnectionTable(typed, TConnectionListCommands::SaveFormat::Delimited));
    QFile saved(typed + u".csv"_s);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains(u"10.0.0.1"_s)) << text.toStdString();
    // Either the resolved name or the address is accepted for the second row.
    EXPECT_TRUE(text.contains(u"two.example"_s) || text.contains(u"10.0.0.2"_s)) << text.toStdString();

    // The page of the table holds the same rows.
    const QString page = QString::fromUtf8(commands.ConnectionTablePage(u"Rows"_s));
    EXPECT_TRUE(page.contains(u"10.0.0.1"_s));
}

} // namespace
