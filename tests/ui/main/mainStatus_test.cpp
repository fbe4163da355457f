// The main window's status bar as the program wires it: the panels by the Panels flags, the status
// text and the hint in panel 0, the lights and rates (on fixture counters and on real loopback
// traffic), the radar, the ICMP panel and the customisation window.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>

#include "controls/smallcontrols/AdvStatusBar.h"
#include "controls/smallcontrols/LED.h"
#include "controls/toolbars/TBCtls.h"
#include "framework/AppHint.h"
#include "framework/widgets/DesignScale.h"
#include "stats/forms/unStats.h"
#include "tests/stats/StatsFixture.h"
#include "tests/support/LiveSockets.h"
#include "tests/ui/TrayStatusFixture.h"
#include "ui/unStatBarCust.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"

using namespace Qt::StringLiterals;
using namespace MainWindowParts;
using StatusPanels::Flags;

namespace {

class MainStatusTest : public TrayStatusTest {
protected:
    void SetUp() override
    {
        TrayStatusTest::SetUp();
        window->resize(900, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->statusArea().LayoutStatusPanels();
    }
    int width(int panel) const { return MainWindowParts::stat(window)->panel(panel).width; }
    // A design width (for an 8-point font at 96 dpi) as the bar's font makes it.
    int scaled(int design) const
    {
        return DesignScale::scaled(design, DesignScale::factor(MainWindowParts::stat(window)->font()));
    }
    int textWidth(int panel) const
    {
        return MainWindowParts::stat(window)->fontMetrics().horizontalAdvance(
                   window->statusArea().panelText(panel))
            + scaled(10);
    }
    void setFlags(std::initializer_list<std::pair<int, bool>> changes)
    {
        Flags f = window->statusArea().panelFlags();
        for (auto [panel, on] : changes)
            f[panel] = on;
        window->statusArea().setPanelFlags(f);
        window->statusArea().LayoutStatusPanels();
    }
};

std::shared_ptr<const NetStats::Source> fixtureSource(const QString& root)
{
    return std::make_shared<const StatsFixture::Source>(root);
}

} // namespace

TEST_F(MainStatusTest, PanelsAndTheirContentsFollowTheFlags)
{
    window->statusArea().setPanelText(3, u"In: 12 / Out: 7"_s);
    struct Case {
        const char* name;
        int panel;
        int shownWidth; // design pixels; 0: the text's width + 10
    };
    const Case cases[] = {
        { "ip", 1, 0 },
        { "hostname", 2, 0 },
        { "ping", 3, 0 },
        { "lights", 4, 35 },
        { "rates", 5, 180 },
        { "progress", 6, 126 },
        { "server", 7, 17 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFlags({ { c.panel, true } });
        const int shown = c.shownWidth ? scaled(c.shownWidth) : textWidth(c.panel);
        EXPECT_EQ(width(c.panel), shown);
        int others = 0;
        for (int i = 1; i < TMainStatusArea::kPanelCount; ++i)
            others += width(i);
        EXPECT_EQ(width(0), MainWindowParts::stat(window)->width() - others - scaled(18));
        setFlags({ { c.panel, false } });
        EXPECT_EQ(width(c.panel), 0);
    }
    // Everything optional off: panel 0 takes the bar but 18 design pixels.
    setFlags(
        { { 1, false }, { 2, false }, { 3, false }, { 4, false }, { 5, false }, { 6, false }, { 7, false } });
    EXPECT_EQ(width(0), MainWindowParts::stat(window)->width() - scaled(18));
    EXPECT_FALSE(MainWindowParts::panLights(window)->isVisible());
    EXPECT_FALSE(MainWindowParts::imgServer(window)->isVisible());
    EXPECT_FALSE(MainWindowParts::lightsTimer(window)->isActive());

    // The defaults: the lights over panel 4, the server picture over panel 7, the lights timer on.
    window->statusArea().setPanelFlags(Flags {});
    window->statusArea().LayoutStatusPanels();
    EXPECT_TRUE(MainWindowParts::panLights(window)->isVisible());
    EXPECT_EQ(MainWindowParts::panLights(window)->x(), width(0) + width(1) + width(2) + width(3) + 4);
    EXPECT_TRUE(MainWindowParts::imgServer(window)->isVisible());
    EXPECT_EQ(MainWindowParts::imgServer(window)->x(),
        width(0) + width(1) + width(2) + width(3) + width(4) + width(5) + width(6) + 4);
    EXPECT_TRUE(MainWindowParts::lightsTimer(window)->isActive());
    EXPECT_EQ(MainWindowParts::lightsTimer(window)->interval(), 300);
    EXPECT_EQ(MainWindowParts::imgRadar(window)->pos(), QPoint(2, 4));
}

TEST_F(MainStatusTest, StartUpReadsThePanelsAndTheBarFollowsItsResize)
{
    Flags stored;
    stored[StatusPanels::kPing] = true;
    stored[StatusPanels::kLights] = false;
    ASSERT_TRUE(StatusPanels::SavePanelSettings(program->settings(), stored));
    window->statusArea().LoadPanelSettings();
    window->statusArea().LayoutStatusPanels();
    EXPECT_EQ(window->statusArea().panelFlags(), stored);
    EXPECT_GT(width(3), 0);
    EXPECT_EQ(width(4), 0);
    EXPECT_FALSE(MainWindowParts::lightsTimer(window)->isActive());

    const int before = width(0);
    window->resize(window->width() + 100, window->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(width(0), before + 100);
}

TEST_F(MainStatusTest, StatusTextAndHintsInPanelZero)
{
    window->SetStatusText(u"Sorting..."_s);
    EXPECT_EQ(window->statusArea().panelText(0), u"       Sorting..."_s);
    program->table().setStatusBaseText(u"Last Refresh:   9:00:00 AM"_s);

    // A control's hint, as the toolkit reports the one under the pointer.
    QStatusTipEvent tip(u"Refresh Connection List"_s);
    QCoreApplication::sendEvent(toolbarButton(window, "tb1"), &tip);
    EXPECT_EQ(window->statusArea().panelText(0), u"       Refresh Connection List"_s);
    QStatusTipEvent none { QString() };
    QCoreApplication::sendEvent(toolbarButton(window, "tb1"), &none);
    EXPECT_EQ(window->statusArea().panelText(0), u"       Last Refresh:   9:00:00 AM"_s);

    // A menu item's hint; with the Pause button down the rest text says so.
    toolbarButton(window, "tbPause")->Click(); // down
    AppHint::instance()->setHint(u"Close Quorvel"_s);
    EXPECT_EQ(window->statusArea().panelText(0), u"       Close Quorvel"_s);
    AppHint::instance()->setHint(QString());
    EXPECT_EQ(window->statusArea().panelText(0), u"       Last Refresh:   9:00:00 AM (Paused)"_s);
}

// The lamps light when a counter moved since the last reading; a rate is the change over the time
// between the two readings (one interval while the timer keeps its pace).
TEST_F(MainStatusTest, LightsFollowTheCountersAndRatesSpanTheTimeBetweenReadings)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats stats(fixtureSource(tree.root()));
    ASSERT_EQ(stats.adapter(), u"eth0");
    window->statusArea().setStatsWindow(&stats);
    const auto setDev = [&](const char* received, const char* sent) {
        tree.write("proc/net/dev",
            std::string(
                "Inter-|   Receive                                                |  Transmit\n"
                " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
                "drop fifo colls carrier compressed\n"
                "  eth0: ")
                + received + " 200000 0 0 0 0 0 0 " + sent + " 150000 0 0 0 0 0 0\n"
                + "    lo: 5 1 0 0 0 0 0 0 5 1 0 0 0 0 0 0\n");
    };

    tick += 300;
    window->statusArea().lightsTimerTimer(); // nothing moved since the window was handed over
    EXPECT_FALSE(MainWindowParts::ledSent(window)->lit());
    EXPECT_FALSE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:   0.00 KB/s  Xmt:   0.00 KB/s"_s);
    EXPECT_EQ(MainWindowParts::ledRcvd(window)->toolTip(), u"6,000,000,000 bytes Received"_s);
    EXPECT_EQ(MainWindowParts::ledSent(window)->toolTip(), u"4,294,967,296 bytes Sent"_s);

    setDev("6000003072", "4294967296");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_TRUE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_FALSE(MainWindowParts::ledSent(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:  10.00 KB/s  Xmt:   0.00 KB/s"_s);
    EXPECT_EQ(MainWindowParts::ledRcvd(window)->toolTip(), u"6,000,003,072 bytes Received"_s);

    // Unchanged: out at the next tick.
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_FALSE(MainWindowParts::ledRcvd(window)->lit());

    // A tick held up by the program for three intervals: the bytes spread over the whole time.
    setDev("6000012288", "4294967296");
    tick += 900;
    window->statusArea().lightsTimerTimer();
    EXPECT_TRUE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:  10.00 KB/s  Xmt:   0.00 KB/s"_s);

    // A counter that went back (the interface was re-created) lights but shows no rate.
    setDev("6000012288", "100");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_TRUE(MainWindowParts::ledSent(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:   0.00 KB/s  Xmt:   0.00 KB/s"_s);

    // Counters that cannot be read show nothing moving; the reading after starts the count anew,
    // whatever the counters did meanwhile.
    tree.write("proc/net/dev", "broken\n");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_FALSE(MainWindowParts::ledSent(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:   0.00 KB/s  Xmt:   0.00 KB/s"_s);
    setDev("9000000000", "100");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_FALSE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:   0.00 KB/s  Xmt:   0.00 KB/s"_s);
    setDev("9000003072", "100");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_TRUE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:  10.00 KB/s  Xmt:   0.00 KB/s"_s);

    // Another interface: its counters are where counting starts, not traffic.
    stats.adapterBox()->setCurrentText(u"lo"_s);
    ASSERT_EQ(stats.adapter(), u"lo");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_FALSE(MainWindowParts::ledSent(window)->lit());
    EXPECT_FALSE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_EQ(MainWindowParts::ledRcvd(window)->toolTip(), u"5 bytes Received"_s);
}

// The first rate comes from two readings of the lights' own interface: counters never read (the
// window could not read them when it was made) are no reading, so the first counters read show no
// rate and light no lamp, however large they are.
TEST_F(MainStatusTest, TheFirstRateComesFromTwoRealReadings)
{
    const StatsFixture::Copy tree(u"new"_s);
    const std::string dev = tree.read("proc/net/dev");
    tree.write("proc/net/dev", "");
    TfrmStats stats(fixtureSource(tree.root()));
    ASSERT_FALSE(stats.hasByteCounters());
    window->statusArea().setPanelText(5, QString());
    window->statusArea().setStatsWindow(&stats);

    tree.write("proc/net/dev", dev);
    stats.DetectAdapters();
    ASSERT_EQ(stats.adapter(), u"eth0");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_FALSE(MainWindowParts::ledSent(window)->lit());
    EXPECT_FALSE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), QString());
    EXPECT_EQ(MainWindowParts::ledRcvd(window)->toolTip(), u"6,000,000,000 bytes Received"_s);

    tree.replace("proc/net/dev", "200000 6000000000", "200000 6000003072");
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_TRUE(MainWindowParts::ledRcvd(window)->lit());
    EXPECT_FALSE(MainWindowParts::ledSent(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:  10.00 KB/s  Xmt:   0.00 KB/s"_s);
}

// The lights' timer reads the counters on its own thread: the lamps are ticked when the counters
// moved (and once more, to go out), never while they stand still.
TEST_F(MainStatusTest, TheLightsTimerTicksTheLampsOnlyWhenTheCountersMove)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats stats(fixtureSource(tree.root()));
    window->statusArea().setStatsWindow(&stats);
    window->statusArea().setLightsInterval(5);
    window->statusArea().setPanelText(5, QString());
    const LightsTimer* timer = MainWindowParts::lightsTimer(window);
    ASSERT_TRUE(timer->isActive());
    const auto pass = [&](quint64 readings) {
        const quint64 until = timer->readings() + readings;
        return QTest::qWaitFor([&] { return timer->readings() >= until; }, 10000);
    };
    // Each tick: whether the receive lamp is lit, and its hint.
    QList<std::pair<bool, QString>> ticks;
    QObject::connect(&window->statusArea(), &TMainStatusArea::lightsChanged, [&] {
        const TMainStatusArea::Lights lights = window->statusArea().lights();
        ticks.append({ lights.receivedLit, lights.receivedHint });
    });
    ASSERT_TRUE(pass(3)); // the first two readings tick: the count starts, the first rate shows
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks.size(), 2);
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:   0.00 KB/s  Xmt:   0.00 KB/s"_s);
    ticks.clear();
    ASSERT_TRUE(pass(20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ticks.isEmpty()) << "standing counters woke the window " << ticks.size() << " times";

    tree.replace("proc/net/dev", "200000 6000000000", "200000 6000003072");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 2; }, 10000));
    ASSERT_TRUE(pass(20));
    QCoreApplication::processEvents();
    // Lit for the move, out at the next reading; then nothing.
    const QList<std::pair<bool, QString>> expected
        = { { true, u"6,000,003,072 bytes Received"_s }, { false, u"6,000,003,072 bytes Received"_s } };
    EXPECT_EQ(ticks, expected);
    EXPECT_FALSE(MainWindowParts::ledSent(window)->lit());
    EXPECT_EQ(window->statusArea().panelText(5), u"Rcv:   0.00 KB/s  Xmt:   0.00 KB/s"_s);
}

// The real kernel: datagrams over 127.0.0.1 light both lamps of the loopback interface.
TEST_F(MainStatusTest, LoopbackTrafficLightsTheLamps)
{
    TfrmStats* stats = window->statusArea().statsWindow();
    ASSERT_NE(stats, nullptr);
    ASSERT_GE(stats->adapterBox()->findText(u"lo"_s), 0);
    stats->adapterBox()->setCurrentText(u"lo"_s);
    tick += 300;
    window->statusArea().lightsTimerTimer();
    ASSERT_TRUE(LiveSockets::exchangeLoopbackDatagrams(20, 1400));
    tick += 300;
    window->statusArea().lightsTimerTimer();
    EXPECT_TRUE(MainWindowParts::ledSent(window)->lit());
    EXPECT_TRUE(MainWindowParts::ledRcvd(window)->lit());
    // At least 28,000 bytes each way in one 300 ms tick: over 91 KB/s.
    const QString rates = window->statusArea().panelText(5);
    const QStringList parts = rates.split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(parts.size(), 6) << rates.toStdString();
    EXPECT_GE(QString(parts[1]).remove(u',').toDouble(), 91.0) << rates.toStdString();
    EXPECT_GE(QString(parts[4]).remove(u',').toDouble(), 91.0) << rates.toStdString();
}

TEST_F(MainStatusTest, IcmpCountsGoToPanelThree)
{
    const StatsFixture::Copy tree(u"new"_s);
    TfrmStats stats(fixtureSource(tree.root()));
    window->statusArea().setStatsWindow(&stats);
    setFlags({ { StatusPanels::kPing, true } });
    EXPECT_EQ(window->statusArea().panelText(3), stats.icmpStatusText());
    EXPECT_TRUE(window->statusArea().panelText(3).startsWith(u"In: "_s));
    stats.UpdateICMPStats();
    EXPECT_EQ(width(3), textWidth(3));
}

TEST_F(MainStatusTest, DoubleClickOnTheLightsShowsTheStatistics)
{
    TfrmStats* stats = window->statusArea().statsWindow();
    ASSERT_NE(stats, nullptr);
    EXPECT_FALSE(stats->isVisible());
    QTest::mouseDClick(MainWindowParts::ledRcvd(window), Qt::LeftButton);
    EXPECT_TRUE(stats->isVisible());
    stats->hide();
    QTest::mouseDClick(MainWindowParts::panLights(window), Qt::LeftButton, {}, QPoint(27, 2));
    EXPECT_TRUE(stats->isVisible());
    stats->hide();
}

TEST_F(MainStatusTest, RadarTurnsDuringARefreshAndStopsAfterItsTurn)
{
    window->statusArea().setRadarRandom([](int) { return 0; });
    // The start-up refresh's turn first comes to rest.
    for (int i = 0; i < 20 && MainWindowParts::radarTimer(window)->isActive(); ++i)
        window->statusArea().radarTimerTimer();
    ASSERT_FALSE(MainWindowParts::radarTimer(window)->isActive());
    emit window->refreshStarted();
    EXPECT_TRUE(MainWindowParts::radarTimer(window)->isActive());
    for (int frame = 1; frame <= 10; ++frame) {
        window->statusArea().radarTimerTimer();
        EXPECT_EQ(window->statusArea().radarFrame(), frame);
    }
    window->statusArea().radarTimerTimer(); // the refresh still runs: round again
    EXPECT_EQ(window->statusArea().radarFrame(), 1);
    emit window->refreshed();
    for (int frame = 2; frame <= 10; ++frame)
        window->statusArea().radarTimerTimer();
    EXPECT_TRUE(MainWindowParts::radarTimer(window)->isActive());
    window->statusArea().radarTimerTimer();
    EXPECT_FALSE(MainWindowParts::radarTimer(window)->isActive());
    EXPECT_EQ(window->statusArea().radar().tag, 0);
    EXPECT_EQ(MainWindowParts::radarTimer(window)->interval(), 100);

    // In the tray the radar stands still.
    emit window->refreshStarted();
    window->tray().MinimizeToTray();
    window->statusArea().radarTimerTimer();
    EXPECT_EQ(window->statusArea().radar().tag, 0);
}

TEST_F(MainStatusTest, CustomisationWindowOpensAboveTheCursorAndSavesOnOK)
{
    TfrmStatCust* cust = MainWindowParts::frmStatCust(window);
    const QPoint at(MainWindowParts::stat(window)->width() / 2, MainWindowParts::stat(window)->height() / 2);
    QTest::mouseDClick(MainWindowParts::stat(window), Qt::LeftButton, {}, at);
    ASSERT_TRUE(cust->isVisible());
    EXPECT_EQ(cust->windowTitle(), u"Customize status bar"_s);
    EXPECT_EQ(cust->size(), DesignScale::scaled(QSize(205, 322))); // the design size, grown with the font
    EXPECT_TRUE(cust->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_EQ(cust->pos(),
        StatusPanels::customiseWindowPos(
            MainWindowParts::stat(window)->mapToGlobal(at), cust->size(), screen));
    EXPECT_TRUE(screen.contains(cust->frameGeometry().topLeft()));
    // The boxes show the flags; the main text cannot be switched off.
    EXPECT_TRUE(cust->chkMain->isChecked());
    EXPECT_FALSE(cust->chkMain->isEnabled());
    EXPECT_FALSE(cust->chkPing->isChecked());
    EXPECT_TRUE(cust->chkDNS->isChecked());

    // Cancel leaves the flags.
    cust->chkPing->setChecked(true);
    cust->btnCancel->click();
    EXPECT_FALSE(cust->isVisible());
    EXPECT_FALSE(window->statusArea().panelFlags()[StatusPanels::kPing]);
    // Escape too.
    window->statusArea().showStatCustAt(QPoint(400, 400));
    EXPECT_FALSE(cust->chkPing->isChecked()); // showing copies the flags in again
    cust->chkPing->setChecked(true);
    QTest::keyClick(cust, Qt::Key_Escape);
    EXPECT_FALSE(cust->isVisible());
    EXPECT_FALSE(window->statusArea().panelFlags()[StatusPanels::kPing]);

    // OK copies back, saves and lays out.
    window->statusArea().setPanelText(3, u"In: 1 / Out: 2"_s);
    window->statusArea().showStatCustAt(QPoint(400, 400));
    cust->chkPing->setChecked(true);
    cust->chkRates->setChecked(false);
    cust->btnOK->click();
    EXPECT_FALSE(cust->isVisible());
    EXPECT_TRUE(window->statusArea().panelFlags()[StatusPanels::kPing]);
    EXPECT_EQ(width(3), textWidth(3));
    EXPECT_EQ(width(5), 0);
    const Flags stored = StatusPanels::LoadPanelSettings(program->settings());
    EXPECT_TRUE(stored[StatusPanels::kPing]);
    EXPECT_FALSE(stored[StatusPanels::kRates]);
}

TEST_F(MainStatusTest, ServerPictureFollowsTheServersState)
{
    const QImage off = MainWindowParts::imgServer(window)->pixmap().toImage();
    window->statusArea().setServerRunning(true);
    const QImage on = MainWindowParts::imgServer(window)->pixmap().toImage();
    EXPECT_NE(on, off);
    window->statusArea().setServerRunning(false);
    EXPECT_EQ(MainWindowParts::imgServer(window)->pixmap().toImage(), off);
    EXPECT_TRUE(MainWindowParts::imgServer(window)->isVisible());
}
