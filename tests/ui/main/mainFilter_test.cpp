// The main window's filter bar in the program's own wiring, on a scripted table source: typing
// into the filter row hides rows from the list while the connections stay in the table, raise no
// new event and still meet the rules; showing and hiding the row is stored at once; the first use
// explains the row until the user ticks the box.
#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListV.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Problems.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "platform/Paths.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/TcpRows.h"
#include "tests/support/TempHome.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/ConnectionListCommands.h"
#include "ui/main/main.h"
#include "ui/unDontShowAgain.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;

namespace {

class MainFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSettings();
        Clock::setClockForTesting({ [this] { return now; }, [this] { return tick; } });
        program = std::make_unique<Program>();
        TestSettings().autorefresh = false; // no countdown ticks while a test waits on the event loop
        StartingUp() = false; // the start-up routine has ended
        window = &program->mainWindow();
        rowCommands = &program->listCommands();
        program->table().setSource(&source);
        program->ApplySettings();
        window->resize(900, 400);
        window->show();
    }
    void TearDown() override
    {
        program.reset();
        Clock::resetClock();
        Problems::setSink({});
    }

    // An established row from 10.0.0.<host> to a remote port, owned by process <host>.
    static NetTables::TcpRow row(int host, int remotePort) { return TestTcpRow(host, remotePort); }
    static void explained(const QString& value)
    {
        SettingsReg().writeString(u"DontShowAgain"_s, u"filterbar"_s, value);
    }
    // The list column of a caption.
    int column(const QString& caption) const { return listView(window)->ColumnIndexOfCaption(caption); }
    // Types text into the column's filter edit and leaves it with Return, as the user does.
    void type(const QString& caption, const QString& text)
    {
        QLineEdit* edit = listView(window)->advHeader()->filterEdit(column(caption));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The remote addresses of the rows the list shows, in row order.
    QStringList shownHosts() const
    {
        QStringList hosts;
        for (int r = 0; r < listView(window)->ItemCount(); ++r)
            hosts << listView(window)->GetCellText(column(u"Remote Addr"_s), r);
        return hosts;
    }
    // The stored value as a fresh read of the settings file sees it.
    static QString stored(const QString& section, const QString& name)
    {
        Registry::resetForTesting();
        return SettingsReg().readString(section, name, u"<absent>"_s);
    }
    static int countOf(const QString& text, const QString& what) { return int(text.count(what)); }
    // "New   : " lines in the day's log files.
    static int newLogLines()
    {
        int n = 0;
        const QDir logs(Paths::ExeDir() + u"Logs"_s);
        for (const QString& name : logs.entryList(QDir::Files)) {
            QFile f(logs.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                n += countOf(QString::fromUtf8(f.readAll()), u"New   : "_s);
        }
        return n;
    }

    TempHome home;
    NetTables::FakeNetTableSource source;
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
    qint64 tick = 1000;
    std::unique_ptr<Program> program;
    TfrmMain* window = nullptr;
    TConnectionListCommands* rowCommands = nullptr;
};

TEST_F(MainFilterTest, TypedFiltersHideRowsAndEveryRefreshKeepsThem)
{
    explained(u"1"_s);
    TestSettings().autoresolve = false;
    source.tcp.rows = { row(1, 443), row(2, 80), row(3, 8080), row(4, 22) };
    window->tb1Click();
    ASSERT_EQ(listView(window)->ItemCount(), 4);
    window->listPane().ShowFilterBar(true);

    type(u"Remote Port"_s, u"80-443"_s);
    EXPECT_EQ(window->statusArea().panelText(0), u"       Filtering Remote Port column for: 80-443"_s);
    EXPECT_EQ(listView(window)->ItemCount(), 2);
    EXPECT_EQ(ConnectionList().Count(), 4);
    EXPECT_EQ(listView(window)->GetCellText(0, 1), u"2"_s); // "#" counts the rows shown

    type(u"Remote Addr"_s, u"%10.0.0.1"_s);
    EXPECT_EQ(shownHosts(), QStringList { u"10.0.0.2"_s });

    // A refresh finds the hidden rows again and hides them again; a new matching row shows.
    source.tcp.rows.push_back(row(5, 100));
    window->tb1Click();
    EXPECT_EQ(ConnectionList().Count(), 5);
    EXPECT_EQ(shownHosts(), (QStringList { u"10.0.0.2"_s, u"10.0.0.5"_s }));

    // An emptied text lets its column's rows back, and refreshes.
    const int refreshes = window->refreshCount();
    type(u"Remote Port"_s, QString());
    EXPECT_EQ(window->refreshCount(), refreshes + 1);
    EXPECT_EQ(listView(window)->ItemCount(), 4);

    // The filter button applies the column's text too.
    listView(window)->SetColumnFilter(column(u"Protocol"_s), 0, u"udp"_s, 0);
    listView(window)->advHeader()->filterButton(column(u"Protocol"_s))->click();
    EXPECT_EQ(listView(window)->ItemCount(), 0);
    EXPECT_EQ(ConnectionList().Count(), 5);
}

// A filter must not delete entries: deleted ones came back as new at every refresh, with a new
// event and log line each time, and escaped the rules that run after the filter.
TEST_F(MainFilterTest, FilteredConnectionStaysInTheTableWithoutNewEventsAndMeetsItsRules)
{
    explained(u"1"_s);
    TestSettings().lDoLog = true;
    TestSettings().lLogNewConns = true;
    source.tcp.rows = { row(1, 443), row(2, 80) };
    window->tb1Click();
    ASSERT_EQ(ConnectionList().Count(), 2);
    const int newEvents = countOf(RecentMessages().text(), u"New Connection"_s);
    const int newLines = newLogLines();
    ASSERT_EQ(newEvents, 2);
    ASSERT_EQ(newLines, 2);
    const TConnKey hiddenKey = ConnectionList()[window->listPane().entryOfRow(0)]->Key;
    const QString hiddenIp = ConnectionList()[window->listPane().entryOfRow(0)]->RemoteIP;

    window->listPane().ShowFilterBar(true);
    type(u"Remote Addr"_s, u"%"_s + hiddenIp);
    ASSERT_EQ(listView(window)->ItemCount(), 1);

    tick += 60000;
    now = now.addSecs(60);
    window->tb1Click();
    window->tb1Click();
    EXPECT_EQ(countOf(RecentMessages().text(), u"New Connection"_s), newEvents);
    EXPECT_EQ(newLogLines(), newLines);
    ASSERT_EQ(ConnectionList().Count(), 2);
    const TConnection* hidden = ConnectionList().FindByKey(hiddenKey);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->InList);
    EXPECT_EQ(hidden->FirstSeenTick, 1000); // its age runs on

    // A rule that closes the hidden connection meets it and closes it.
    auto rule = std::make_unique<TRule>();
    rule->ipTrig = hiddenIp;
    rule->killConn = true;
    rule->enabled = true;
    RuleList().Add(std::move(rule));
    window->tb1Click();
    ASSERT_EQ(source.closed.size(), 1u);
    EXPECT_EQ(source.closed[0].remoteAddr, hiddenKey.remoteAddr);
    EXPECT_EQ(ConnectionList().FindByKey(hiddenKey)->RuleIcon, 0);
    EXPECT_EQ(listView(window)->ItemCount(), 1);
}

