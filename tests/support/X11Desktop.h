#pragma once

// A private desktop for the tests labelled "x11": the tests that need a window manager, a tray, a
// notification server or real input.
//
// How to use it
// - Register the test with qrv_test(<name> X11 ...): it gets the label x11 and an entry point
//   (X11TestMain.cpp) that starts this desktop before the QApplication and stops it after.
// - In each test, first QRV_REQUIRE_DESKTOP(): when the desktop could not be started (Xvfb or a peer
//   not installed), the test is reported as skipped with the reason, never passed.
// - X11Desktop::instance() gives the running desktop: run() starts a tool (xdotool, dunstctl, xprop)
//   with the desktop's environment, click()/doubleClick() send real input through xdotool, waitFor()
//   spins the event loop until a condition holds (bounded), restartTray() and the other peer calls
//   kill and restart a peer.
//
// What it starts, in order, each as a child process that is stopped by its pid at the end (and dies
// with the test process should that crash, through PR_SET_PDEATHSIG):
//   Xvfb on a free display (-displayfd), openbox (ready when _NET_SUPPORTING_WM_CHECK is set),
//   a private `dbus-daemon --session` (its address read from --print-address), dunst on that bus with its
//   defaults plus markup in the body (ready when dunstctl answers), and trayer as the XEmbed tray (ready when
//   _NET_SYSTEM_TRAY_S0 has an owner). Logs of the peers go to a temporary folder, printed on failure.
// The process's DISPLAY and DBUS_SESSION_BUS_ADDRESS point at it, and QT_QPA_PLATFORM is xcb.
// Each test executable gets its own desktop, so x11 tests may run in parallel.

#include <functional>
#include <memory>

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class X11Desktop final {
public:
    struct Options {
        bool windowManager = true;
        bool notifications = true;
        bool tray = true;
    };

    X11Desktop();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // Starts the display and the peers; false (with reason()) when something is missing or failed.
    bool start(const Options& options);
    // Stops every peer by its pid, the display last.
    void stop();

    // The running desktop of this process, null when none was started.
    static X11Desktop* instance();
    // Why there is no desktop (the skip message).
    static QString reason();

    QString display() const;
    QString busAddress() const;

    // Runs a program with the desktop's environment; its standard output, or a null string when it
    // could not run or did not end in time. exitCode gets its exit status.
    QString run(const QString& program, const QStringList& args, int* exitCode = nullptr,
        int timeoutMs = 10000) const;
    // Real pointer input at a global position, through the XTEST extension (xdotool). Each call first
    // lets the double-click time pass since the previous one, so clicks never pair up by accident.
    bool click(QPoint global, int button = 1) const;
    bool doubleClick(QPoint global, int button = 1) const;
    // A window as the X server sees it: its rectangle in root coordinates (empty when unknown), its
    // parent (0 for none). Toolkit geometry can be stale for windows that others reparent (tray icons).
    QRect windowGeometry(quintptr window) const;
    quintptr windowParent(quintptr window) const;
    quintptr rootWindow() const;
    // Spins the Qt event loop until done() is true or the time-out passes; returns done().
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

    // The peers one by one, for tests of what happens when one goes away.
    bool stopTray();
    bool startTray();
    bool restartTray() { return stopTray() && startTray(); }
    bool stopNotifications();
    bool startNotifications();
    bool trayReady() const;
    bool windowManagerReady() const;
    bool notificationsReady() const;

private:
    void spaceInput() const;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Skips the current test with the reason when no desktop runs.
#define QRV_REQUIRE_DESKTOP()                                                                                \
    do {                                                                                                     \
        if (!X11Desktop::instance())                                                                         \
            GTEST_SKIP() << "x11 desktop not available: " << X11Desktop::reason().toStdString();             \
    } while (false)
