// The real qrv5 on a private X desktop (label x11): closed by the window manager's close request
// (as File > Exit closes the window) with its toolbar floating, and on desktops that lack a tray,
// a notification server or a window manager, where it says once what is missing.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "app/DesktopCheck.h"
#include "tests/app/Qrv5ProcessFixture.h"
#include "tests/names/FakeWhoisServer.h"
#include "tests/support/X11Desktop.h"

using namespace Qt::StringLiterals;

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Asks a window to close, as the window manager's close button does (WM_DELETE_WINDOW).
bool requestClose(quint32 window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    return xcb_flush(c) > 0;
}

class Qrv5OnDesktop : public Qrv5Process {
protected:
    // The desktop's display and session bus; no system bus (logind is not asked for here).
    QProcessEnvironment desktopEnvironment() const
    {
        QProcessEnvironment env = environment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"DISPLAY"_s, X11Desktop::instance()->display());
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, X11Desktop::instance()->busAddress());
        env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path="_s + home.path() + u"/no-system-bus"_s);
        return env;
    }
    // The visible top-level windows of a process, as the window manager knows them.
    QStringList visibleWindows(QProcess* p) const
    {
        const QString out = X11Desktop::instance()->run(
            u"xdotool"_s, { u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(p->processId()) });
        return out.split(u'\n', Qt::SkipEmptyParts);
    }
    QString mainWindowOf(QProcess* p) const
    {
        const QString out = X11Desktop::instance()->run(u"xdotool"_s,
            { u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(p->processId()), u"--name"_s,
                u"^Quorvel Professional"_s });
        return out.split(u'\n', Qt::SkipEmptyParts).value(0);
    }
    // Runs until the program's stderr holds each text (the bus answers come later), then ends it.
    QString errorsOfARun(const QProcessEnvironment& env, const QStringList& expected)
    {
        const qsizetype runs = logText().count(u"Started Recording"_s);
        QProcess* p = start(true, env);
        QString errors;
        for (const QString& text : expected)
            EXPECT_TRUE(waitForErrors(p, text, 60000, errors)) << text.toStdString() << "\n"
                                                               << errors.toStdString();
        EXPECT_TRUE(waitForLog(u"Started Recording"_s, 60000, runs));
        p->terminate();
        EXPECT_TRUE(p->waitForFinished(30000));
        return errors + QString::fromLocal8Bit(p->readAllStandardError());
    }
};

// File > Exit closes the main window; so does the window manager's close button. With the toolbar
// floating in a window of its own, the process used to stay alive after saving (and kept the
// instance lock, so that every later start ended at once).
TEST_F(Qrv5OnDesktop, ClosingTheWindowEndsTheProcessWithTheToolbarFloating)
{
    QRV_REQUIRE_DESKTOP();
    presetSettings(false);
    QProcess* p = start(true, desktopEnvironment());
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000));
    QString window;
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !(window = mainWindowOf(p)).isEmpty(); }, 30000));
    // A floating toolbar is never stored: a double-click on the docked bar's drag handle (at the
    // left end of the bar, under the menu bar) floats it in a window of its own.
    X11Desktop& desktop = *X11Desktop::instance();
    QRect frame;
    ASSERT_TRUE(X11Desktop::waitFor(
        [&] { return !(frame = desktop.windowGeometry(window.toULongLong())).isEmpty(); }));
    ASSERT_TRUE(desktop.doubleClick(frame.topLeft() + QPoint(5, 36)));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return visibleWindows(p).size() >= 2; }, 30000))
        << "the toolbar did not float; windows: " << visibleWindows(p).join(u' ').toStdString();

    ASSERT_TRUE(requestClose(window.toUInt()));
    ASSERT_TRUE(p->waitForFinished(30000)) << "the process did not end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(logText().contains(u"Quorvel shutdown"_s));

    QProcess* next = start(true, desktopEnvironment());
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000, 1)) << "the next start did not run";
    next->terminate();
    ASSERT_TRUE(next->waitForFinished(30000));
}

// The desktop's tray and notification server gone: one line each, and nothing about the bus or
// the window manager, which are there.
TEST_F(Qrv5OnDesktop, NoTrayAndNoNotificationServerAreSaidOnceEach)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    presetSettings(false);
    ASSERT_TRUE(desktop.stopTray());
    ASSERT_TRUE(desktop.stopNotifications());
    const QString errors = errorsOfARun(desktopEnvironment(),
        { DesktopCheck::kNoTray, DesktopCheck::kNoNotifications, DesktopCheck::kNoLogind });
    EXPECT_TRUE(desktop.startTray());
    EXPECT_TRUE(desktop.startNotifications());
    EXPECT_EQ(errors.count(DesktopCheck::kNoTray), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoNotifications), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoSessionBus), 0) << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoWindowManager), 0) << errors.toStdString();
}

