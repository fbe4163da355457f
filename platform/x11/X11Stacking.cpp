/*
 * Sets or removes WM_TRANSIENT_FOR through the application's X connection: a nonzero owner is
 * written as a single WINDOW value, owner 0 deletes the property, and without a connection or a
 * window nothing happens.
 */
#include "platform/x11/X11Stacking.h"

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace X11Stacking {

void setTransientFor(quintptr window, quintptr owner)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window)
        return;
    if (owner) {
        const auto ownerWindow = xcb_window_t(owner);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR,
            XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
    } else {
        xcb_delete_property(c, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

} // namespace X11Stacking
