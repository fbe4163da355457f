// The lights, the rates and the statistics window count the network namespace the connection table
// is read in, through the program's own wiring: the test runs itself again under `unshare --net`,
// whose /sys is still the machine's (a namespace made without a sysfs of its own shows the
// machine's interfaces there), sends datagrams over the namespace's own loopback interface and
// reads what the status bar and the statistics window show.
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/smallcontrols/Clrgrid.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "stats/StatsPages.h"
#include "stats/forms/unStats.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;

namespace {

// Inside the namespace: this executable's namespace tests.
const QString kCountersScript = uR"(
exec "$1" --gtest_filter='CountersInNamespaceChild.*'
)"_s;

TEST(CountersInNamespace, TheLightsAndTheStatisticsCountTheTablesNamespace)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--map-root-user"_s };
    child.script = kCountersScript;
    child.arguments = { QCoreApplication::applicationFilePath() };
    PrivateNetwork::expectChildTestsPass(child, 1);
}

// BEGIN: inside the namespace

TEST(CountersInNamespaceChild, LoopbackTrafficOfThisNamespace)
{
    qint64 tick = 100000;
    Clock::setClockForTesting({ {}, [&tick] { return tick; } });
    QuietProgram quiet;
    TestSettings().ledUpdateTime = 300;
    ASSERT_TRUE(SaveSettings());
    TfrmMain& window = quiet.start(nullptr).mainWindow(); // the system's own tables, in this namespace
    TMainStatusArea& status = window.statusArea();
    status.stopLights(); // ticked by hand below
    TfrmStats* stats = status.statsWindow();
    ASSERT_NE(stats, nullptr);
    // The namespace has its loopback interface only; the machine's sysfs lists its own interfaces.
    ASSERT_EQ(stats->adapterBox()->count(), 1);
    ASSERT_EQ(stats->adapter(), u"lo"_s);

    tick += 300;
    status.lightsTimerTimer();
    const quint64 sentBefore = stats->BytesSent();
    const quint64 receivedBefore = stats->BytesReceived();

    // Only this test's datagrams cross this loopback: each counts its payload and 28 bytes of UDP
    // and IPv4 headers, once sent and once received.
    constexpr int kCount = 20;
    constexpr size_t kPayload = 1000;
    ASSERT_TRUE(LiveSockets::exchangeLoopbackDatagrams(kCount, kPayload));
    constexpr quint64 kBytes = kCount * (kPayload + 28);
    tick += 300;
    status.lightsTimerTimer();
    EXPECT_EQ(stats->BytesSent() - sentBefore, kBytes);
    EXPECT_EQ(stats->BytesReceived() - receivedBefore, kBytes);
    const TMainStatusArea::Lights lights = status.lights();
    EXPECT_TRUE(lights.sentLit);
    EXPECT_TRUE(lights.receivedLit);
    EXPECT_EQ(lights.receivedHint.toStdString(),
        QString(StatsPages::FormatCount(stats->BytesReceived()) + u" bytes Received"_s).toStdString());
    // 20,560 bytes in 300 ms: 66.93 KB/s each way.
    EXPECT_EQ(status.panelText(5).toStdString(), "Rcv:  66.93 KB/s  Xmt:  66.93 KB/s");

    // The statistics window's header and its interface page say the same, and the loopback
    // interface, which is up, is operational.
    stats->UpdateInterfaceStats();
    const QString received = StatsPages::FormatCount(receivedBefore + kBytes);
    EXPECT_EQ(
        stats->bytesReceivedText().toStdString(), QString(u"Bytes Received: "_s + received).toStdString());
    const TColorStringGrid* page = stats->grid(StatsPages::kInterfacePage);
    EXPECT_EQ(page->Cells(2, 3).toStdString(), received.toStdString());
    EXPECT_EQ(page->Cells(2, 21).toStdString(), "Up");
    EXPECT_EQ(page->Cells(2, 22).toStdString(), "Operational");

    quiet.program.reset();
    Clock::resetClock();
}

} // namespace
