// The statistics window offscreen over fixture trees: its pages, the adapter and byte counters, the
// timer's refresh of the active page and the ICMP page, and the cell flash stepped by hand.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QComboBox>
#include <QLocale>
#include <QTabWidget>
#include <QTest>

#include "controls/smallcontrols/Clrgrid.h"
#include "toolkit/simpletimer/SimpleTimer.h"
#include "framework/Clock.h"
#include "framework/DateTimeText.h"
#include "framework/widgets/DesignScale.h"
#include "stats/HTMLPages.h"
#include "stats/forms/unStats.h"
#include "tests/stats/StatsFixture.h"
#include "tests/support/LiveSockets.h"

using namespace Qt::StringLiterals;
using StatsPages::Page;

namespace {

// Pins a United States English locale so cells group digits with commas. TearDown puts back the
// real clock, which some tests replace, and the C locale, so later tests see neither change.
class StatsWindowTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        Clock::resetClock();
        QLocale::setDefault(QLocale::c());
    }

    // The window reads counters from a fixture tree through this source instead of the live
    // system.
    static std::shared_ptr<const NetStats::Source> source(const QString& root)
    {
        return std::make_shared<const StatsFixture::Source>(root);
    }

    // Column 2 is the Data column of a page's grid.
    static QString cell(TfrmStats& w, Page page, int row) { return w.grid(page)->Cells(2, row); }
};

TEST_F(StatsWindowTest, CreationFillsEveryPageForTheDefaultRouteAdapter)
{
    TfrmStats w(source(StatsFixture::tree(u"new"_s)));
    EXPECT_EQ(w.windowTitle(), u"Network Statistics");
    ASSERT_EQ(w.pages()->count(), 5);
    EXPECT_EQ(w.pages()->tabText(3), u"TCP/IP Stats");
    EXPECT_EQ(w.adapterBox()->count(), 4);
    EXPECT_EQ(w.adapter(), u"eth0"); // carries the default route; veth1a2b is the last Ethernet listed
    EXPECT_EQ(w.BytesReceived(), 6000000000ULL);
    EXPECT_EQ(w.BytesSent(), 4294967296ULL);
    EXPECT_EQ(w.bytesReceivedText(), u"Bytes Received: 6,000,000,000");
    EXPECT_EQ(w.bytesSentText(), u"Bytes Sent: 4,294,967,296");
    EXPECT_EQ(w.adapterNameText(), u"eth0 (uplink)");
    EXPECT_EQ(w.icmpStatusText(), u"In: 1234 / Out: 2345");

    // Rows per page in page order, the header row 0 included. Column 0 numbers the rows, so row 3
    // reads "3".
    const int rows[] = { 25, 24, 32, 16, 6 };
    for (int p = 0; p < StatsPages::kPageCount; ++p) {
        TColorStringGrid* g = w.grid(Page(p));
        ASSERT_EQ(g->rowCount(), rows[p]);
        ASSERT_EQ(g->colCount(), 3);
        EXPECT_EQ(g->Cells(0, 0), u"#");
        EXPECT_EQ(g->Cells(1, 0), u"Value");
        EXPECT_EQ(g->Cells(2, 0), u"Data");
        EXPECT_EQ(g->Cells(0, 3), u"3");
        // The design widths 24 and 190, grown with the font.
        const double scale = DesignScale::factor(g->font());
        // The expected widths come from the same DesignScale helpers, so the check holds at any
        // font size.
        EXPECT_EQ(g->columnWidth(0), DesignScale::scaled(24, scale));
        EXPECT_EQ(g->columnWidth(1), DesignScale::scaled(190, scale));
    }
    EXPECT_EQ(w.grid(StatsPages::kInterfacePage)->Cells(1, 20), u"Speed");
    // The speed is shown without grouping, while the IP counters are grouped.
    EXPECT_EQ(cell(w, StatsPages::kInterfacePage, 20), u"10000000000");
    EXPECT_EQ(cell(w, StatsPages::kIpPage, 3), u"5,000,000,123");
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 19), u"2,345");
    // A TCP value of -1 is shown as read.
    EXPECT_EQ(cell(w, StatsPages::kTcpPage, 4), u"-1");
    EXPECT_EQ(cell(w, StatsPages::kUdpPage, 5), u"3");
    EXPECT_TRUE(w.statsTimer().isRunning());
    EXPECT_EQ(w.updateInterval(), 5000);
}

