/*
 * Implements the desktop shell on the toolkit's X connection by writing and reading EWMH window
 * properties. The constructor interns the atoms once. setDockType, reserve and release write or
 * delete properties on a given window and flush at once. workAreaWithout reads the client list and
 * every other client's struts in batched requests and leaves the arithmetic to Struts. A
 * RootWatch, created on the first watchReservations call, turns client-list changes on the root
 * into coalesced, queued callbacks to every registered watcher.
 */
#include "platform/x11/X11DesktopShell.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMap>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // only_if_exists is 0, so the server creates an atom it does not know yet; without a reply the
    // result is XCB_ATOM_NONE.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb allocates replies with malloc, and free of a null pointer does nothing, so this one call
    // covers both outcomes.
    std::free(reply);
    return atom;
}

// The first root window of the connection (the toolkit's screens share it under RandR).
xcb_window_t rootOf(xcb_connection_t* c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // rem counts the screens left; a setup with none yields XCB_NONE, which workAreaWithout
    // checks.
    return it.rem ? it.data->root : xcb_window_t(XCB_NONE);
}

} // namespace

// The interned atoms, filled by the constructor; an entry stays XCB_ATOM_NONE when interning
// failed.
struct X11DesktopShell::Atoms {
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t typeDock = XCB_ATOM_NONE;
    xcb_atom_t typeUtility = XCB_ATOM_NONE;
    xcb_atom_t strutPartial = XCB_ATOM_NONE;
    xcb_atom_t strut = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t wmDesktop = XCB_ATOM_NONE;
};

// Each internAtom waits for its reply, so construction costs seven round trips in sequence.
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
    m_atoms->wmDesktop = internAtom(m_connection, "_NET_WM_DESKTOP");
}

// Hears the root window's property changes on the toolkit's connection: a change of the client
// list (a window came or went) tells each watcher once, from the event loop.
class X11DesktopShell::RootWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    RootWatch(xcb_connection_t* connection, xcb_atom_t clientList)
        : m_root(rootOf(connection))
        , m_clientList(clientList)
    {
        // The toolkit listens to the root window already; our interest is added to its own.
        const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(connection, m_root);
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(connection, cookie, nullptr);
        // your_event_mask is this client's own mask on the root, so OR-ing in PROPERTY_CHANGE
        // keeps the toolkit's events; without a reply only property changes are asked for.
        const uint32_t mask
            = (attributes ? attributes->your_event_mask : 0u) | uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
        std::free(attributes);
        xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // The flush sends the mask change now instead of with the next batch of requests.
        xcb_flush(connection);
        // The filter sees every native event the event loop dispatches; the destructor removes it
        // while the application still exists.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~RootWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // With no watchers, events pass straight through; returning false on every path leaves
        // every event to the toolkit as well.
        if (type != "xcb_generic_event_t" || m_watchers.isEmpty())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client, so masking with 0x7f
        // handles those like server events.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // m_pending coalesces a burst: three windows mapped before the event loop runs again queue
        // one tell, so each watcher is called once.
        if (property->window == m_root && property->atom == m_clientList && !m_pending) {
            m_pending = true;
            // Queued, so watchers run from the event loop and never inside the native event
            // dispatch.
            QMetaObject::invokeMethod(
                this, [this] { tell(); }, Qt::QueuedConnection);
        }
        return false;
    }
    void tell()
    {
        m_pending = false;
        // A watcher may stop watching (or others start) while being told.
        const QList<const void*> watchers = m_watchers.keys();
        for (const void* w : watchers) {
            const auto it = m_watchers.constFind(w);
            if (it != m_watchers.constEnd()) {
                // The callback is copied before the call, so it survives when it removes its own
                // entry.
                const std::function<void()> changed = it.value();
                changed();
            }
        }
    }

    // Keyed by the watcher's address: inserting the same address again replaces the earlier
    // callback.
    QMap<const void*, std::function<void()>> m_watchers;

private:
    xcb_window_t m_root;
    xcb_atom_t m_clientList;
    bool m_pending = false;
};

X11DesktopShell::~X11DesktopShell() = default;

