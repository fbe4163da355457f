// The main window's connection list: rows from the connection list, header sorting by each
// column's own field, the sort glyph, and selection and scroll kept across refreshes.
#include <algorithm>
#include <array>

#include <QScrollBar>
#include <QSignalSpy>
#include <QtEndian>

#include "controls/listview/AdvListModel.h"
#include "core/Columns.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "app/Program.h"
#include "core/ProgramState.h"
#include "core/NameSource.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/TempHome.h"
#include "tests/controls/listview/ListViewFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/main/main.h"

using MainWindowParts::listView;

namespace {

// Builds a Program over a fake table source of 300 TCP rows, shows its main window and refreshes
// once, so the list starts filled.
class MainList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remote ports are 1000 + (i × 37) % 900; for example i = 25 gives 1000 + 925 % 900 =
        // 1025. Since 37 and 900 share no factor and i stays below 900, all 300 ports are
        // different, so each sort has exactly one correct order.
        for (int i = 0; i < 300; ++i)
            addRow(i, static_cast<quint16>(1000 + (i * 37) % 900));
        program = std::make_unique<Program>();
        // With logging and autorefresh off, the list changes only on the explicit tb1Click
        // refreshes that the tests make.
        TestSettings().lDoLog = false; // the program's own settings
        TestSettings().autorefresh = false;
        program->table().setSource(&source);
        window = &program->mainWindow();
        window->resize(770, 510);
        window->show();
        window->listPane().applyColumns();
        window->tb1Click();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The clock is reset before the program goes away, so a test that froze time does not pass
        // a fixed clock on to the next test.
        Clock::resetClock();
        program.reset();
    }
    void addRow(int i, quint16 remotePort)
    {
        NetTables::TcpRow row;
        row.state = 5;
        row.localAddr = qToBigEndian<quint32>(0x7F000001);
        row.remoteAddr = qToBigEndian<quint32>(0x0A000000 + static_cast<quint32>(i / 200 + 1));
        row.localPort = qToBigEndian<quint16>(static_cast<quint16>(40000 + i));
        row.remotePort = qToBigEndian(remotePort);
        source.tcp.rows.push_back(row);
    }
    TAdvListView* lv() const { return listView(window); }
    // Row numbers index the connection list in its current sorted order, which is the order the
    // view shows.
    int remotePortOf(int row) const { return ConnectionList()[row]->RemotePort; }
    // Clicks the middle of the section at that visual place, 4 pixels down. The wait outlasts the
    // double-click interval, so two calls in a row count as two single clicks and each one toggles
    // the sort.
    void clickHeader(int visual)
    {
        TAdvHeaderView* h = lv()->advHeader();
        const int logical = h->logicalIndex(visual);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, 4));
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }

    TempHome home;
    NetTables::FakeNetTableSource source;
    std::unique_ptr<Program> program;
    TfrmMain* window = nullptr;
};

} // namespace

TEST_F(MainList, RowsComeFromTheConnectionList)
{
    ASSERT_EQ(ConnectionList().Count(), 300);
    EXPECT_EQ(lv()->ItemCount(), 300);
    // Checks the first, middle and last rows: the caption is column 0, and list column c shows
    // sub-item c - 1.
    for (int row : { 0, 150, 299 }) {
        ConnectionRowTexts texts;
        AddressesOnly noNames; // port names are off by default: the list asks none
        ASSERT_TRUE(
            GetConnectionRowTexts(ConnectionList(), row, noNames, program->settings().values(), texts));
        EXPECT_EQ(lv()->GetCellText(0, row), texts.caption);
        for (int c = 1; c < kColumnCount; ++c)
            EXPECT_EQ(lv()->GetCellText(c, row), texts.subItems.value(c - 1)) << row << ' ' << c;
    }
    // Column 0 numbers the rows from one.
    EXPECT_EQ(lv()->GetCellText(0, 0), QStringLiteral("1"));
    // Hidden by default: Time, Protocol, Local Addr.
    for (const char16_t* caption : { u"Time", u"Protocol", u"Local Addr" })
        EXPECT_EQ(lv()->ColumnWidth(lv()->ColumnIndexOfCaption(QString::fromUtf16(caption))), 0);
    EXPECT_GT(lv()->ColumnWidth(lv()->ColumnIndexOfCaption(QStringLiteral("Recognized"))), 0);
}

