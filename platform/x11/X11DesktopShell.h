#pragma once

#include <memory>

#include "platform/DesktopShell.h"

struct xcb_connection_t;

// The desktop shell of an X11 session, spoken through the toolkit's own X connection:
// - the dock type is _NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_DOCK with _NET_WM_DESKTOP =
//   0xFFFFFFFF, on every desktop (an ordinary window gets _NET_WM_WINDOW_TYPE_UTILITY back and the
//   desktop the window manager gives it);
// - a reservation is _NET_WM_STRUT_PARTIAL with the legacy _NET_WM_STRUT beside it; the window
//   manager recomputes _NET_WORKAREA and keeps other windows out of the strip. The server drops
//   the properties with the window, so a process that dies gives its space back;
// - the work area left by the others is computed from the struts of every managed window
//   (_NET_CLIENT_LIST) but ours, as the window manager does; without a client list (no EWMH
//   window manager) it is not known.
class X11DesktopShell final : public DesktopShell {
public:
    // The shell of the running application's X connection.
    explicit X11DesktopShell(xcb_connection_t* connection);
    ~X11DesktopShell() override;
    X11DesktopShell(const X11DesktopShell&) = delete;
    X11DesktopShell& operator=(const X11DesktopShell&) = delete;

    // The shell for this session: the X11 one when the application runs on X11 (platform "xcb"),
    // else one that says why a bar cannot dock. Needs the application object.
    static std::unique_ptr<DesktopShell> forSession();

    bool canReserve() const override { return true; }
    QString whyNot() const override { return {}; }
    void setDockType(quintptr window, bool dock) override;
    void reserve(quintptr window, Edge edge, const QRect& strip) override;
    void release(quintptr window) override;
    std::optional<QRect> workAreaWithout(quintptr window, const QRect& monitor) override;
    // Watches the root window's client list: a window that comes or goes may hold a strut.
    void watchReservations(const void* watcher, std::function<void()> changed) override;
    void unwatchReservations(const void* watcher) override;

private:
    struct Atoms;
    class RootWatch;
    QSize rootSize() const;
    xcb_connection_t* m_connection;
    std::unique_ptr<Atoms> m_atoms;
    std::unique_ptr<RootWatch> m_watch;
};