void X11DesktopShell::watchReservations(const void* watcher, std::function<void()> changed)
{
    // Without a client-list atom or an application object nothing is watched, and changed is never
    // called.
    if (!watcher || !changed || m_atoms->clientList == XCB_ATOM_NONE || !QCoreApplication::instance())
        return;
    // The watch, with its event filter and root mask change, is made on the first watcher and kept
    // until the shell is destroyed, even when every watcher has gone.
    if (!m_watch)
        m_watch = std::make_unique<RootWatch>(m_connection, m_atoms->clientList);
    m_watch->m_watchers.insert(watcher, std::move(changed));
}

void X11DesktopShell::unwatchReservations(const void* watcher)
{
    // An unknown watcher, or a call before any watch exists, is ignored.
    if (m_watch)
        m_watch->m_watchers.remove(watcher);
}

std::unique_ptr<DesktopShell> X11DesktopShell::forSession()
{
    const QString platform = QGuiApplication::platformName();
    // Only the "xcb" platform has an X connection; any other platform, or a missing connection,
    // gets the unavailable shell, whose text names the platform.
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
    // Format 32 with one element: the property holds a single atom and replaces any earlier window
    // type.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), m_atoms->windowType,
        XCB_ATOM_ATOM, 32, 1, &type);
    // A dock is on every desktop, as a panel is: not every window manager makes a dock sticky by
    // itself (openbox puts it on the desktop that was current when it was mapped, and after a switch
    // its strip and reservation are gone). The manager reads the property when it maps the window;
    // an ordinary window is left to the manager's choice.
    if (dock) {
        const quint32 allDesktops = 0xFFFFFFFFu;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), m_atoms->wmDesktop,
            XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    } else {
        xcb_delete_property(m_connection, xcb_window_t(window), m_atoms->wmDesktop);
    }
    // xcb buffers requests, and no reply is awaited here that would send them, so the flush does
    // it.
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
    // When the geometry request fails, the size from the connection setup stands.
    if (g)
        size = QSize(g->width, g->height);
    std::free(g);
    return size;
}

void X11DesktopShell::reserve(quintptr window, Edge edge, const QRect& strip)
{
    if (!window)
        return;
    // The strip becomes a partial strut measured against the current root size, and the legacy
    // four-value strut is derived from it, so a manager reading either one sees the same
    // reservation.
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
    // Both properties are deleted, so a manager reading either one gives the strip back.
    xcb_delete_property(m_connection, xcb_window_t(window), m_atoms->strutPartial);
    xcb_delete_property(m_connection, xcb_window_t(window), m_atoms->strut);
    xcb_flush(m_connection);
}

std::optional<QRect> X11DesktopShell::workAreaWithout(quintptr window, const QRect& monitor)
{
    const xcb_window_t root = rootOf(m_connection);
    // Without a root or a client-list atom the work area is unknown, and nullopt tells the caller
    // so.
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
    // The value length is in bytes, so 40 bytes hold 10 window ids.
    const int count = xcb_get_property_value_length(list) / 4;

    // Every request first, then every reply: one round trip for all the windows.
    struct Pending {
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t legacy;
    };
    std::vector<Pending> pending;
    pending.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Our own window is skipped, so its strut never shrinks the area it is being placed in.
        if (clients[i] == xcb_window_t(window))
            continue;
        pending.push_back(
            { xcb_get_property(m_connection, 0, clients[i], m_atoms->strutPartial, XCB_ATOM_CARDINAL, 0, 12),
                xcb_get_property(m_connection, 0, clients[i], m_atoms->strut, XCB_ATOM_CARDINAL, 0, 4) });
    }
    // The list is freed only after this loop, because clients points into its reply.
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
            // fromLegacy converts the four values against the same root size, so both kinds end up
            // in one list of partial struts.
            reservations.push_back(Struts::fromLegacy(values, rootPixels));
        }
        std::free(partial);
        std::free(legacy);
    }
    // The monitor is reduced by the reservations gathered here, measured against the same root
    // size used for the conversions.
    return Struts::workArea(monitor, rootPixels, reservations);
}
