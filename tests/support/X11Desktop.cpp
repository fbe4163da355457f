/*
 * Starts and stops the private X desktop that x11 tests run against, and keeps the process-wide
 * record of which desktop runs and why none does. start() first checks that every needed program
 * is installed, then brings up Xvfb, the window manager, a private bus with dunst, and the tray in
 * that order, each waiting for its readiness check before the next begins. Any failure records a
 * reason, stops whatever already runs and returns false. Only on full success does it point the
 * process's DISPLAY, bus address and Qt platform at the desktop and publish itself through
 * instance(); the peer calls stop and restart single children through the shared Impl.
 */
#include "tests/support/X11Desktop.h"

#include "tests/support/X11Desktop_p.h"

#include <QHash>

namespace {
// Set only by a start() that succeeded and cleared by stop() of that same object;
// QRV_REQUIRE_DESKTOP skips while it is null.
X11Desktop* g_instance = nullptr;
// Stays "not started" until a start() runs; a successful start empties it, and a failed one
// replaces it with the cause.
QString g_reason = u"not started"_s;
} // namespace

X11Desktop::X11Desktop()
    : d(std::make_unique<Impl>())
{
}

// Stops the peers so no child outlives the object, even when a test never calls stop().
X11Desktop::~X11Desktop()
{
    stop();
}

X11Desktop* X11Desktop::instance()
{
    return g_instance;
}

QString X11Desktop::reason()
{
    return g_reason;
}

QString X11Desktop::display() const
{
    return d->display;
}

QString X11Desktop::busAddress() const
{
    return d->bus;
}