// A bare X display: no window manager, no tray, no session bus.
TEST_F(Qrv5OnDesktop, BareDisplayLacksAWindowManagerATrayAndABus)
{
    QRV_REQUIRE_DESKTOP();
    presetSettings(false);
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s,
        { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s, u"-nolisten"_s, u"tcp"_s });
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    QString number;
    ASSERT_TRUE(X11Desktop::waitFor(
        [&] {
            xvfb.waitForReadyRead(50);
            number += QString::fromLatin1(xvfb.readAllStandardOutput());
            return number.contains(u'\n');
        },
        30000))
        << "Xvfb did not start";
    QProcessEnvironment env = desktopEnvironment();
    env.insert(u"DISPLAY"_s, u':' + number.trimmed());
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + home.path() + u"/no-session-bus"_s);
    const QString errors = errorsOfARun(env,
        { DesktopCheck::kNoWindowManager, DesktopCheck::kNoTray, DesktopCheck::kNoSessionBus,
            DesktopCheck::kNoLogind });
    xvfb.terminate();
    if (!xvfb.waitForFinished(10000)) {
        xvfb.kill();
        xvfb.waitForFinished(10000);
    }
    for (const QString& text : { DesktopCheck::kNoWindowManager, DesktopCheck::kNoTray,
             DesktopCheck::kNoSessionBus, DesktopCheck::kNoLogind })
        EXPECT_EQ(errors.count(text), 1) << text.toStdString() << "\n" << errors.toStdString();
    EXPECT_EQ(errors.count(DesktopCheck::kNoNotifications), 0) << errors.toStdString();
}

// A whois server that floods the lookup tools with short lines, then SIGTERM: every line used to
// be a signal and an append inside one read loop that never returned to the event loop, so the
// signal waited for the whole answer (minutes for 4 MiB of "x\n"). Driven by real keys: the
// toolbar's Look&up (Alt+U), the WhoIs tab (the tab bar has the focus when the window first
// opens), the server and query fields, Enter.
TEST_F(Qrv5OnDesktop, SigtermDuringAFloodingLookupEndsTheProgramAtOnce)
{
    QRV_REQUIRE_DESKTOP();
    X11Desktop& desktop = *X11Desktop::instance();
    const auto xdotool = [&](const QStringList& args) {
        int rc = -1;
        desktop.run(u"xdotool"_s, args, &rc);
        return rc == 0;
    };
    const auto windowOf = [&](QProcess* p, const QString& title) {
        const QString out = desktop.run(u"xdotool"_s,
            { u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(p->processId()),
                u"--name"_s, title });
        return out.split(u'\n', Qt::SkipEmptyParts).value(0);
    };
    FakeWhoisServer flood(QByteArray(), FakeWhoisServer::Mode::EndlessLines);
    presetSettings(false);
    QProcess* p = start(true, desktopEnvironment());
    ASSERT_TRUE(waitForLog(u"Started Recording"_s, 60000));
    QString main;
    ASSERT_TRUE(
        X11Desktop::waitFor([&] { return !(main = windowOf(p, u"^Quorvel Professional"_s)).isEmpty(); }));
    ASSERT_TRUE(xdotool({ u"windowactivate"_s, u"--sync"_s, main }));
    ASSERT_TRUE(xdotool({ u"key"_s, u"--clearmodifiers"_s, u"alt+u"_s }));
    QString tools;
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !(tools = windowOf(p, u"^Lookup Tools$"_s)).isEmpty(); }))
        << "Alt+U did not open the lookup tools";
    ASSERT_TRUE(xdotool({ u"windowactivate"_s, u"--sync"_s, tools }));
    ASSERT_TRUE(xdotool({ u"key"_s, u"--delay"_s, u"80"_s, u"Right"_s, u"alt+s"_s, u"ctrl+a"_s }));
    ASSERT_TRUE(
        xdotool({ u"type"_s, u"--delay"_s, u"30"_s, u"127.0.0.1:"_s + QString::number(flood.port()) }));
    ASSERT_TRUE(xdotool({ u"key"_s, u"--delay"_s, u"80"_s, u"shift+Tab"_s, u"ctrl+a"_s }));
    ASSERT_TRUE(xdotool({ u"type"_s, u"--delay"_s, u"30"_s, u"flood.test"_s }));
    ASSERT_TRUE(xdotool({ u"key"_s, u"Return"_s }));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !flood.queries().isEmpty(); }))
        << "the whois query did not reach the server";
    EXPECT_EQ(flood.queries().first(), QByteArray("flood.test\r\n"));

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(300000)) << "the program did not end";
    // An orderly end of an idle program takes a moment here (its files are written and synced);
    // the answer's flood must add nothing near the minutes it once did.
    EXPECT_LT(sinceSignal.elapsed(), 5000);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(logText().contains(u"Quorvel shutdown"_s));
}

} // namespace