TEST_F(MainList, HeaderClicksSortAndTheGlyphFollowsTheOrder)
{
    const int remotePort = lv()->ColumnIndexOfCaption(QStringLiteral("Remote Port"));
    clickHeader(lv()->ColumnPosition(remotePort));
    // lastCol holds the field number of the sorted column, here 3, and its sign gives the
    // direction: +3 means ascending and -3 descending.
    EXPECT_EQ(Settings().lastCol, 3);
    for (int i = 1; i < ConnectionList().Count(); ++i)
        ASSERT_LE(remotePortOf(i - 1), remotePortOf(i));
    EXPECT_EQ(lv()->SortColumn(), remotePort);
    EXPECT_EQ(lv()->SortDirection(), TSortDirection::sdAscending);

    clickHeader(lv()->ColumnPosition(remotePort));
    EXPECT_EQ(Settings().lastCol, -3);
    for (int i = 1; i < ConnectionList().Count(); ++i)
        ASSERT_GE(remotePortOf(i - 1), remotePortOf(i));
    EXPECT_EQ(lv()->SortDirection(), TSortDirection::sdDescending);
    EXPECT_EQ(lv()->GetCellText(3, 0), QString::number(remotePortOf(0)));

    // "#" never sorts and never takes the glyph.
    clickHeader(lv()->ColumnPosition(0));
    // A click on "#" leaves lastCol, the sort column and the glyph exactly as they were.
    EXPECT_EQ(Settings().lastCol, -3);
    EXPECT_EQ(lv()->SortColumn(), remotePort);
    EXPECT_EQ(lv()->SortDirection(), TSortDirection::sdDescending);
}

TEST_F(MainList, MovedColumnSortsByItsOwnField)
{
    const int localPort = lv()->ColumnIndexOfCaption(QStringLiteral("Local Port"));
    // Local Port is moved to visual place 0. A click there must sort by its own field, 2, and not
    // by the field of the column that was there at first.
    lv()->SetColumnPosition(localPort, 0);
    clickHeader(0);
    EXPECT_EQ(Settings().lastCol, 2);
    for (int i = 1; i < ConnectionList().Count(); ++i)
        ASSERT_LE(ConnectionList()[i - 1]->LocalPort, ConnectionList()[i]->LocalPort);
}

TEST_F(MainList, SelectionFollowsItsConnectionAcrossRefresh)
{
    // Sorting by remote port first makes the 20 rows added below, each with port 1, sort ahead of
    // row 10.
    TestSettings().lastCol = 3;
    window->tb1Click();
    lv()->SelectItem(10);
    // The key, not the row index, identifies the connection across refreshes.
    const TConnKey key = ConnectionList()[10]->Key;
    // New rows sort in front of it.
    for (int i = 0; i < 20; ++i)
        addRow(300 + i, 1);
    window->tb1Click();
    const int row = lv()->ItemIndex();
    ASSERT_GE(row, 0);
    EXPECT_TRUE(ConnectionList()[row]->Key == key);
    EXPECT_EQ(row, ConnectionList().FindConnectionByKey(key));

    // The selected connection goes away: nothing is selected.
    auto& rows = source.tcp.rows;
    // Local ports are unique, so matching on both ports removes exactly the selected connection
    // from the fake table.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                   [&](const NetTables::TcpRow& r) {
                       return r.remotePort == key.remotePort && r.localPort == key.localPort;
                   }),
        rows.end());
    window->tb1Click();
    EXPECT_EQ(lv()->ItemIndex(), -1);
}

TEST_F(MainList, ScrollPositionKeptAcrossRefresh)
{
    // Making item GetCountPerPage() + 99 visible scrolls just far enough that row 100 becomes the
    // top item; with 20 rows per page, item 119 is the last one shown.
    lv()->MakeVisible(lv()->GetCountPerPage() + 100 - 1);
    ASSERT_EQ(lv()->TopItem(), 100);
    addRow(400, 5);
    window->tb1Click();
    // A row added below leaves the top item where the user put it; the count grows to 301.
    EXPECT_EQ(lv()->TopItem(), 100);
    EXPECT_EQ(lv()->ItemCount(), 301);
}