// Regression: the window showed "Reassemby timeout" and "Succesfully fragmented datagrams". The pages
// written to files and served from the same counters keep their labels as they always were.
TEST_F(StatsWindowTest, TheWindowSpellsItsLabelsRightWhileThePagesKeepTheirs)
{
    TfrmStats w(source(StatsFixture::tree(u"new"_s)));
    // Only the labels are compared, so an empty snapshot is enough for the HTML page.
    const QStringList page = NetworkStatsToHTML(StatsPages::Snapshot(), u"eth0"_s);
    const struct {
        int row;
        const char16_t* shown;
        const char16_t* kept;
    } rows[] = {
        { 14, u"Reassembly timeout", u"Reassemby timeout" },
        { 16, u"Successfully reassembled datagrams", u"Successfully reassembled datagrams" },
        { 18, u"Successfully fragmented datagrams", u"Succesfully fragmented datagrams" },
    };
    for (const auto& r : rows) {
        EXPECT_EQ(w.grid(StatsPages::kIpPage)->Cells(1, r.row), QString::fromUtf16(r.shown));
        EXPECT_TRUE(page.contains(u"<td>"_s + QString::fromUtf16(r.kept) + u"</td>"_s))
            << QString::fromUtf16(r.kept).toStdString();
    }
}

TEST_F(StatsWindowTest, AnotherAdapterSwitchesTheByteCountersAtOnce)
{
    TfrmStats w(source(StatsFixture::tree(u"new"_s)));
    QString changedTo;
    quint64 sent = 0;
    quint64 received = 0;
    // Both signals are emitted while setCurrentText runs, so the captured values can be checked
    // right after it.
    QObject::connect(&w, &TfrmStats::adapterChanged, [&](const QString& name) { changedTo = name; });
    QObject::connect(&w, &TfrmStats::countersChanged, [&](quint64 s, quint64 r) {
        sent = s;
        received = r;
    });
    w.adapterBox()->setCurrentText(u"docker0"_s);
    EXPECT_EQ(changedTo, u"docker0");
    EXPECT_EQ(w.BytesSent(), 1800u);
    EXPECT_EQ(w.BytesReceived(), 2000u);
    EXPECT_EQ(sent, 1800u);
    EXPECT_EQ(received, 2000u);
    EXPECT_EQ(cell(w, StatsPages::kInterfacePage, 1), u"docker0");
    // Row 22 of the interface page shows "Disconnected" for docker0.
    EXPECT_EQ(cell(w, StatsPages::kInterfacePage, 22), u"Disconnected");
    EXPECT_TRUE(w.statsTimer().isRunning());
}

// The lights read the interface's line of /proc/net/dev: the counters of the network namespace the
// connection table is read in. /sys/class/net may show another namespace's (a private network made
// without mounting a sysfs of its own shows the machine's there).
TEST_F(StatsWindowTest, TheLightsReadTheCountersOfTheTablesNamespace)
{
    // Copy makes a writable tree, so the test can edit files the window reads.
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats w(source(tree.root()));
    EXPECT_TRUE(w.hasByteCounters());
    int emitted = 0;
    QObject::connect(&w, &TfrmStats::countersChanged, [&] { ++emitted; });
    // Only /proc/net/dev's receive figure moves, by 1000. The sysfs files get other figures that
    // must not be used.
    tree.replace("proc/net/dev", "200000 6000000000", "200000 6000001000");
    tree.write("sys/class/net/eth0/statistics/rx_bytes", "123\n"); // another namespace's figure
    tree.write("sys/class/net/eth0/statistics/tx_bytes", "456\n");
    ASSERT_TRUE(w.readByteCounters());
    EXPECT_EQ(w.BytesReceived(), 6000001000ULL);
    EXPECT_EQ(w.BytesSent(), 4294967296ULL);
    EXPECT_EQ(w.bytesReceivedText(), u"Bytes Received: 6,000,001,000");
    // countersChanged is emitted only when a reading changes the values.
    EXPECT_EQ(emitted, 1);
    ASSERT_TRUE(w.readByteCounters()); // unchanged: no signal
    EXPECT_EQ(emitted, 1);
    // An unreadable file makes readByteCounters return false and keeps the previous values.
    tree.write("proc/net/dev", "broken\n");
    EXPECT_FALSE(w.readByteCounters());
    EXPECT_EQ(w.BytesSent(), 4294967296ULL);
    EXPECT_TRUE(w.hasByteCounters()); // the last reading is still the interface's own
}

