/*
 * Holds the harness's children and its X connection: each child is a forked process whose pid the
 * Impl tracks until it is reaped, with its output in a log named after the program inside one
 * temporary folder. spawn builds each child's environment from the process's own, with the
 * desktop's display, bus and config folder in place of the inherited ones; readLine collects the
 * one line a child writes to a pipe at start, and waitReady polls a readiness check while the
 * child lives. The X helpers answer readiness questions through the connection start() opens;
 * trayOwned and wmRunning report false while there is none.
 */
#pragma once

// The inside of the desktop test harness (tests/support/X11Desktop.h): child processes and the X
// connection used for readiness checks. Shared by its two source files only.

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

namespace x11desktop {

// One 15 s budget for each peer to become ready and for readLine to get its line; the stop calls
// of X11Desktop reuse it.
constexpr int kStartTimeoutMs = 15000;

// A plain sleep that needs no event loop, usable before any QCoreApplication exists.
inline void pause20ms()
{
    const timespec ts { 0, 20 * 1000 * 1000 };
    nanosleep(&ts, nullptr);
}

struct Child {
    QString name;
    // -1 while nothing runs or after the child was reaped; stop and alive treat any value up to 0
    // as no child.
    pid_t pid = -1;
};

} // namespace x11desktop

using namespace x11desktop;

struct X11Desktop::Impl {
    QTemporaryDir dir;
    QString display;
    QString bus;
    Child xvfb, wm, dbus, dunst, tray;
    xcb_connection_t* conn = nullptr;
    int screen = 0;
    // Invalid until the first click; spaceInput restarts it at each input.
    QElapsedTimer lastInput;

    // The environment of every peer: ours, with the desktop's display and bus, and a configuration
    // folder of its own so no user setting reaches the peers.
    std::vector<QByteArray> environment() const
    {
        // Inherited values of the overridden variables are dropped first so each appears once,
        // e.g. an inherited DISPLAY=:0 gives way to the desktop's own.
        std::vector<QByteArray> env;
        const QStringList skip { u"DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s, u"XDG_CONFIG_HOME"_s,
            u"WAYLAND_DISPLAY"_s };
        for (const QString& kv : QProcessEnvironment::systemEnvironment().toStringList()) {
            if (!skip.contains(kv.section(u'=', 0, 0)))
                env.push_back(kv.toLocal8Bit());
        }
        // Display and bus are added only once known, so Xvfb itself gets no DISPLAY and
        // dbus-daemon no bus address.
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
        // The program name also names the log, so children of the same program, such as the
        // dunstctl probes, append to one log.
        child.name = argv.first();
        std::vector<QByteArray> args;
        for (const QString& a : argv)
            args.push_back(a.toLocal8Bit());
        std::vector<char*> cargs;
        for (auto& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        // Every buffer is built before the fork, because the child may only make async-signal-safe
        // calls and so cannot allocate.
        std::vector<QByteArray> env = environment();
        std::vector<char*> cenv;
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        const QByteArray log = QFile::encodeName(dir.path() + u'/' + child.name + u".log"_s);
        const int logFd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Taken before the fork so the child can tell whether its parent already died.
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
                // When passFd is already 3, dup2 changes nothing and close-on-exec stays set, so
                // the flag is cleared explicitly; every descriptor above 3 is then closed, leaving
                // the child stdin, stdout, stderr and the pipe.
                dup2(passFd, 3);
                fcntl(3, F_SETFD, 0);
                close_range(4, ~0U, 0);
            } else {
                close_range(3, ~0U, 0);
            }
            // Searches PATH for the program and runs it with the built environment; 127 reports
            // that it could not run.
            execvpe(cargs[0], cargs.data(), cenv.data());
            _exit(127);
        }
        ::close(logFd);
        ::close(nullFd);
        child.pid = pid;
        // A failed fork leaves pid -1 and returns false.
        return pid > 0;
    }

    bool alive(Child& child)
    {
        if (child.pid <= 0)
            return false;
        int status = 0;
        // A non-blocking reap: a child that has exited is collected here and marked gone, so stop
        // will not signal its old pid.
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
        // SIGTERM first, SIGKILL after 3 s; either way the child is reaped so no zombie remains.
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
        // poll waits at most the remaining time but at least 1 ms, and a time-out or interrupted
        // poll just loops until the deadline; a read of 0 means the child closed its end.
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
        // Only the text before the first newline counts, trimmed, e.g. "99\n" gives "99"; without
        // a newline the result is empty.
        return line.contains('\n') ? QString::fromLocal8Bit(line.left(line.indexOf('\n'))).trimmed()
                                   : QString();
    }

    // Polls a condition every 20 ms while the child lives, for at most the start time-out.
    bool waitReady(Child& child, const std::function<bool()>& ready)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kStartTimeoutMs) {
            // ready() is asked before the liveness check, so a child that signals readiness and
            // then exits still counts as started.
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
        // XCB_ATOM_NONE when the request failed; only_if_exists is 0, so the server creates the
        // atom when it is new.
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }

    xcb_window_t root() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        // Walks to the screen the connection was opened for, stopping early if the server has
        // fewer screens.
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data->root;
    }

    bool trayOwned() const
    {
        if (!conn)
            return false;
        // The tray selection is per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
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
        auto cookie
            = xcb_get_property(conn, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(conn, cookie, nullptr);
        // Only whether the property holds a value is checked, not which window it names.
        const bool set = reply && xcb_get_property_value_length(reply) > 0;
        free(reply);
        return set;
    }

    // Runs a program to its end with the desktop's environment (used before the QApplication exists).
    int runQuiet(const QStringList& argv)
    {
        // A fresh Child each call: its pid is reaped here and never stored in the Impl.
        Child c;
        if (!spawn(c, argv))
            return -1;
        int status = 0;
        QElapsedTimer t;
        t.start();
        while (waitpid(c.pid, &status, WNOHANG) == 0) {
            // The program gets 5 s; a killed or crashed one counts as -1, like one that could not
            // be started.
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
        // Only the last 2000 bytes go into the reason; empty when the log cannot be opened.
        return QString::fromLocal8Bit(f.readAll().right(2000));
    }
};
