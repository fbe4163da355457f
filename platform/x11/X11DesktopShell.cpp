#include "platform/x11/X11DesktopShell.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The first root window of the connection (the toolkit's screens share it under RandR).
xcb_window_t rootOf(xcb_connection_t* c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_NONE);
}

} // namespace

struct X11DesktopShell::Atoms {
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t typeDock = XCB_ATOM_NONE;
    xcb_atom_t typeUtility = XCB_ATOM_NONE;
    xcb_atom_t strutPartial = XCB_ATOM_NONE;
    xcb_atom_t strut = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
};

X11DesktopShell::X11DesktopShell(xcb_connection_t* connection)
    : m_connection(connection)
    , m_atoms(std::make_unique<Atoms>())
{
    m_atoms->windowType = internAtom(m_connection, "_NET_WM_WINDOW_TYPE");
    m_atoms->typeDock = internAtom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK");
    m_atoms->typeUtility = internAtom(m_connection, "_NET_WM_WINDOW_TYPE_UTILITY");
    m_atoms->strutPartial = internAtom(m_connection, "_NET_WM_STRUT_PARTIAL");
    m_atoms->strut = internAtom(m_connection, "_NET_WM_STRUT");
    m_atoms->clientList = internAtom(m_connection, "_NET_CLIENT_LIST");
}

X11DesktopShell::~X11DesktopShell() = default;

std::unique_ptr<DesktopShell> X11DesktopShell::forSession()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == u"xcb"_s) {
        if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            if (xcb_connection_t* c = x11->connection())
                return std::make_unique<X11DesktopShell>(c);
        }
    }
    return std::make_unique<UnavailableDesktopShell>(
        u"A bar docked at a screen edge needs an X11 session (this one runs on \""_s + platform
        + u"\"): the view bar floats instead of reserving its edge."_s);
}

void X11DesktopShell::setDockType(quintptr window, bool dock)
{
    if (!window)
        return;
    const xcb_atom_t type = dock ? m_atoms->typeDock : m_atoms->typeUtility;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), m_atoms->windowType,
        XCB_ATOM_ATOM, 32, 1, &type);
    xcb_flush(m_connection);
}

QSize X11DesktopShell::rootSize() const
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    if (!it.rem)
        return {};
    // The setup's size is the one at connection time; RandR may have changed it since.
    const xcb_get_geometry_cookie_t cookie = xcb_get_geometry(m_connection, it.data->root);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_connection, cookie, nullptr);
    QSize size(it.data->width_in_pixels, it.data->height_in_pixels);
    if (g)
        size = QSize(g->width, g->height);
    std::free(g);
    return size;
}

void X11DesktopShell::reserve(quintptr window, Edge edge, const QRect& strip)
{
    if (!window)
        return;
    const Struts::Partial partial = Struts::forStrip(edge, strip, rootSize());
    const std::array<quint32, 4> legacy = Struts::legacy(partial);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), m_atoms->strutPartial,
        XCB_ATOM_CARDINAL, 32, uint32_t(partial.size()), partial.data());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), m_atoms->strut,
        XCB_ATOM_CARDINAL, 32, uint32_t(legacy.size()), legacy.data());
    xcb_flush(m_connection);
}

void X11DesktopShell::release(quintptr window)
{
    if (!window)
        return;
    xcb_delete_property(m_connection, xcb_window_t(window), m_atoms->strutPartial);
    xcb_delete_property(m_connection, xcb_window_t(window), m_atoms->strut);
    xcb_flush(m_connection);
}

std::optional<QRect> X11DesktopShell::workAreaWithout(quintptr window, const QRect& monitor)
{
    const xcb_window_t root = rootOf(m_connection);
    if (root == XCB_NONE || m_atoms->clientList == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_get_property_cookie_t listCookie
        = xcb_get_property(m_connection, 0, root, m_atoms->clientList, XCB_ATOM_WINDOW, 0, 65536);
    xcb_get_property_reply_t* list = xcb_get_property_reply(m_connection, listCookie, nullptr);
    if (!list || list->type != XCB_ATOM_WINDOW || list->format != 32) {
        std::free(list);
        return std::nullopt;
    }
    const auto* clients = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    const int count = xcb_get_property_value_length(list) / 4;

    // Every request first, then every reply: one round trip for all the windows.
    struct Pending {
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t legacy;
    };
    std::vector<Pending> pending;
    pending.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (clients[i] == xcb_window_t(window))
            continue;
        pending.push_back(
            { xcb_get_property(m_connection, 0, clients[i], m_atoms->strutPartial, XCB_ATOM_CARDINAL, 0, 12),
                xcb_get_property(m_connection, 0, clients[i], m_atoms->strut, XCB_ATOM_CARDINAL, 0, 4) });
    }
    std::free(list);

    const QSize rootPixels = rootSize();
    std::vector<Struts::Partial> reservations;
    for (const Pending& p : pending) {
        xcb_get_property_reply_t* partial = xcb_get_property_reply(m_connection, p.partial, nullptr);
        xcb_get_property_reply_t* legacy = xcb_get_property_reply(m_connection, p.legacy, nullptr);
        // A window that went away meanwhile answers with no value: it reserves nothing.
        if (partial && partial->format == 32 && xcb_get_property_value_length(partial) >= 48) {
            Struts::Partial values {};
            std::memcpy(values.data(), xcb_get_property_value(partial), sizeof values);
            reservations.push_back(values);
        } else if (legacy && legacy->format == 32 && xcb_get_property_value_length(legacy) >= 16) {
            std::array<quint32, 4> values {};
            std::memcpy(values.data(), xcb_get_property_value(legacy), sizeof values);
            reservations.push_back(Struts::fromLegacy(values, rootPixels));
        }
        std::free(partial);
        std::free(legacy);
    }
    return Struts::workArea(monitor, rootPixels, reservations);
}