TEST_F(MainList, StoredGlyphAppliedAtStart)
{
    // -4 is field 4 sorted descending, which the list shows as the Status column with a descending
    // glyph. A lastCol of 0 leaves no sort column, which reads back as -2.
    TestSettings().lastCol = -4;
    window->listPane().applyColumns();
    EXPECT_EQ(lv()->SortColumn(), lv()->ColumnIndexOfCaption(QStringLiteral("Status")));
    EXPECT_EQ(lv()->SortDirection(), TSortDirection::sdDescending);
    TestSettings().lastCol = 0;
    window->listPane().applyColumns();
    EXPECT_EQ(lv()->SortColumn(), -2);
}

TEST_F(MainList, SettingsApplyToTheList)
{
    TestSettings().gridlines = false;
    TestSettings().hotTracking = true;
    TestSettings().flatHead = true;
    // The stored font text carries the family, a point size of 14, "b" for bold and the colour
    // name clRed; the checks below read back each of these.
    TestSettings().lvFontStr = QStringLiteral(",DejaVu Sans,14,b,clRed,1,");
    window->listPane().applyListSettings();
    EXPECT_FALSE(lv()->GridLines());
    EXPECT_TRUE(lv()->HotTrack());
    EXPECT_TRUE(lv()->HeaderFlatStyle());
    // The flat look still sorts on a header click.
    EXPECT_TRUE(lv()->advHeader()->sectionsClickable());
    clickHeader(lv()->ColumnPosition(lv()->ColumnIndexOfCaption(QStringLiteral("Remote Port"))));
    EXPECT_EQ(Settings().lastCol, 3);
    for (int i = 1; i < ConnectionList().Count(); ++i)
        ASSERT_LE(remotePortOf(i - 1), remotePortOf(i));
    EXPECT_EQ(lv()->font().pointSize(), 14);
    EXPECT_TRUE(lv()->font().bold());
    EXPECT_EQ(lv()->FontColor(), QColor(255, 0, 0));
    // A damaged font text leaves the font as it was.
    TestSettings().lvFontStr = QStringLiteral(",DejaVu Sans,huge,,clRed,1,");
    window->listPane().applyListSettings();
    EXPECT_EQ(lv()->font().pointSize(), 14);
}

TEST_F(MainList, HostAndProcessNamesAreNeverMarkup)
{
    // Any local user can name a program like this; the list shows it as it stands.
    EXPECT_FALSE(lv()->CellMarkup());
    // With CellMarkup off, text that looks like an HTML link, a brace-pipe code or RTF is still
    // classified Plain and is shown as the literal characters.
    EXPECT_EQ(lv()->CellKind(QStringLiteral("x<a \"file:///etc/passwd\">y</a>")), TCellKind::Plain);
    EXPECT_EQ(lv()->CellKind(QStringLiteral("{|50")), TCellKind::Plain);
    EXPECT_EQ(lv()->CellKind(QStringLiteral("{\\rtf1 x}")), TCellKind::Plain);
}

TEST_F(MainList, UserScrollIsKeptWhenTheSelectionComesBack)
{
    TestSettings().lastCol = 3;
    window->tb1Click();
    lv()->SelectItem(10);
    const TConnKey key = ConnectionList()[10]->Key;
    // The user scrolls away from the selected row.
    lv()->MakeVisible(lv()->GetCountPerPage() + 100 - 1);
    ASSERT_EQ(lv()->TopItem(), 100);
    // The horizontal offset is kept as well, to check that a refresh restores it.
    const int left = lv()->horizontalScrollBar()->value();

    window->tb1Click(); // the same rows
    EXPECT_EQ(lv()->TopItem(), 100);
    EXPECT_EQ(lv()->horizontalScrollBar()->value(), left);
    ASSERT_GE(lv()->ItemIndex(), 0);
    EXPECT_TRUE(ConnectionList()[lv()->ItemIndex()]->Key == key);

    for (int i = 0; i < 20; ++i) // new rows sort in front of the selected one
        addRow(300 + i, 1);
    // The 20 new rows sort ahead of the selected one and move it from row 10 to row 30. The top
    // item stays at 100, so selection and focus follow the connection without scrolling back to
    // it.
    window->tb1Click();
    EXPECT_EQ(lv()->TopItem(), 100);
    const int row = lv()->ItemIndex();
    ASSERT_EQ(row, 30);
    EXPECT_TRUE(ConnectionList()[row]->Key == key);
    EXPECT_EQ(lv()->ItemFocused(), row);
}

