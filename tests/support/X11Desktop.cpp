#include "tests/support/X11Desktop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

X11Desktop* g_instance = nullptr;
QString g_reason = u"not started"_s;

constexpr int kStartTimeoutMs = 15000;

void pause20ms()
{
    const timespec ts { 0, 20 * 1000 * 1000 };
    nanosleep(&ts, nullptr);
}

struct Child {
    QString name;
    pid_t pid = -1;
};

} // namespace

struct X11Desktop::Impl {
    QTemporaryDir dir;
    QString display;
    QString bus;
    Child xvfb, wm, dbus, dunst, tray;
    xcb_connection_t* conn = nullptr;
    int screen = 0;
    QElapsedTimer lastInput;

    // The environment of every peer: ours, with the desktop's display and bus, and a configuration
    // folder of its own so no user setting reaches the peers.
    std::vector<QByteArray> environment() const
    {
        std::vector<QByteArray> env;
        const QStringList skip { u"DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s, u"XDG_CONFIG_HOME"_s,
                                 u"WAYLAND_DISPLAY"_s };
        for (const QString& kv : QProcessEnvironment::systemEnvironment().toStringList()) {
            if (!skip.contains(kv.section(u'=', 0, 0)))
                env.push_back(kv.toLocal8Bit());
        }
        if (!display.isEmpty())
            env.push_back("DISPLAY=" + display.toLocal8Bit());
        if (!bus.isEmpty())
            env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.toLocal8Bit());
        env.push_back("XDG_CONFIG_HOME=" + QFile::encodeName(dir.path() + u"/config"_s));
        return env;
    }

    // Starts argv with its output in <name>.log; passFd, when given, becomes the child's fd 3.
    bool spawn(Child& child, const QStringList& argv, int passFd = -1)
    {
        child.name = argv.first();
        std::vector<QByteArray> args;
        for (const QString& a : argv)
            args.push_back(a.toLocal8Bit());
        std::vector<char*> cargs;
        for (auto& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        std::vector<QByteArray> env = environment();
        std::vector<char*> cenv;
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        const QByteArray log = QFile::encodeName(dir.path() + u'/' + child.name + u".log"_s);
        const int logFd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // Only async-signal-safe calls from here on: the parent may have threads.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            dup2(nullFd, 0);
            dup2(logFd, 1);
            dup2(logFd, 2);
            if (passFd >= 0) {
                dup2(passFd, 3);
                fcntl(3, F_SETFD, 0);
                close_range(4, ~0U, 0);
            } else {
                close_range(3, ~0U, 0);
            }
            execvpe(cargs[0], cargs.data(), cenv.data());
            _exit(127);
        }
        ::close(logFd);
        ::close(nullFd);
        child.pid = pid;
        return pid > 0;
    }

    bool alive(Child& child)
    {
        if (child.pid <= 0)
            return false;
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            return false;
        }
        return true;
    }

    void stop(Child& child)
    {
        if (child.pid <= 0)
            return;
        kill(child.pid, SIGTERM);
        QElapsedTimer t;
        t.start();
        int status = 0;
        while (waitpid(child.pid, &status, WNOHANG) == 0) {
            if (t.elapsed() > 3000) {
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                break;
            }
            pause20ms();
        }
        child.pid = -1;
    }

    // Reads one line that a child writes to the pipe (Xvfb's display number, the bus address).
    static QString readLine(int fd, int timeoutMs)
    {
        QByteArray line;
        QDeadlineTimer deadline(timeoutMs);
        while (!line.contains('\n') && !deadline.hasExpired()) {
            pollfd p { fd, POLLIN, 0 };
            if (poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            line.append(buf, n);
        }
        return line.contains('\n') ? QString::fromLocal8Bit(line.left(line.indexOf('\n'))).trimmed() : QString();
    }

    // Polls a condition every 20 ms while the child lives, for at most the start time-out.
    bool waitReady(Child& child, const std::function<bool()>& ready)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kStartTimeoutMs) {
            if (ready())
                return true;
            if (!alive(child))
                return false;
            pause20ms();
        }
        return false;
    }

    xcb_atom_t atom(const char* name) const
    {
        auto cookie = xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(conn, cookie, nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }

    xcb_window_t root() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data->root;
    }

    bool trayOwned() const
    {
        if (!conn)
            return false;
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        auto cookie = xcb_get_selection_owner(conn, atom(name.constData()));
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(conn, cookie, nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        free(reply);
        return owned;
    }

    bool wmRunning() const
    {
        if (!conn)
            return false;
        auto cookie = xcb_get_property(conn, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(conn, cookie, nullptr);
        const bool set = reply && xcb_get_property_value_length(reply) > 0;
        free(reply);
        return set;
    }

    // Runs a program to its end with the desktop's environment (used before the QApplication exists).
    int runQuiet(const QStringList& argv)
    {
        Child c;
        if (!spawn(c, argv))
            return -1;
        int status = 0;
        QElapsedTimer t;
        t.start();
        while (waitpid(c.pid, &status, WNOHANG) == 0) {
            if (t.elapsed() > 5000) {
                kill(c.pid, SIGKILL);
                waitpid(c.pid, &status, 0);
                return -1;
            }
            pause20ms();
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QString logOf(const Child& c) const
    {
        QFile f(dir.path() + u'/' + c.name + u".log"_s);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLocal8Bit(f.readAll().right(2000));
    }
};

X11Desktop::X11Desktop()
    : d(std::make_unique<Impl>())
{
}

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
    QStringList needed { u"Xvfb"_s };
    if (options.windowManager)
        needed << u"openbox"_s;
    if (options.notifications)
        needed << u"dbus-daemon"_s << u"dunst"_s << u"dunstctl"_s;
    if (options.tray)
        needed << u"trayer"_s;
    needed << u"xdotool"_s;
    QStringList missing;
    for (const QString& p : needed) {
        if (QStandardPaths::findExecutable(p).isEmpty())
            missing << p;
    }
    if (!missing.isEmpty()) {
        g_reason = missing.join(u", "_s) + u" not installed (scripts/setup installs the desktop peers)"_s;
        return false;
    }
    if (!d->dir.isValid()) {
        g_reason = u"no temporary folder"_s;
        return false;
    }
    QDir().mkpath(d->dir.path() + u"/config"_s);
    auto fail = [this](const QString& why, const Child* c) {
        g_reason = why;
        if (c)
            g_reason += u"; its log: "_s + d->logOf(*c);
        stop();
        return false;
    };

    // The display: Xvfb picks a free number and writes it to the pipe once it accepts connections.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail(u"pipe failed"_s, nullptr);
    d->spawn(d->xvfb, { u"Xvfb"_s, u"-displayfd"_s, u"3"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                        u"-nolisten"_s, u"tcp"_s, u"-noreset"_s },
             fds[1]);
    ::close(fds[1]);
    const QString number = Impl::readLine(fds[0], kStartTimeoutMs);
    ::close(fds[0]);
    if (number.isEmpty())
        return fail(u"Xvfb did not start"_s, &d->xvfb);
    d->display = u':' + number;
    d->conn = xcb_connect(d->display.toLocal8Bit().constData(), &d->screen);
    if (xcb_connection_has_error(d->conn))
        return fail(u"cannot connect to Xvfb"_s, &d->xvfb);

    if (options.windowManager) {
        d->spawn(d->wm, { u"openbox"_s, u"--sm-disable"_s });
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
        conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
                   + d->dir.path().toHtmlEscaped().toUtf8()
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\""
                     " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        conf.close();
        if (pipe2(fds, O_CLOEXEC) != 0)
            return fail(u"pipe failed"_s, nullptr);
        d->spawn(d->dbus, { u"dbus-daemon"_s, u"--config-file="_s + busConfig, u"--nofork"_s, u"--nopidfile"_s,
                            u"--print-address=3"_s },
                 fds[1]);
        ::close(fds[1]);
        d->bus = Impl::readLine(fds[0], kStartTimeoutMs);
        ::close(fds[0]);
        if (d->bus.isEmpty())
            return fail(u"dbus-daemon did not start"_s, &d->dbus);
        // dunst's defaults, but reading markup in the body, as most desktops' servers do.
        QFile rc(d->dir.path() + u"/dunstrc"_s);
        if (!rc.open(QIODevice::WriteOnly) || rc.write("[global]\nmarkup = full\n") < 0)
            return fail(u"cannot write the dunst configuration"_s, nullptr);
        rc.close();
        if (!startNotifications())
            return fail(u"dunst did not start"_s, &d->dunst);
    }
    if (options.tray && !startTray())
        return fail(u"trayer did not start"_s, &d->tray);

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
    if (g_instance == this)
        g_instance = nullptr;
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
    d->spawn(d->tray, { u"trayer"_s, u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                        u"request"_s, u"--height"_s, u"32"_s, u"--SetDockType"_s, u"true"_s });
    return d->waitReady(d->tray, [this] { return d->trayOwned(); });
}

bool X11Desktop::stopNotifications()
{
    d->stop(d->dunst);
    // Gone when the bus no longer knows the service (dunstctl then fails).
    QElapsedTimer t;
    t.start();
    while (d->runQuiet({ u"dunstctl"_s, u"is-paused"_s }) == 0 && t.elapsed() < kStartTimeoutMs)
        pause20ms();
    return d->runQuiet({ u"dunstctl"_s, u"is-paused"_s }) != 0;
}

bool X11Desktop::startNotifications()
{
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
    return d->dunst.pid > 0 && d->runQuiet({ u"dunstctl"_s, u"is-paused"_s }) == 0;
}

QString X11Desktop::run(const QString& program, const QStringList& args, int* exitCode, int timeoutMs) const
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        if (exitCode)
            *exitCode = -1;
        return QString();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QRect X11Desktop::windowGeometry(quintptr window) const
{
    if (!d->conn)
        return QRect();
    auto gc = xcb_get_geometry(d->conn, xcb_drawable_t(window));
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d->conn, gc, nullptr);
    auto tc = xcb_translate_coordinates(d->conn, xcb_window_t(window), d->root(), 0, 0);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(d->conn, tc, nullptr);
    QRect r;
    if (g && t)
        r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    free(g);
    free(t);
    return r;
}

quintptr X11Desktop::windowParent(quintptr window) const
{
    if (!d->conn)
        return 0;
    auto c = xcb_query_tree(d->conn, xcb_window_t(window));
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(d->conn, c, nullptr);
    const quintptr parent = r ? r->parent : 0;
    free(r);
    return parent;
}

quintptr X11Desktop::rootWindow() const
{
    return d->conn ? d->root() : 0;
}

// Input of one test must not pair up with the last of another into a double click: each new click
// waits until the desktop's double-click time has passed since the last one.
void X11Desktop::spaceInput() const
{
    if (d->lastInput.isValid()) {
        const int gap = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
        waitFor([&] { return d->lastInput.elapsed() > gap; }, gap + 1000);
    }
    d->lastInput.start();
}

bool X11Desktop::click(QPoint global, int button) const
{
    spaceInput();
    int rc = -1;
    run(u"xdotool"_s,
        { u"mousemove"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s,
          QString::number(button) },
        &rc);
    return rc == 0;
}

bool X11Desktop::doubleClick(QPoint global, int button) const
{
    spaceInput();
    int rc = -1;
    run(u"xdotool"_s,
        { u"mousemove"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s,
          u"--repeat"_s, u"2"_s, u"--delay"_s, u"60"_s, QString::number(button) },
        &rc);
    return rc == 0;
}

bool X11Desktop::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        // Wait for new events without burning the CPU, for at most 20 ms.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}
