/*
 * Implements the toolbar library's shared services: a lazily created HookManager turns Qt
 * application events and activation changes into hook messages for subscribed client procedures,
 * and helpers pick screens and answer the dock-position query. InstallHookProc and
 * UninstallHookProc keep per-kind use counts and then call update, which installs or removes the
 * event filter and the applicationStateChanged connection to match. The manager lives in g_hooks:
 * it is created on the first install, and RemoveAllHookProcs deletes it, either when the last
 * client leaves or as a post routine when the application ends. The monitor routines rank screens
 * by shared area, then by squared gap distance.
 */
#include "controls/toolbars/TBCmn.h"

#include <array>
#include <climits>
#include <exception>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace {

// refCount counts InstallHookProc calls with the same proc. codes is stored only by the first
// call, so later calls with other codes leave it as it was.
struct HookClient {
    THookProc proc = nullptr;
    int refCount = 0;
    THookProcCodes codes;
};

// Matches the four THookProcCode values 0..3, which index useCount directly.
constexpr int kHookKinds = 4;

// The application event filter and activation watch standing in for the thread hooks.
class HookManager final : public QObject {
public:
    QList<HookClient> clients;
    // Per-kind count of active non-design-time installs; update and installed read it to decide
    // which hooks must be in place.
    std::array<int, kHookKinds> useCount {};

    // Always returns false, so every event still reaches its widget. Top-level widgets seen here
    // are registered with watchDestroy so their destruction can be reported later.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // The window is registered for destruction even when only the position kind is
            // counted.
            if (isTopLevelWidget(watched)) {
                watchDestroy(watched);
                if (useCount[hpSendWindowPosChanged] > 0) {
                    THookMessage message;
                    message.code = hpSendWindowPosChanged;
                    message.window = watched;
                    message.event = event->type();
                    DispatchHookProc(message);
                }
            }
            break;
        case QEvent::MouseMove:
            // Each real mouse move reaches the native window once; the widgets under it may see the
            // same move several times while it propagates to their parents.
            if (watched->isWindowType() && useCount[hpPostMouseMove] > 0) {
                THookMessage message;
                message.code = hpPostMouseMove;
                message.window = watched;
                message.globalPos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                DispatchHookProc(message);
            }
            break;
        default:
            // Any other event of a top-level widget registers it, but only while destruction is
            // counted; a window that sends no event after the filter goes in is never watched.
            if (useCount[hpSendWindowDestroyed] > 0 && isTopLevelWidget(watched))
                watchDestroy(watched);
            break;
        }
        return false;
    }

    void applicationStateChanged(Qt::ApplicationState state)
    {
        const bool active = state == Qt::ApplicationActive;
        // Only a real change of active state is reported. m_wasActive is seeded by update when the
        // connection is made, so a repeated Active signal is dropped.
        if (active == m_wasActive)
            return;
        m_wasActive = active;
        if (useCount[hpSendActivateApp] <= 0)
            return;
        THookMessage message;
        message.code = hpSendActivateApp;
        message.activating = active;
        DispatchHookProc(message);
    }

    // Installs or removes the filter and the activation watch to match the use counts.
    void update()
    {
        auto* app = QCoreApplication::instance();
        // Three kinds share one filter, so it stays installed while any of them has a positive
        // count.
        const bool wantFilter = useCount[hpSendWindowPosChanged] > 0 || useCount[hpSendWindowDestroyed] > 0
            || useCount[hpPostMouseMove] > 0;
        // Without an application instance nothing is installed and m_filterInstalled stays false,
        // so a later update call tries again.
        if (app && wantFilter != m_filterInstalled) {
            if (wantFilter)
                app->installEventFilter(this);
            else
                app->removeEventFilter(this);
            m_filterInstalled = wantFilter;
        }
        const bool wantActivation = useCount[hpSendActivateApp] > 0;
        auto* guiApp = qobject_cast<QGuiApplication*>(app);
        if (guiApp && wantActivation != bool(m_activation)) {
            if (wantActivation) {
                m_wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
                m_activation = connect(guiApp, &QGuiApplication::applicationStateChanged, this,
                    &HookManager::applicationStateChanged);
            } else {
                disconnect(m_activation);
                m_activation = {};
            }
        }
    }

    bool installed(THookProcCode code) const
    {
        if (useCount[code] <= 0)
            return false;
        // Reports the live hook rather than the count: a positive count with no application
        // instance gives false.
        return code == hpSendActivateApp ? bool(m_activation) : m_filterInstalled;
    }