TEST_F(MainList, HeaderSortKeepsTheSelectedConnection)
{
    TestSettings().lastCol = 3;
    window->tb1Click();
    lv()->SelectItem(5);
    const TConnKey key = ConnectionList()[5]->Key;
    // The top item must survive both re-sorts; selecting row 5 keeps it on the first page.
    const int top = lv()->TopItem();
    const int localPort = lv()->ColumnIndexOfCaption(QStringLiteral("Local Port"));
    for (int click = 0; click < 2; ++click) { // ascending, then descending
        clickHeader(lv()->ColumnPosition(localPort));
        const int row = lv()->ItemIndex();
        ASSERT_GE(row, 0) << click;
        EXPECT_TRUE(ConnectionList()[row]->Key == key) << click;
        EXPECT_EQ(lv()->ItemFocused(), row) << click;
        EXPECT_EQ(lv()->SelCount(), 1) << click;
        EXPECT_EQ(lv()->TopItem(), top) << click;
    }
    // Two clicks on Local Port give field 2 ascending and then -2 descending.
    EXPECT_EQ(Settings().lastCol, -2);
}

TEST_F(MainList, StoredColumnOrdersComeBackExactly)
{
    // Display positions by column number, as the store keeps them.
    using Positions = std::array<int, kColumnCount>;
    // Each array lists display positions by column number: a shuffle, a swap near the front, a
    // full reverse, an interleave, and the identity.
    const std::array<Positions, 5> stored { {
        { 1, 4, 0, 3, 2, 10, 5, 9, 6, 8, 7 },
        { 2, 3, 1, 0, 4, 5, 6, 7, 8, 9, 10 },
        { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 },
        { 5, 0, 6, 1, 7, 2, 8, 3, 9, 4, 10 },
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 },
    } };
    auto indexOf = [this](int number) {
        return lv()->ColumnIndexOfCaption(QString::fromUtf16(ColumnInfoOf(number).caption));
    };
    // Whatever order the list shows before (the user may have dragged columns since).
    for (const Positions& before : stored) {
        for (const Positions& positions : stored) {
            // order[p] names the column shown at display place p. Building it from before sets up
            // each of the 25 starting layouts before the stored positions are applied.
            QList<int> order(kColumnCount);
            for (int n = 0; n < kColumnCount; ++n)
                order[before[size_t(n)]] = indexOf(n);
            ASSERT_TRUE(lv()->SetColumnOrder(order));
            TestColumnSettings().position = positions;
            window->listPane().applyColumns();
            for (int n = 0; n < kColumnCount; ++n)
                EXPECT_EQ(lv()->ColumnPosition(indexOf(n)), positions[size_t(n)]) << n;
        }
    }
    // What is saved at exit comes back at the next start.
    for (const Positions& positions : stored) {
        TestColumnSettings().position = positions;
        window->listPane().applyColumns();
        window->listPane().saveColumns();
        // Settings are reset to their defaults and then reloaded from the store, so a match shows
        // that saveColumns wrote the positions there.
        TestColumnSettings() = DefaultColumnValues(true);
        LoadColumns(TestColumnSettings(), true, SettingsReg());
        EXPECT_EQ(ColumnSettings().position, positions);
        window->listPane().applyColumns();
        for (int n = 0; n < kColumnCount; ++n)
            EXPECT_EQ(lv()->ColumnPosition(indexOf(n)), positions[size_t(n)]) << n;
    }
    // A damaged store (two columns at one place, one beyond the end) still gives every column a place.
    TestColumnSettings().position = { 0, 0, 2, 3, 40, 5, 6, 7, 8, 9, -3 };
    // Once sorted, the order must read 0 to 10: every display place is used exactly once.
    window->listPane().applyColumns();
    QList<int> order = lv()->GetColumnOrder();
    std::sort(order.begin(), order.end());
    for (int v = 0; v < kColumnCount; ++v)
        EXPECT_EQ(order[v], v);
}

