#pragma once

#include <algorithm>

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QRect>

class QObject;
class QWidget;

// Services shared by the toolbar library: the use-counted hook manager, list sorting, monitor and
// work-area routines, the non-client recalculation and the dock-position query of the button.
//
// IMPLEMENTATION NOTES
// The hook manager stands in for per-thread window hooks. One application event filter serves
// three kinds (application activation comes from applicationStateChanged, window position changes
// from Move/Resize/Show/Hide/WindowStateChange of top-level widgets, mouse moves from MouseMove);
// window destruction comes from QObject::destroyed of every top-level widget the filter has seen.
// The filter is installed while any kind has a positive use count. A client that throws does not
// keep the others from being called. Everything is removed when the application ends.

// The four hook kinds (their values are those a client receives as code).
enum THookProcCode {
    hpSendActivateApp = 0, // the application became active or inactive
    hpSendWindowPosChanged = 1, // a top-level window moved, was resized, shown, hidden or minimised
    hpSendWindowDestroyed = 2, // a top-level window is being destroyed
    hpPostMouseMove = 3, // the mouse moved over one of the application's widgets
};

// A set of hook kinds.
class THookProcCodes {
public:
    constexpr THookProcCodes() = default;
    constexpr THookProcCodes(THookProcCode code)
        : m_bits(quint8(1u << code))
    {
    }
    constexpr bool testFlag(THookProcCode code) const { return (m_bits & (1u << code)) != 0; }
    friend constexpr THookProcCodes operator|(THookProcCodes a, THookProcCodes b)
    {
        THookProcCodes both;
        both.m_bits = quint8(a.m_bits | b.m_bits);
        return both;
    }

private:
    quint8 m_bits = 0;
};

// What a hook client receives. window is the widget concerned (for hpSendWindowDestroyed an object
// whose widget part is already gone: compare the pointer, do not use it). activating is set for
// hpSendActivateApp when the application became active; event is the Qt event type for
// hpSendWindowPosChanged; globalPos is the cursor for hpPostMouseMove.
struct THookMessage {
    THookProcCode code = hpSendActivateApp;
    QObject* window = nullptr;
    bool activating = false;
    QEvent::Type event = QEvent::None;
    QPoint globalPos;
};

// A hook client; the procedure is also the client's identity.
using THookProc = void (*)(const THookMessage& message);

// Subscribes proc to the kinds (a second call with the same proc only raises its reference count).
// At design time no hook is installed; we have no design time, so designTime is always false here.
void InstallHookProc(THookProc proc, THookProcCodes codes, bool designTime = false);
// Lowers proc's reference count, unsubscribing it at 0; an unknown proc changes nothing.
void UninstallHookProc(THookProc proc);
// Calls every client subscribed to message.code; an exception raised by a client is dropped.
// The event filter dispatches through here; tests call it directly as a seam.
void DispatchHookProc(const THookMessage& message);
// Whether the application event filter (or activation watch) for a kind is in place, and its use
// count. For tests and diagnostics.
bool HookInstalled(THookProcCode code);
int HookUseCount(THookProcCode code);
// Removes every client and hook, whatever the counts (also run when the application ends).
void RemoveAllHookProcs();

// Sorts a list with a comparison returning <0, 0 or >0. Stable: equal items keep their order.
template <typename T, typename Compare> void SortList(QList<T>& list, Compare compare)
{
    if (list.size() < 2)
        return;
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
}

// Height of the small caption of floating tool windows (from the application font).
int GetSmallCaptionHeight();
// Work area of the primary screen (its available geometry, else the whole screen).
QRect GetPrimaryWorkArea();
// True when more than one screen is attached.
bool UsingMultipleMonitors();
// Index into QGuiApplication::screens() of the screen nearest a rectangle (largest intersection,
// else smallest distance) or a point (the one containing it, else the closest); -1 without screens.
int MonitorFromRect(const QRect& rect);
int MonitorFromPoint(const QPoint& point);
// Work area and whole area of the monitor nearest a rectangle or a point; the primary work area
// when there is a single screen.
QRect GetRectOfMonitorContaining(const QRect& rect, bool workArea);
QRect GetRectOfMonitorContaining(const QPoint& point, bool workArea);

// Asks a control that draws its own frame to recompute its margins and repaint: the control's
// layout and geometry are refreshed and the whole widget is redrawn.
void RecalcNCArea(QWidget* control);

// The dock-position query of the button: for a control inside a docked tool window, the Position of
// its dock (0 top, 1 bottom, 2 left, 3 right), else 4. The tool window code installs the walker.
using TDockPositionQuery = int (*)(const QWidget* control);
void InstallDockPositionQuery(TDockPositionQuery query);
int GetDockPositionOf(const QWidget* control);