bool X11Desktop::start(const Options& options)
{
    // Xvfb and xdotool are always needed; the other programs only for the peers the options ask
    // for, so with every option off the list is just Xvfb and xdotool.
    QStringList needed { u"Xvfb"_s };
    if (options.windowManager)
        needed << u"openbox"_s;
    if (options.notifications)
        needed << u"dbus-daemon"_s << u"dunst"_s << u"dunstctl"_s;
    if (options.tray)
        needed << u"trayer"_s;
    needed << u"xdotool"_s;
    // The Debian package of each program, which the reason names.
    const QHash<QString, QString> packages { { u"Xvfb"_s, u"xvfb"_s }, { u"openbox"_s, u"openbox"_s },
        { u"dbus-daemon"_s, u"dbus-daemon"_s }, { u"dunst"_s, u"dunst"_s }, { u"dunstctl"_s, u"dunst"_s },
        { u"trayer"_s, u"trayer"_s }, { u"xdotool"_s, u"xdotool"_s } };
    QStringList missing;
    for (const QString& p : needed) {
        // Looking each program up in PATH before anything starts turns a missing one into a skip
        // reason that names its package, instead of a failed spawn.
        if (QStandardPaths::findExecutable(p).isEmpty())
            missing << p + u" (Debian package "_s + packages.value(p) + u')';
    }
    if (!missing.isEmpty()) {
        // Lists every missing program with its package in one reason, e.g. two missing peers give
        // two entries joined by a comma.
        g_reason = missing.join(u", "_s) + u" not installed (scripts/setup installs the desktop peers)"_s;
        return false;
    }
    if (!d->dir.isValid()) {
        g_reason = u"no temporary folder"_s;
        return false;
    }
    // Every peer gets <dir>/config as XDG_CONFIG_HOME (see Impl::environment), so the folder must
    // exist before the first spawn.
    QDir().mkpath(d->dir.path() + u"/config"_s);
    // Every failure from here on goes through this: the reason gets the tail of the child's log
    // when there is a child to blame, and stop() tears down whatever already runs, skipping
    // children that have no pid.
    auto fail = [this](const QString& why, const Child* c) {
        g_reason = why;
        if (c)
            g_reason += u"; its log: "_s + d->logOf(*c);
        stop();
        return false;
    };

    // The display: Xvfb picks a free number and writes it to the pipe once it accepts connections.
    int fds[2];
    // O_CLOEXEC keeps both ends out of every other child; spawn clears the flag only on the
    // child's fd 3, and the parent closes its write end right after, so the read sees end of file
    // if Xvfb dies without writing.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail(u"pipe failed"_s, nullptr);
    d->spawn(d->xvfb,
        { u"Xvfb"_s, u"-displayfd"_s, u"3"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s,
            u"tcp"_s, u"-noreset"_s },
        fds[1]);
    ::close(fds[1]);
    // Xvfb writes its display number and a newline once it accepts connections, e.g. "99" gives
    // the display ":99"; an empty result means a time-out, end of file or a partial line.
    const QString number = Impl::readLine(fds[0], kStartTimeoutMs);
    ::close(fds[0]);
    if (number.isEmpty())
        return fail(u"Xvfb did not start"_s, &d->xvfb);
    d->display = u':' + number;
    // This connection is kept for the readiness checks and window queries; d->screen receives the
    // screen number from the display name.
    d->conn = xcb_connect(d->display.toLocal8Bit().constData(), &d->screen);
    if (xcb_connection_has_error(d->conn))
        return fail(u"cannot connect to Xvfb"_s, &d->xvfb);

    if (options.windowManager) {
        d->spawn(d->wm, { u"openbox"_s, u"--sm-disable"_s });
        // Openbox counts as ready once it sets _NET_SUPPORTING_WM_CHECK on the root window; the
        // wait gives up early if openbox exits first.
        if (!d->waitReady(d->wm, [this] { return d->wmRunning(); }))
            return fail(u"openbox did not start"_s, &d->wm);
    }
    if (options.notifications) {
        // A bus of our own with no service folders: nothing is started behind our back by
        // activation (a second dunst would escape the stop by pid).
        const QString busConfig = d->dir.path() + u"/bus.conf"_s;
        QFile conf(busConfig);
        if (!conf.open(QIODevice::WriteOnly))
            return fail(u"cannot write the bus configuration"_s, nullptr);
        // The bus listens on a fresh socket in the temporary folder with a policy that allows
        // owning any name and eavesdropping; the path is HTML-escaped because it goes into XML.
        conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
            + d->dir.path().toHtmlEscaped().toUtf8()
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\""
              " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        conf.close();
        if (pipe2(fds, O_CLOEXEC) != 0)
            return fail(u"pipe failed"_s, nullptr);
        d->spawn(d->dbus,
            { u"dbus-daemon"_s, u"--config-file="_s + busConfig, u"--nofork"_s, u"--nopidfile"_s,
                u"--print-address=3"_s },
            fds[1]);
        ::close(fds[1]);
        // --print-address=3 makes dbus-daemon write its address as one line to the pipe once it
        // listens.
        d->bus = Impl::readLine(fds[0], kStartTimeoutMs);
        ::close(fds[0]);
        if (d->bus.isEmpty())
            return fail(u"dbus-daemon did not start"_s, &d->dbus);
        // dunst's defaults, but reading markup in the body, as most desktops' servers do.
        QFile rc(d->dir.path() + u"/dunstrc"_s);
        // startNotifications reads this file, so it must exist before dunst starts; a later
        // restart of dunst reuses it.
        if (!rc.open(QIODevice::WriteOnly) || rc.write("[global]\nmarkup = full\n") < 0)
            return fail(u"cannot write the dunst configuration"_s, nullptr);
        rc.close();
        if (!startNotifications())
            return fail(u"dunst did not start"_s, &d->dunst);
    }
    // startTray waits until the _NET_SYSTEM_TRAY_S<screen> selection has an owner or trayer exits.
    if (options.tray && !startTray())
        return fail(u"trayer did not start"_s, &d->tray);

    // The environment changes only after every peer started, so a failed start leaves the
    // process's variables as they were; WAYLAND_DISPLAY is removed so Qt cannot pick a Wayland
    // session over the xcb platform set here.
    qputenv("DISPLAY", d->display.toLocal8Bit());
    qunsetenv("WAYLAND_DISPLAY");
    if (!d->bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", d->bus.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    g_instance = this;
    g_reason.clear();
    return true;
}

void X11Desktop::stop()
{
    // Only the desktop that published itself clears instance(); stopping any other object leaves
    // the published one alone.
    if (g_instance == this)
        g_instance = nullptr;
    // Peers go in reverse order of starting, and the X connection closes before Xvfb stops, so the
    // display goes last.
    d->stop(d->tray);
    d->stop(d->dunst);
    d->stop(d->dbus);
    d->stop(d->wm);
    if (d->conn) {
        xcb_disconnect(d->conn);
        d->conn = nullptr;
    }
    d->stop(d->xvfb);
}

bool X11Desktop::stopTray()
{
    // Once trayer is stopped, this waits until the server reports no owner of the tray selection,
    // up to the start time-out, so the test sees the tray truly gone.
    d->stop(d->tray);
    // Gone when the selection has no owner any more.
    QElapsedTimer t;
    t.start();
    while (d->trayOwned() && t.elapsed() < kStartTimeoutMs)
        pause20ms();
    return !d->trayOwned();
}

bool X11Desktop::startTray()
{
    d->spawn(d->tray,
        { u"trayer"_s, u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s,
            u"--height"_s, u"32"_s, u"--SetDockType"_s, u"true"_s });
    return d->waitReady(d->tray, [this] { return d->trayOwned(); });
}

bool X11Desktop::stopNotifications()
{
    d->stop(d->dunst);
    // Gone when the bus no longer knows the service (dunstctl then fails).
    QElapsedTimer t;
    t.start();
    // dunstctl exits with 0 only while a notification server answers on the bus, so a non-zero
    // status means the name is gone.
    while (d->runQuiet({ u"dunstctl"_s, u"is-paused"_s }) == 0 && t.elapsed() < kStartTimeoutMs)
        pause20ms();
    return d->runQuiet({ u"dunstctl"_s, u"is-paused"_s }) != 0;
}

bool X11Desktop::startNotifications()
{
    // There is no bus when start ran without notifications, so dunst would have nowhere to
    // register.
    if (d->bus.isEmpty())
        return false;
    d->spawn(d->dunst, { u"dunst"_s, u"-config"_s, d->dir.path() + u"/dunstrc"_s });
    return d->waitReady(d->dunst, [this] { return d->runQuiet({ u"dunstctl"_s, u"is-paused"_s }) == 0; });
}

bool X11Desktop::trayReady() const
{
    return d->trayOwned();
}

bool X11Desktop::windowManagerReady() const
{
    return d->wmRunning();
}

bool X11Desktop::notificationsReady() const
{
    // A pid of -1 means the harness stopped dunst; the dunstctl probe catches a server that ended
    // any other way.
    return d->dunst.pid > 0 && d->runQuiet({ u"dunstctl"_s, u"is-paused"_s }) == 0;
}
