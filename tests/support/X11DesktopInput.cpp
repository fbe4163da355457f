// Input, window queries and waiting of the desktop test harness.
#include "tests/support/X11Desktop.h"

#include "tests/support/X11Desktop_p.h"

// Standard error is kept apart and discarded, so only the program's output comes back; on a
// time-out the process is killed and reaped for up to a second, and the result is a null string
// with -1 as exit code.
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
    // A program that crashed also reports -1, not its raw exit code.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QRect X11Desktop::windowGeometry(quintptr window) const
{
    if (!d->conn)
        return QRect();
    // Both requests are sent before either reply is awaited; the size comes from the geometry,
    // while the position comes from translating the window's origin into root coordinates, since
    // geometry's x and y are relative to the parent, e.g. an icon at (4,4) inside a dock at
    // (1200,0) yields (1204,4).
    auto gc = xcb_get_geometry(d->conn, xcb_drawable_t(window));
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d->conn, gc, nullptr);
    auto tc = xcb_translate_coordinates(d->conn, xcb_window_t(window), d->root(), 0, 0);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(d->conn, tc, nullptr);
    QRect r;
    if (g && t)
        r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    // free() of a null reply does nothing, so a failed request needs no separate case.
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
    // Zero stands for no parent and for a window the server could not describe.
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
        // The 50 ms margin goes beyond the double-click interval, e.g. with 400 ms the next click
        // waits until more than 450 ms have passed, giving up after 1450 ms.
        const int gap = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
        waitFor([&] { return d->lastInput.elapsed() > gap; }, gap + 1000);
    }
    // The timer restarts as this input begins, so the gap is measured from one input to the next.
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
    // Both clicks come from one xdotool run, 60 ms apart, instead of two calls that spaceInput
    // would separate.
    run(u"xdotool"_s,
        { u"mousemove"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s, u"--repeat"_s,
            u"2"_s, u"--delay"_s, u"60"_s, QString::number(button) },
        &rc);
    return rc == 0;
}

bool X11Desktop::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Posted events are delivered explicitly too, then the loop blocks briefly for new ones.
    while (!done()) {
        // done() is asked once more after the deadline, so a condition met during the last wait
        // still counts.
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        // Wait for new events without burning the CPU, for at most 20 ms.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}