TEST_F(MainFilterTest, SelectionFollowsItsConnectionAndHiddenRowsCannotBeActedOn)
{
    explained(u"1"_s);
    TestSettings().autoresolve = false;
    TestSettings().lastCol = 3; // remote port, ascending
    source.tcp.rows = { row(1, 443), row(2, 80), row(3, 8080) };
    window->tb1Click();
    window->listPane().ShowFilterBar(true);
    listView(window)->SetItemIndex(1); // 10.0.0.1:443
    ASSERT_EQ(window->listPane().selectedConnection()->RemotePort, 443);

    type(u"Remote Port"_s, u"%80"_s); // hides 80 and 8080
    EXPECT_EQ(listView(window)->ItemCount(), 1);
    EXPECT_EQ(listView(window)->ItemIndex(), 0);
    ASSERT_NE(window->listPane().selectedConnection(), nullptr);
    EXPECT_EQ(window->listPane().selectedConnection()->RemotePort, 443);

    // Hiding the selected row leaves nothing selected: Kill and Copy act on nothing hidden.
    type(u"Remote Port"_s, u"8080"_s);
    EXPECT_EQ(shownHosts(), QStringList { u"10.0.0.3"_s });
    EXPECT_EQ(window->listPane().selectedConnection(), nullptr);
    EXPECT_FALSE(rowCommands->tb7Click());
    EXPECT_TRUE(source.closed.empty());

    // A header click sorts the whole list and the rows shown follow the new order.
    type(u"Remote Port"_s, u"%22"_s);
    window->listPane().lvColumnClick(column(u"Remote Port"_s)); // descending now
    EXPECT_EQ(shownHosts(), (QStringList { u"10.0.0.3"_s, u"10.0.0.1"_s, u"10.0.0.2"_s }));
}

