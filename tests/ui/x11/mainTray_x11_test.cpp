// The main window in a real tray (trayer) with a real notification server (dunst), as the program
// wires it: minimise docks the icon and hides the window, the balloons come one after another and
// the program takes each down itself, a double-click on the icon brings the window back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QtEndian>

#include "app/Program.h"
#include "controls/trayicon/TrayIcon.h"
#include "core/ConnectionEvents.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "stats/forms/unStats.h"
#include "tests/support/TestPaths.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/TempHome.h"
#include "tests/support/X11Desktop.h"
#include "ui/logic/TrayPacer.h"
#include "controls/smallcontrols/AdvStatusBar.h"
#include "controls/smallcontrols/LED.h"
#include "ui/MainTray.h"
#include "ui/main/main.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;

namespace {

QWidget* trayWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w;
    }
    return nullptr;
}

bool docked()
{
    QWidget* w = trayWindow();
    if (!w || !w->isVisible())
        return false;
    X11Desktop* desktop = X11Desktop::instance();
    const quintptr parent = desktop->windowParent(w->winId());
    return parent != 0 && parent != desktop->rootWindow() && desktop->windowGeometry(w->winId()).width() > 1;
}

int displayedCount()
{
    int rc = -1;
    const QString out = X11Desktop::instance()->run(u"dunstctl"_s, { u"count"_s, u"displayed"_s }, &rc);
    return rc == 0 ? out.trimmed().toInt() : -1;
}

class MainTrayDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        desktop = X11Desktop::instance();
        TestSettings().lDoLog = false;
        TestSettings().autoresolve = false;
        TestSettings().autorefresh = false;
        TestSettings().connEvents = 0; // events as tray balloons
        ASSERT_TRUE(SaveSettings());
        program = std::make_unique<Program>();
        program->table().setSource(&source);
        program->StartUp();
        window = &program->mainWindow();
        QObject::connect(MainWindowParts::tray(window), &TTrayIcon::OnBalloonHintShow,
            MainWindowParts::tray(window), [this] { ++shown; });
        QObject::connect(MainWindowParts::tray(window), &TTrayIcon::OnBalloonHintHide,
            MainWindowParts::tray(window), [this] { ++hidden; });
        QObject::connect(MainWindowParts::tray(window), &TTrayIcon::OnBalloonHintTimeout,
            MainWindowParts::tray(window), [this] { ++timedOut; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        program.reset();
        if (desktop)
            desktop->run(u"dunstctl"_s, { u"close-all"_s });
    }

    X11Desktop* desktop = nullptr;
    TempHome home;
    MessageBoxRecorder boxes; // answers every box with OK
    NetTables::FakeNetTableSource source;
    std::unique_ptr<Program> program;
    TfrmMain* window = nullptr;
    int shown = 0;
    int hidden = 0;
    int timedOut = 0;
};

} // namespace

TEST_F(MainTrayDesktop, MinimiseDocksTheIconShowsTheBalloonAndTheDoubleClickRestores)
{
    ASSERT_TRUE(X11Desktop::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    window->tray().MinimizeToTray();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(X11Desktop::waitFor([] { return docked(); })) << "icon not docked";
    // The balloon is on screen, then taken down by the program after its 1500 ms, not by the server.
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 1; }));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return hidden == 1; }));
    EXPECT_EQ(timedOut, 0);
    EXPECT_TRUE(X11Desktop::waitFor([] { return displayedCount() == 0; }));
    const QString history = desktop->run(u"dunstctl"_s, { u"history"_s });
    EXPECT_TRUE(history.contains(u"Quorvel Professional 5.2"_s)) << history.toStdString();
    EXPECT_TRUE(history.contains(u"Monitoring "_s)) << history.toStdString();

    QWidget* icon = trayWindow();
    ASSERT_NE(icon, nullptr);
    const QRect r = desktop->windowGeometry(icon->winId());
    ASSERT_TRUE(desktop->doubleClick(r.center()));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return window->isVisible(); }));
    EXPECT_FALSE(window->tray().trayIconShown());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
}

TEST_F(MainTrayDesktop, EventBalloonsComeOneAfterAnotherNeverTwoAtOnce)
{
    window->tray().MinimizeToTray();
    ASSERT_TRUE(X11Desktop::waitFor([&] { return hidden == 1; })); // the minimise balloon went
    program->events().addConnectionEvent(u"New Connection"_s, u"first.example"_s);
    program->events().addConnectionEvent(u"New Connection"_s, u"<b>second</b>.example & co"_s);
    EXPECT_EQ(MainWindowParts::balloons(window)->waiting(), 1u);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 2; }));
    // The second takes the screen only when the program has taken the first down.
    ASSERT_TRUE(X11Desktop::waitFor([&] { return shown == 3; }));
    EXPECT_GE(hidden, 2);
    EXPECT_LE(displayedCount(), 1);
    ASSERT_TRUE(X11Desktop::waitFor([&] { return hidden == 3; }));
    EXPECT_EQ(timedOut, 0);
    // Outside text shows as it stands: the server gets it escaped.
    const QString history = desktop->run(u"dunstctl"_s, { u"history"_s });
    EXPECT_TRUE(history.contains(u"&lt;b&gt;second&lt;/b&gt;.example &amp; co"_s)) << history.toStdString();
    EXPECT_TRUE(history.contains(u"first.example"_s));
}

// The lights on screen: the loopback interface's traffic lights both lamps, as the X server shows them.
TEST_F(MainTrayDesktop, TheLightsShowOnScreen)
{
    ASSERT_TRUE(MainWindowParts::panLights(window)->isVisible());
    TfrmStats* stats = window->statusArea().statsWindow();
    ASSERT_NE(stats, nullptr);
    stats->adapterBox()->setCurrentText(u"lo"_s);
    const auto shot = [&] {
        QCoreApplication::processEvents();
        const QRect r(MainWindowParts::panLights(window)->mapToGlobal(QPoint(0, 0)),
            MainWindowParts::panLights(window)->size());
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    };
    window->statusArea().lightsTimerTimer();
    window->statusArea()
        .lightsTimerTimer(); // nothing of ours moved: both out (other loopback traffic may light them)
    const bool quiet = !MainWindowParts::ledSent(window)->lit() && !MainWindowParts::ledRcvd(window)->lit();
    const QImage before = shot();
    ASSERT_TRUE(LiveSockets::exchangeLoopbackDatagrams(10, 1000));
    window->statusArea().lightsTimerTimer();
    ASSERT_TRUE(MainWindowParts::ledSent(window)->lit());
    ASSERT_TRUE(MainWindowParts::ledRcvd(window)->lit());
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !quiet || shot() != before; }));
    EXPECT_TRUE(window->statusArea().panelText(5).startsWith(u"Rcv: "_s));
    // Kept for review: the lamps, and the whole status bar.
    shot().save(TestBinaryDir() + QStringLiteral("/ui_tray_lights.png"));
    const QRect bar(
        MainWindowParts::stat(window)->mapToGlobal(QPoint(0, 0)), MainWindowParts::stat(window)->size());
    QGuiApplication::primaryScreen()
        ->grabWindow(0, bar.x(), bar.y(), bar.width(), bar.height())
        .save(TestBinaryDir() + QStringLiteral("/ui_tray_statusbar.png"));
}