// With the clock standing still, a refresh over the same tables changes no shown row: the list
// signals nothing to repaint. One connection changing its state signals its row alone.
TEST_F(MainList, ASteadyRefreshSignalsOnlyTheRowsThatChanged)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The clock lambda returns a now that never changes, and Clear makes every connection first
    // seen at that instant, so ages cannot change between the next two refreshes.
    Clock::setClockForTesting({ [&] { return now; }, {} });
    ConnectionList().Clear();
    window->tb1Click();
    QApplication::processEvents();
    QSignalSpy spy(lv()->listModel(), &QAbstractItemModel::dataChanged);
    window->tb1Click();
    EXPECT_EQ(spy.count(), 0) << "a steady refresh";
    QApplication::processEvents();

    // The connection shown in the second row (list order: "#" sorts nothing) goes to Close Wait.
    ASSERT_EQ(Settings().lastCol, 0);
    ASSERT_GE(lv()->GetCountPerPage(), 2);
    // The row just below the top is one that is certainly shown.
    const int row = lv()->TopItem() + 1;
    // The list holds the port in host order; converting it back to network order finds the
    // matching fake table row.
    const quint16 localPort = qToBigEndian(static_cast<quint16>(ConnectionList()[row]->LocalPort));
    auto changed = std::find_if(source.tcp.rows.begin(), source.tcp.rows.end(),
        [&](const NetTables::TcpRow& r) { return r.localPort == localPort; });
    ASSERT_NE(changed, source.tcp.rows.end());
    changed->state = NetTables::kTcpCloseWait;
    spy.clear();
    window->tb1Click();
    // Exactly one dataChanged is expected, whose top-left and bottom-right both name that row.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QModelIndex>().row(), row);
    EXPECT_EQ(spy.at(0).at(1).value<QModelIndex>().row(), row);
    const int status = lv()->ColumnIndexOfCaption(QStringLiteral("Status"));
    QString closeWait;
    GetStateText(NetTables::kTcpCloseWait, closeWait);
    EXPECT_EQ(lv()->GetCellText(status, row), closeWait);
}

TEST_F(MainList, ARefreshRepaintsEveryShownRowWithItsNewAge)
{
    QDateTime now = QDateTime::currentDateTime();
    // now is captured by reference, so moving now forward moves the program's clock.
    Clock::setClockForTesting({ [&] { return now; }, {} });
    ConnectionList().Clear();
    window->tb1Click(); // every row first seen now
    const int age = lv()->ColumnIndexOfCaption(QStringLiteral("Age"));
    // What each row was last painted with.
    QMap<int, QString> painted;
    // Wraps the list's fill callback to record the Age text each row was last painted with.
    const auto fill = lv()->OnData;
    lv()->OnData = [&](TListItem& item) {
        fill(item);
        painted[item.Index] = item.cellText(age);
    };
    struct Case {
        const char* name;
        int top;
        bool hiddenDuringRefresh;
    };
    // The third case hides the window during the refresh, so no rows are painted then; once it is
    // shown again, rows must paint with the new age rather than a stale one.
    const Case cases[]
        = { { "top", 0, false }, { "scrolled", 100, false }, { "shown after a hidden refresh", 40, true } };
    int seconds = 0;
    for (const Case& c : cases) {
        lv()->verticalScrollBar()->setValue(c.top); // the user scrolls
        QApplication::processEvents();
        // Ages add up across the cases to 7, 14 and 21 seconds.
        seconds += 7;
        now = now.addSecs(7);
        if (c.hiddenDuringRefresh)
            window->hide();
        painted.clear();
        window->tb1Click();
        if (c.hiddenDuringRefresh)
            window->show();

        QApplication::processEvents();
        const int top = lv()->TopItem();
        EXPECT_EQ(top, c.top) << c.name;
        for (int row = top; row < top + lv()->GetCountPerPage(); ++row)
            EXPECT_EQ(painted.value(row), QString::number(seconds) + QStringLiteral(" sec"))
                << c.name << ' ' << row;
    }
    // Later, one row is painted alone (the pointer moved over it): it shows its age of now.
    now = now.addSecs(5);
    painted.clear();
    const int last = lv()->lastPaint().lastRow;
    ASSERT_GE(last, 0);
    // The age cell of the last painted row is shrunk by a pixel at the top and bottom so that only
    // that row is repainted. It must read seconds + 5, that is 26 sec.
    lv()->viewport()->repaint(lv()->GetCellRect(last, age).adjusted(0, 1, 0, -1));
    EXPECT_EQ(painted.value(last), QString::number(seconds + 5) + QStringLiteral(" sec"));
}