TEST_F(StatsWindowTest, ATickRefreshesTheActivePageAndIcmpOnly)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats w(source(tree.root()));
    const QDateTime fixed(QDate(2026, 12, 12), QTime(23, 45, 6));
    // A fixed clock makes the "Last update" text predictable.
    Clock::setClockForTesting({ [fixed] { return fixed; }, {} });
    QString panel;
    QObject::connect(&w, &TfrmStats::icmpStatusChanged, [&](const QString& text) { panel = text; });
    w.pages()->setCurrentIndex(StatsPages::kTcpPage);
    // Every page's counters change on disk, so the cells show which pages the tick read again.
    tree.replace("proc/net/snmp", "Icmp: 1234 ", "Icmp: 1300 ");
    tree.replace("proc/net/snmp", "Tcp: -1 1 200 120000 359", "Tcp: -1 1 200 120000 400");
    tree.replace("proc/net/snmp", "Udp: 221 220", "Udp: 221 230");
    tree.replace("proc/net/snmp", "Ip: 64 1 5000000123", "Ip: 64 1 5000000200");
    tree.replace("proc/net/dev", "6000000000", "6000000500");

    int refreshed = 0;
    QObject::connect(&w, &TfrmStats::statsRefreshed, [&] { ++refreshed; });
    w.statsTimer().tick();
    EXPECT_EQ(refreshed, 1);
    // Protocol counters are read whole, IpExt included. The interface table is read only when its
    // page is shown.
    EXPECT_EQ(w.counters().protocols.value("IpExt", "InNoRoutes"), (NetStats::Counter { 3, false }));
    EXPECT_FALSE(w.counters().interfacesRead); // the interface page is not shown
    EXPECT_EQ(cell(w, StatsPages::kTcpPage, 5), u"400");
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,300");
    EXPECT_EQ(panel, u"In: 1300 / Out: 2345");
    // The UDP and IP pages are not shown, so they keep the values from creation.
    EXPECT_EQ(cell(w, StatsPages::kUdpPage, 1), u"220"); // not the active page
    EXPECT_EQ(cell(w, StatsPages::kIpPage, 3), u"5,000,000,123");
    EXPECT_EQ(cell(w, StatsPages::kInterfacePage, 3), u"6,000,000,000");
    EXPECT_EQ(w.statusText(), u"Last update: "_s + DateTimeText::dateTime(fixed));

    w.pages()->setCurrentIndex(StatsPages::kUdpPage);
    w.statsTimer().tick();
    EXPECT_EQ(cell(w, StatsPages::kUdpPage, 1), u"230");
    EXPECT_EQ(cell(w, StatsPages::kIpPage, 3), u"5,000,000,123");

    // Reading the interface page also moves the byte counters.
    w.pages()->setCurrentIndex(StatsPages::kInterfacePage);
    w.statsTimer().tick();
    EXPECT_EQ(cell(w, StatsPages::kInterfacePage, 3), u"6,000,000,500");
    EXPECT_EQ(w.BytesReceived(), 6000000500ULL);
}

// Regression: a page showed the counters of its last reading (at start-up, or when it was last in
// front) under a current "Last update" time, until the next tick.
TEST_F(StatsWindowTest, APageShowsFreshCountersWhenTheWindowOrThePageComesUp)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats w(source(tree.root()));
    const QDateTime fixed(QDate(2026, 12, 12), QTime(23, 45, 6));
    Clock::setClockForTesting({ [fixed] { return fixed; }, {} });
    w.pages()->setCurrentIndex(StatsPages::kIpPage);
    tree.replace("proc/net/snmp", "Ip: 64 1 5000000123", "Ip: 64 1 5000000200");
    tree.replace("proc/net/snmp", "Udp: 221 220", "Udp: 221 230");
    int ticks = 0;
    QObject::connect(&w, &TfrmStats::statsRefreshed, [&] { ++ticks; });

    // Showing the window reads the current page at once, and switching pages reads the new one.
    // That is two refreshes without a tick, both placed without flashing.
    w.show();
    EXPECT_EQ(cell(w, StatsPages::kIpPage, 3), u"5,000,000,200");
    EXPECT_EQ(w.statusText(), u"Last update: "_s + DateTimeText::dateTime(fixed));
    EXPECT_FALSE(w.flash().busy()); // taken at once, not flashed cell by cell

    w.pages()->setCurrentIndex(StatsPages::kUdpPage);
    EXPECT_EQ(cell(w, StatsPages::kUdpPage, 1), u"230");
    EXPECT_FALSE(w.flash().busy());
    EXPECT_EQ(ticks, 2);
}

