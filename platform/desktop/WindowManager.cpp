#include "platform/desktop/WindowManager.h"

#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace WindowManager {

namespace {

    xcb_atom_t atom(xcb_connection_t* c, const char* name)
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // The window a WINDOW property of w names, or XCB_WINDOW_NONE.
    xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
    {
        xcb_get_property_reply_t* reply
            = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t value = xcb_window_t(XCB_WINDOW_NONE);
        if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32
            && xcb_get_property_value_length(reply) >= int(sizeof(xcb_window_t)))
            std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
        std::free(reply);
        return value;
    }

} // namespace

std::optional<bool> running()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (!screen || check == XCB_ATOM_NONE)
        return false;
    // A window manager that ended may leave the property on the root: the window it names must
    // still exist and name itself.
    const xcb_window_t w = windowProperty(c, screen->root, check);
    return w != XCB_WINDOW_NONE && windowProperty(c, w, check) == w;
}

} // namespace WindowManager