private:
    static bool isTopLevelWidget(QObject* object)
    {
        return object->isWidgetType() && static_cast<QWidget*>(object)->isWindow();
    }

    // m_watched keeps destroyed from being connected twice to one object. The lambda removes the
    // entry, so a new object at the same address can be watched again.
    void watchDestroy(QObject* window)
    {
        if (m_watched.contains(window))
            return;
        m_watched.insert(window);
        connect(window, &QObject::destroyed, this, [this](QObject* gone) {
            m_watched.remove(gone);
            if (useCount[hpSendWindowDestroyed] <= 0)
                return;
            THookMessage message;
            message.code = hpSendWindowDestroyed;
            message.window = gone;
            DispatchHookProc(message);
        });
    }

    QSet<QObject*> m_watched;
    QMetaObject::Connection m_activation;
    bool m_filterInstalled = false;
    bool m_wasActive = false;
};

HookManager* g_hooks = nullptr;
TDockPositionQuery g_dockPositionQuery = nullptr;

// The post routine is registered once per process, even when the manager is deleted and created
// again later.
HookManager* hooks()
{
    static bool cleanupRegistered = false;
    if (!g_hooks) {
        g_hooks = new HookManager;
        if (!cleanupRegistered) {
            qAddPostRoutine(RemoveAllHookProcs);
            cleanupRegistered = true;
        }
    }
    return g_hooks;
}

// The gap along each axis is zero when the rectangles overlap on that axis. Example: a at x 0
// width 100 and b at x 150 give dx = 150 - 100 = 50; with dy 0 the result is 2500. It is computed
// in 64 bits so the squares do not overflow.
qint64 distanceSquared(const QRect& a, const QRect& b)
{
    const qint64 dx
        = std::max<qint64>({ 0, qint64(b.x()) - (a.x() + a.width()), qint64(a.x()) - (b.x() + b.width()) });
    const qint64 dy
        = std::max<qint64>({ 0, qint64(b.y()) - (a.y() + a.height()), qint64(a.y()) - (b.y() + b.height()) });
    return dx * dx + dy * dy;
}

} // namespace

// A null proc is ignored. At design time the client is listed but no count is raised, so no hook
// is installed for it.
void InstallHookProc(THookProc proc, THookProcCodes codes, bool designTime)
{
    if (!proc)
        return;
    HookManager* manager = hooks();
    auto it = std::find_if(manager->clients.begin(), manager->clients.end(),
        [proc](const HookClient& client) { return client.proc == proc; });
    if (it != manager->clients.end())
        ++it->refCount;
    else
        manager->clients.append({ proc, 1, codes });
    if (designTime)
        return;
    for (int kind = 0; kind < kHookKinds; ++kind) {
        if (codes.testFlag(THookProcCode(kind)))
            ++manager->useCount[kind];
    }
    manager->update();
}

void UninstallHookProc(THookProc proc)
{
    if (!g_hooks)
        return;
    auto& clients = g_hooks->clients;
    auto it = std::find_if(
        clients.begin(), clients.end(), [proc](const HookClient& client) { return client.proc == proc; });
    if (it == clients.end())
        return;
    // Counts are lowered by the client's stored codes and never go below zero.
    for (int kind = 0; kind < kHookKinds; ++kind) {
        if (it->codes.testFlag(THookProcCode(kind)) && g_hooks->useCount[kind] > 0)
            --g_hooks->useCount[kind];
    }
    if (--it->refCount <= 0)
        clients.erase(it);
    g_hooks->update();
    // Losing the last client deletes the manager, so the next install starts afresh with zero
    // counts.
    if (clients.isEmpty())
        RemoveAllHookProcs();
}