// Regression: with the filter bar on, View Alert and Info took the shown row's number as the
// connection's index and showed another connection's alert, or nothing.
TEST_F(MainFilterTest, AlertCommandsFollowThePickedRowWhileFiltered)
{
    explained(u"1"_s);
    TestSettings().autoresolve = false;
    TestSettings().lastCol = 3; // remote port, ascending: 10.0.0.2:80, 10.0.0.1:443, 10.0.0.3:8080
    source.tcp.rows = { row(1, 443), row(2, 80), row(3, 8080) };
    window->tb1Click();
    window->listPane().ShowFilterBar(true);
    type(u"Remote Port"_s, u"8080"_s);
    ASSERT_EQ(shownHosts(), QStringList { u"10.0.0.3"_s });
    // The first entry met a rule, the one shown was closed by one.
    ConnectionList()[0]->RuleIcon = 10;
    ConnectionList()[2]->RuleIcon = 0;
    listView(window)->SetItemIndex(0);
    ASSERT_EQ(window->listPane().selectedConnection(), ConnectionList()[2]);

    const struct {
        const char* command;
        std::function<void()> run;
    } commands[] = { { "View Alert", [&] { rowCommands->ViewAlert1Click(); } },
        { "Info", [&] { rowCommands->tb2Click(); } } };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.command);
        AlertList().Clear();
        command.run();
        ASSERT_EQ(AlertList().Count(), 1);
        EXPECT_EQ(AlertList().Items(0).Header, u"Killed Connection"_s);
        EXPECT_TRUE(AlertList().Items(0).Body.contains(u"[10.0.0.3]"_s))
            << AlertList().Items(0).Body.toStdString();
    }
}

TEST_F(MainFilterTest, ShowingAndHidingIsStoredAtOnceAndHidingClearsTheTexts)
{
    explained(u"1"_s);
    TestSettings().autoresolve = false;
    source.tcp.rows = { row(1, 443), row(2, 80) };
    window->tb1Click();
    QList<bool> toggled;
    QObject::connect(
        &window->listPane(), &TConnectionListPane::filterBarToggled, [&](bool shown) { toggled << shown; });

    window->listPane().ShowFilterBar(true);
    EXPECT_TRUE(window->listPane().filterBarShown());
    EXPECT_TRUE(listView(window)->FilterBar());
    EXPECT_TRUE(Settings().showFilterBar);
    EXPECT_TRUE(QTest::qWaitFor([] { return stored(u"Settings"_s, u"showFilterBar"_s) == u"1"_s; }, 5000));

    type(u"Remote Port"_s, u"443"_s);
    type(u"Process"_s, u"x"_s);
    EXPECT_EQ(listView(window)->ItemCount(), 0);

    window->listPane().ShowFilterBar(false);
    EXPECT_FALSE(listView(window)->FilterBar());
    EXPECT_TRUE(QTest::qWaitFor([] { return stored(u"Settings"_s, u"showFilterBar"_s) == u"0"_s; }, 5000));
    for (int c = 0; c < listView(window)->ColumnCount(); ++c) {
        QString text = u"?"_s;
        listView(window)->GetColumnFilter(c, false, text);
        EXPECT_TRUE(text.isEmpty()) << c;
    }
    EXPECT_EQ(listView(window)->ItemCount(), 2); // every row back at once
    EXPECT_EQ(toggled, (QList<bool> { true, false }));

    // A filter-change event while the row is hidden filters nothing.
    listView(window)->SetColumnFilter(column(u"Remote Port"_s), 0, u"443"_s, 0);
    window->listPane().lvFilterChange(column(u"Remote Port"_s));
    EXPECT_EQ(listView(window)->ItemCount(), 2);

    // The stored setting brings the row back at the next start.
    TestSettings().showFilterBar = true;
    program->ApplySettings();
    EXPECT_TRUE(listView(window)->FilterBar());
}

