/*
 * Starts a full Program on a FakeNetTableSource holding one established TCP row, with logging,
 * auto-resolve and auto-refresh off and the settings saved first. The clock reads the fixture's
 * tick, so tests move time by changing tick. After StartUp the main window's tray icon is swapped
 * for one on a ScriptedTray backend and a D-Bus connection named "qrv-no-bus", and tests observe
 * the tray through `tray`. TearDown destroys the program before resetting the clock, while
 * `source`, whose address the table was given, still exists.
 */
#pragma once

// The main window as the program wires it, started on a scripted table source, with a scripted tray
// in place of the desktop's and the program's clock in the test's hand.
#include <QtEndian>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/extended/ExMenus.h"
#include "controls/trayicon/TrayBackend.h"
#include "controls/trayicon/TrayIcon.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/MessageBox.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/controls/trayicon/ScriptedTray.h"
#include "tests/support/TestSettings.h"
#include "ui/MainTray.h"
#include "ui/main/main.h"

class TrayStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSettings().lDoLog = false;
        TestSettings().autoresolve = false;
        TestSettings().autorefresh = false;
        TestSettings().ledUpdateTime = 300;
        ASSERT_TRUE(SaveSettings());
        // The lambda captures this and reads tick at each call, so later changes to tick are seen.
        Clock::setClockForTesting({ {}, [this] { return tick; } });
        NetTables::TcpRow r;
        r.state = NetTables::kTcpEstablished;
        // Addresses and ports are stored in network byte order via qToBigEndian.
        r.localAddr = qToBigEndian<quint32>(0x7F000001);
        r.localPort = qToBigEndian<quint16>(40001);
        r.remoteAddr = qToBigEndian<quint32>(0x7F000002);
        r.remotePort = qToBigEndian<quint16>(80);
        source.tcp.rows = { r };
        program = std::make_unique<Program>();
        program->table().setSource(&source);
        program->StartUp();
        window = &program->mainWindow();
        auto backend = std::make_unique<ScriptedTray>();
        // A raw pointer is kept before the unique_ptr is moved into the TTrayIcon.
        tray = backend.get();
        window->tray().replaceTrayIcon(
            new TTrayIcon(window, std::move(backend), QDBusConnection(QStringLiteral("qrv-no-bus"))));
    }
    void TearDown() override
    {
        program.reset();
        Clock::resetClock();
    }

    TempHome home;
    MessageBoxRecorder boxes; // answers every box with OK
    NetTables::FakeNetTableSource source;
    qint64 tick = 100000;
    std::unique_ptr<Program> program;
    TfrmMain* window = nullptr;
    ScriptedTray* tray = nullptr;
};