void DispatchHookProc(const THookMessage& message)
{
    if (!g_hooks)
        return;
    // A client may add or remove clients while it runs: call those subscribed at the start.
    const QList<HookClient> clients = g_hooks->clients;
    for (const HookClient& client : clients) {
        if (!client.codes.testFlag(message.code))
            continue;
        try {
            client.proc(message);
        } catch (...) {
            // A failing client must not keep the others from their notice.
        }
    }
}

bool HookInstalled(THookProcCode code)
{
    return g_hooks && g_hooks->installed(code);
}

int HookUseCount(THookProcCode code)
{
    return g_hooks ? g_hooks->useCount[code] : 0;
}

void RemoveAllHookProcs()
{
    if (!g_hooks)
        return;
    // g_hooks is cleared first, so dispatches during teardown do nothing. The zeroed counts make
    // update remove the filter and the activation connection before the object is deleted.
    HookManager* manager = g_hooks;
    g_hooks = nullptr;
    manager->useCount = {};
    manager->update();
    delete manager;
}

int GetSmallCaptionHeight()
{
    // The font's line height plus 3 pixels.
    return QFontMetrics(QGuiApplication::font()).height() + 3;
}

QRect GetPrimaryWorkArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    // An empty available geometry falls back to the whole screen.
    return area.isEmpty() ? screen->geometry() : area;
}

bool UsingMultipleMonitors()
{
    return QGuiApplication::screens().size() > 1;
}

// First pass: the screen with the largest shared area wins. Ties keep the lower index, because
// only a strictly larger area replaces best. With no screens both loops are skipped and -1 is
// returned.
int MonitorFromRect(const QRect& rect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect common = screens[i]->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0)
        return best;
    qint64 bestDistance = LLONG_MAX;
    // An empty rectangle still has a place: measure from its corner.
    const QRect probe(rect.topLeft(), QSize(std::max(rect.width(), 1), std::max(rect.height(), 1)));
    for (int i = 0; i < screens.size(); ++i) {
        const qint64 distance = distanceSquared(screens[i]->geometry(), probe);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int MonitorFromPoint(const QPoint& point)
{
    // A 1x1 rectangle at the point: the screen that contains it shares an area of 1.
    return MonitorFromRect(QRect(point, QSize(1, 1)));
}

namespace {

QRect monitorRect(int index, bool workArea)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With a single screen, or an index out of range such as -1 from MonitorFromRect, the primary
    // screen is used.
    if (!UsingMultipleMonitors() || index < 0 || index >= screens.size()) {
        if (workArea)
            return GetPrimaryWorkArea();
        QScreen* primary = QGuiApplication::primaryScreen();
        return primary ? primary->geometry() : QRect();
    }
    QScreen* screen = screens[index];
    if (!workArea)
        return screen->geometry();
    const QRect area = screen->availableGeometry();
    return area.isEmpty() ? screen->geometry() : area;
}

} // namespace

QRect GetRectOfMonitorContaining(const QRect& rect, bool workArea)
{
    return monitorRect(MonitorFromRect(rect), workArea);
}

QRect GetRectOfMonitorContaining(const QPoint& point, bool workArea)
{
    return monitorRect(MonitorFromPoint(point), workArea);
}

void RecalcNCArea(QWidget* control)
{
    if (!control)
        return;
    // The layout is invalidated before updateGeometry so its sizes are computed again with the new
    // margins.
    if (QLayout* layout = control->layout())
        layout->invalidate();
    control->updateGeometry();
    control->update();
}

void InstallDockPositionQuery(TDockPositionQuery query)
{
    g_dockPositionQuery = query;
}

int GetDockPositionOf(const QWidget* control)
{
    // 4 is returned when no query is installed or control is null.
    return g_dockPositionQuery && control ? g_dockPositionQuery(control) : 4;
}