TEST_F(MainFilterTest, FirstUseExplainsTheRowUntilTheBoxIsTicked)
{
    struct Seen {
        int boxes = 0;
        QString header;
        QString text;
    } seen;
    // Answers the next box (if one shows) with tick, else notes that none showed.
    const auto answer = [&](bool tick) {
        QTimer::singleShot(0, [&seen, tick] {
            auto* form = qobject_cast<TfrmDontShowAgain*>(QApplication::activeModalWidget());
            if (!form)
                return;
            ++seen.boxes;
            seen.header = form->header->text();
            seen.text = form->msg->text();
            form->chkDontShowAgain->setChecked(tick);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
    };

    answer(false);
    window->listPane().ShowFilterBar(true);
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.header, u"How to use FilterBar"_s);
    EXPECT_TRUE(seen.text.startsWith(
        u"The FilterBar will filter the Connection Table based on certain criteria.Type "_s));
    EXPECT_TRUE(seen.text.endsWith(
        u"prefix it with a percent sign: %\r\n\r\nLastly, to specify a range of ports just type the range: e.g  1000-2000"_s));
    EXPECT_EQ(stored(u"DontShowAgain"_s, u"filterbar"_s), u"<absent>"_s);

    // Unticked: shown again the next time; hiding never shows it.
    answer(true);
    window->listPane().ShowFilterBar(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.boxes, 1);
    answer(true);
    window->listPane().ShowFilterBar(true);
    EXPECT_EQ(seen.boxes, 2);
    EXPECT_EQ(stored(u"DontShowAgain"_s, u"filterbar"_s), u"1"_s);
    // The box saved the settings through the program's store with the rest of them.
    EXPECT_EQ(stored(u"Settings"_s, u"showFilterBar"_s), u"1"_s);

    // Ticked: never again.
    window->listPane().ShowFilterBar(false);
    answer(true);
    window->listPane().ShowFilterBar(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.boxes, 2);
    EXPECT_TRUE(listView(window)->FilterBar());
}

TEST_F(MainFilterTest, ClickingAColumnHeaderSortsTheListAndKeepsTheSelectedConnection)
{
    TestSettings().autoresolve = false;
    TestSettings().lastCol = 0;
    source.tcp.rows = { row(1, 443), row(2, 80), row(3, 8080) };
    window->tb1Click();
    const int port = column(u"Remote Port"_s);
    ASSERT_GE(port, 0);
    listView(window)->SetItemIndex(int(shownHosts().indexOf(u"10.0.0.1"_s)));
    QHeaderView* header = listView(window)->advHeader();
    const QPoint title(header->sectionViewportPosition(port) + header->sectionSize(port) / 2, 3);

    // A click on the title sorts by the column, ascending; a second click turns the order round.
    const struct {
        int lastCol;
        TSortDirection glyph;
        QStringList hosts;
    } clicks[] = {
        { 3, TSortDirection::sdAscending, { u"10.0.0.2"_s, u"10.0.0.1"_s, u"10.0.0.3"_s } },
        { -3, TSortDirection::sdDescending, { u"10.0.0.3"_s, u"10.0.0.1"_s, u"10.0.0.2"_s } },
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.lastCol);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        EXPECT_EQ(Settings().lastCol, click.lastCol);
        EXPECT_EQ(shownHosts(), click.hosts);
        EXPECT_EQ(listView(window)->SortColumn(), port);
        EXPECT_EQ(listView(window)->SortDirection(), click.glyph);
        ASSERT_NE(window->listPane().selectedConnection(), nullptr);
        EXPECT_EQ(window->listPane().selectedConnection()->RemotePort, 443);
    }
}

} // namespace