TEST_F(StatsWindowTest, AFailedReadingLeavesTheGrids)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats w(source(tree.root()));
    w.pages()->setCurrentIndex(StatsPages::kUdpPage);
    // With the snmp file gone the reading fails: cells and the ICMP status keep their old values,
    // and the status line still reads "Last update:".
    tree.remove("proc/net/snmp");
    w.statsTimer().tick();
    EXPECT_EQ(cell(w, StatsPages::kUdpPage, 1), u"220");
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,234");
    EXPECT_EQ(w.icmpStatusText(), u"In: 1234 / Out: 2345");
    EXPECT_TRUE(w.statusText().startsWith(u"Last update: "));
}

TEST_F(StatsWindowTest, ChangedCellsFlashOneStepAtATime)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats w(source(tree.root()));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.pages()->setCurrentIndex(StatsPages::kIcmpPage);
    // Changes ICMP counters that appear at rows 3, 5 and 22.
    tree.replace("proc/net/snmp", "Icmp: 1234 1 0 101", "Icmp: 1240 1 0 109");
    tree.replace("proc/net/snmp", "0 0 201 202", "0 0 201 299");

    w.statsTimer().tick();
    StatsFlash& flash = w.flash();
    TColorStringGrid* icmp = w.grid(StatsPages::kIcmpPage);
    // Nothing changed yet: the first changed cell is framed and the step timer runs.
    EXPECT_EQ(flash.pendingCount(), 3);
    EXPECT_TRUE(flash.timer().isRunning());
    EXPECT_EQ(flash.timer().interval(), 75);
    EXPECT_EQ(flash.framedGrid(), icmp);
    EXPECT_EQ(flash.framedRow(), 3);
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,234");

    // Each step writes the framed cell and frames the next. After the third step the queue is
    // empty, no grid is framed and the timer stops.
    flash.timer().tick();
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,240");
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 5), u"101");
    EXPECT_EQ(flash.framedRow(), 5);
    flash.timer().tick();
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 5), u"109");
    EXPECT_EQ(flash.framedRow(), 22);
    flash.timer().tick();
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 22), u"299");
    EXPECT_FALSE(flash.busy());
    EXPECT_EQ(flash.framedGrid(), nullptr);
    EXPECT_FALSE(flash.timer().isRunning());

    // The real timer steps too, without anyone waiting on the GUI thread.
    tree.replace("proc/net/snmp", "Icmp: 1240", "Icmp: 1250");
    w.statsTimer().tick();
    EXPECT_TRUE(flash.busy());
    // qWaitFor processes events for up to 5 s, so the real step timer finishes the flash.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !flash.busy(); }, 5000));
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,250");

    // A new refresh first completes the cells still waiting.
    tree.replace("proc/net/snmp", "Icmp: 1250 1 0 109", "Icmp: 1260 1 0 110");
    // Rows 3 and 5 change, so two cells wait.
    w.statsTimer().tick();
    ASSERT_EQ(flash.pendingCount(), 2);
    tree.replace("proc/net/snmp", "Icmp: 1260", "Icmp: 1270");
    // The next tick first writes the waiting cells (row 5 gets 110), then queues only the new
    // change at row 3.
    w.statsTimer().tick();
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 5), u"110");
    EXPECT_EQ(flash.pendingCount(), 1);
    EXPECT_EQ(flash.framedRow(), 3);
}

TEST_F(StatsWindowTest, NoFlashWhenItIsOffHiddenOrTheGridIsNew)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats w(source(tree.root()));
    // The three cases without flashing: flash off, a page not in front, and a hidden window. Each
    // time the cell takes its new value at once.
    w.setFlashStats(false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.pages()->setCurrentIndex(StatsPages::kIcmpPage);
    tree.replace("proc/net/snmp", "Icmp: 1234", "Icmp: 1240");
    w.statsTimer().tick();
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,240");
    EXPECT_FALSE(w.flash().busy());
    EXPECT_EQ(w.flash().framedGrid(), nullptr);
    EXPECT_FALSE(w.flash().timer().isRunning());

    // Flash on, but the page is not the one shown: its cells change at once.
    w.setFlashStats(true);
    w.pages()->setCurrentIndex(StatsPages::kUdpPage);
    tree.replace("proc/net/snmp", "Icmp: 1240", "Icmp: 1250");
    w.statsTimer().tick();
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,250");
    EXPECT_FALSE(w.flash().busy());

    // The window hidden: no flash either.
    w.hide();
    w.pages()->setCurrentIndex(StatsPages::kIcmpPage);
    tree.replace("proc/net/snmp", "Icmp: 1250", "Icmp: 1260");
    w.statsTimer().tick();
    EXPECT_EQ(cell(w, StatsPages::kIcmpPage, 3), u"1,260");
    EXPECT_FALSE(w.flash().busy());
}

