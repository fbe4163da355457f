#pragma once

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

// What a bar docked to a screen edge needs from the desktop: its window marked as a dock, a strip
// of the screen reserved for it (other windows, maximised ones too, stay out), the work area that
// the other windows' reservations leave, and the one auto-hidden bar per edge.
//
// Rectangles are in the root window's device pixels (the caller scales from logical pixels).
// Windows are native window ids (QWidget::winId()). The real shell is the X11 one
// (platform/x11/X11DesktopShell.h): the dock window type and the EWMH strut properties, which
// every standards-following window manager honours. Where the session cannot reserve an edge,
// UnavailableDesktopShell says why and the bar floats.
class DesktopShell {
public:
    enum class Edge {
        Left,
        Top,
        Right,
        Bottom,
    };

    virtual ~DesktopShell() = default;

    // Whether this desktop can reserve an edge; when not, why (a sentence for the user).
    virtual bool canReserve() const = 0;
    virtual QString whyNot() const = 0;
    // The reason once: the first call gives whyNot() (empty when the shell can reserve), later
    // calls give an empty text, so that the user is told once per run.
    QString takeNotice();

    // Marks a created window, before it is shown, as a dock (undecorated, on every desktop, in the
    // dock layer) or as an ordinary utility window. A window manager reads the type when it maps
    // the window, so a change needs the window hidden and shown again.
    virtual void setDockType(quintptr window, bool dock) = 0;
    // Reserves the strip at an edge for the window (an empty strip keeps nothing reserved, as
    // for a floating or auto-hidden bar).
    virtual void reserve(quintptr window, Edge edge, const QRect& strip) = 0;
    // Removes the window's reservation altogether.
    virtual void release(quintptr window) = 0;
    // The part of monitor that the reservations of every other window leave; nullopt when the
    // desktop does not tell (then the caller falls back on the toolkit's available geometry).
    virtual std::optional<QRect> workAreaWithout(quintptr window, const QRect& monitor) = 0;

    // Calls changed on the GUI thread, until unwatchReservations with the same watcher, whenever
    // other windows may have changed what they reserve (a panel came or went) though the work area
    // may not show it (the watcher's own strip can cover theirs). A desktop that cannot reserve
    // never calls it.
    virtual void watchReservations(const void* watcher, std::function<void()> changed);
    virtual void unwatchReservations(const void* watcher);

    // The auto-hidden bar of each edge: one per edge. setAutoHideBar(on) is granted when the edge
    // has none or has this window; off gives the edge up when the window holds it.
    bool setAutoHideBar(quintptr window, Edge edge, bool on);
    // The window holding the edge's auto-hide place, 0 for none.
    quintptr autoHideBar(Edge edge) const;

private:
    QMap<int, quintptr> m_autoHide;
    bool m_noticeGiven = false;
};

// A desktop that cannot reserve an edge (a Wayland session, no display): every call does nothing.
class UnavailableDesktopShell final : public DesktopShell {
public:
    explicit UnavailableDesktopShell(QString why)
        : m_why(std::move(why))
    {
    }
    bool canReserve() const override { return false; }
    QString whyNot() const override { return m_why; }
    void setDockType(quintptr, bool) override { }
    void reserve(quintptr, Edge, const QRect&) override { }
    void release(quintptr) override { }
    std::optional<QRect> workAreaWithout(quintptr, const QRect&) override { return std::nullopt; }

private:
    QString m_why;
};

// The EWMH reservation arithmetic (no X calls; the X11 shell and its tests use it).
namespace Struts {

// _NET_WM_STRUT_PARTIAL: left, right, top, bottom, left_start_y, left_end_y, right_start_y,
// right_end_y, top_start_x, top_end_x, bottom_start_x, bottom_end_x. Each width is measured from
// its edge of the root window, each range is inclusive.
using Partial = std::array<quint32, 12>;

// The reservation of strip (root pixels) at an edge of a root window of the given size: a top strip
// reserves down to its bottom, a bottom strip up from its top, and so on, across the strip's own
// span. An empty strip reserves nothing (all zero).
Partial forStrip(DesktopShell::Edge edge, const QRect& strip, QSize root);
// The legacy _NET_WM_STRUT: the first four values.
std::array<quint32, 4> legacy(const Partial& partial);
// A legacy strut as a partial one: each width across the whole root window.
Partial fromLegacy(const std::array<quint32, 4>& strut, QSize root);
// The part of monitor (root pixels) that the reservations leave, as a window manager computes
// it: a reservation counts for the monitor when its span meets the monitor and it reaches into it.
QRect workArea(const QRect& monitor, QSize root, const std::vector<Partial>& reservations);

} // namespace Struts