TEST_F(StatsWindowTest, EscapeAndCloseHideTheWindow)
{
    TfrmStats w(source(StatsFixture::tree(u"new"_s)));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Escape and close both hide the window. The refresh timer keeps running.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    w.show();
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.statsTimer().isRunning()); // it keeps feeding the status bar while hidden
}

TEST_F(StatsWindowTest, OpeningTheAdapterBoxReadsTheInterfacesAgain)
{
    const StatsFixture::Copy tree(u"old"_s);
    TfrmStats w(source(tree.root()));
    EXPECT_EQ(w.adapter(), u"eth0"); // the last Ethernet interface that is up, not ifb1
    // Adds a wg0 line. The adapter list is read again only when the box is opened.
    tree.write("proc/net/dev", tree.read("proc/net/dev") + "   wg0:  5 1 0 0 0 0 0 0  6 1 0 0 0 0 0 0\n");
    QString changedTo;
    QObject::connect(&w, &TfrmStats::adapterChanged, [&](const QString& name) { changedTo = name; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.adapterBox()->showPopup();
    w.adapterBox()->hidePopup();
    // The list grows to five entries with wg0 last. The chosen adapter stays and no adapterChanged
    // is emitted.
    EXPECT_EQ(w.adapterBox()->count(), 5);
    EXPECT_EQ(w.adapterBox()->itemText(4), u"wg0");
    EXPECT_EQ(w.adapter(), u"eth0");
    EXPECT_TRUE(changedTo.isEmpty());

    // The chosen interface goes away: another is chosen and the counters follow it.
    tree.replace("proc/net/dev", "  eth0:63149679", "  gone:63149679");
    w.DetectAdapters();
    EXPECT_EQ(w.adapter(), u"ifb1");
    EXPECT_EQ(changedTo, u"ifb1");
    EXPECT_EQ(w.BytesReceived(), 0u);
}

TEST_F(StatsWindowTest, UpdateIntervalComesFromTheSettings)
{
    TfrmStats w(source(StatsFixture::tree(u"new"_s)));
    w.setUpdateInterval(2000);
    EXPECT_EQ(w.updateInterval(), 2000);
    EXPECT_TRUE(w.statsTimer().isRunning());
    // Zero is not a valid interval, so the 5000 ms default is used.
    w.setUpdateInterval(0); // no valid setting: the default
    EXPECT_EQ(w.updateInterval(), 5000);
}

// The real kernel: datagrams sent over 127.0.0.1 move the loopback byte counters the lights read and
// the UDP page's counters.
TEST_F(StatsWindowTest, LoopbackTrafficMovesTheWindowsCounters)
{
    // A default-constructed window reads the live system, which must list the loopback interface.
    TfrmStats w;
    ASSERT_GE(w.adapterBox()->findText(u"lo"_s), 0);
    w.adapterBox()->setCurrentText(u"lo"_s);
    ASSERT_EQ(w.adapter(), u"lo");
    w.pages()->setCurrentIndex(StatsPages::kUdpPage);
    w.UpdateUDPStats();
    // Strips the grouping commas before turning a cell into a number.
    const auto number = [](const QString& text) { return QString(text).remove(u',').toULongLong(); };
    const quint64 outBefore = number(cell(w, StatsPages::kUdpPage, 4));
    const quint64 inBefore = number(cell(w, StatsPages::kUdpPage, 1));
    ASSERT_TRUE(w.readByteCounters());
    const quint64 sentBefore = w.BytesSent();
    const quint64 receivedBefore = w.BytesReceived();

    // 10 datagrams of 1200 payload bytes. Each side's byte counter must grow by at least 12000,
    // and the UDP rows 4 and 1 by at least 10. The checks use lower bounds because other traffic
    // on the machine may move the same counters.
    constexpr int kCount = 10;
    constexpr size_t kPayload = 1200;
    ASSERT_TRUE(LiveSockets::exchangeLoopbackDatagrams(kCount, kPayload));

    ASSERT_TRUE(w.readByteCounters());
    EXPECT_GE(w.BytesSent(), sentBefore + kCount * kPayload);
    EXPECT_GE(w.BytesReceived(), receivedBefore + kCount * kPayload);
    w.statsTimer().tick();
    EXPECT_GE(number(cell(w, StatsPages::kUdpPage, 4)), outBefore + kCount);
    EXPECT_GE(number(cell(w, StatsPages::kUdpPage, 1)), inBefore + kCount);
}

} // namespace
