#pragma once

#include <functional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The decisions of a tool window's drag as a pure state machine: which dock the bar would land on,
// the outline it would take there or floating, and the cursor. The widget feeds it the pointer,
// Ctrl, Escape and button presses and applies the result; nothing here touches a window.

enum class TToolWindowDockMode {
    dmCanFloat,
    dmCannotFloat, // docks only: away from every dock the drag shows the forbidden cursor
    dmCannotFloatOrChangeDocks, // moves only within its own dock
};

// a * b / c rounded half away from zero, computed in 64 bits; -1 when c is 0 or the result does
// not fit an int (the divisor of the grab-point scaling is a width - 1, which is 0 for a bar one
// pixel wide).
int MulDiv(int a, int b, int c);

// One dock the bar may be dropped on, in the order they are tried.
struct TDragCandidate {
    QRect rect; // the dock's window rectangle, screen coordinates
    int position = 0; // 0 top, 1 bottom, 2 left, 3 right (as TDockPosition)
    QSize shape; // the bar's outline on this dock (client size + docked non-client size)
    bool current = false; // the dock the bar is on now
};

struct TDragSetup {
    QPoint grab; // press position in the bar's window
    QSize windowSize; // the bar's window size when the drag starts
    QList<TDragCandidate> candidates;
    QSize floatingShape; // floating client size + floating non-client size
    int floatingFrame = 4; // frame width of the floating window
    int floatingCaption = 0; // caption height of the floating window (0 without caption)
    TToolWindowDockMode mode = TToolWindowDockMode::dmCanFloat;
};

enum class TDragCursor {
    Normal,
    Forbidden,
};

// Where the bar would go if the drag ended now.
struct TDragTarget {
    int dock = -1; // index into the candidates, -1 = floating (or nowhere)
    QRect outline; // screen rectangle; empty when the drag would not move the bar
    int ringWidth = 1; // 1 on a dock, the frame width floating
    TDragCursor cursor = TDragCursor::Normal;
    friend bool operator==(const TDragTarget&, const TDragTarget&) = default;
};

class DragController final {
public:
    enum class State {
        Idle,
        Dragging,
        Accepted,
        Cancelled,
    };
    // Whether a dock accepts the bar (the dock's OnRequestDock); unset accepts every dock.
    using RequestDock = std::function<bool(int candidate)>;
    // Work area of the monitor under a point.
    using WorkAreaAt = std::function<QRect(QPoint)>;

    DragController() = default;
    void setRequestDock(RequestDock request) { m_requestDock = std::move(request); }
    void setWorkAreaAt(WorkAreaAt workArea) { m_workAreaAt = std::move(workArea); }

    // Starts a drag and evaluates the first target at cursor.
    void start(const TDragSetup& setup, QPoint cursor, bool ctrl);
    // The pointer moved (or Ctrl changed): the target is evaluated again.
    void move(QPoint cursor);
    void setCtrl(bool ctrl);
    // Escape, a second press of the left button, or a lost grab cancel; the release accepts.
    void escape() { finish(State::Cancelled); }
    void press() { finish(State::Cancelled); }
    void captureLost() { finish(State::Cancelled); }
    void release() { finish(State::Accepted); }

    State state() const { return m_state; }
    bool dragging() const { return m_state == State::Dragging; }
    const TDragTarget& target() const { return m_target; }
    const TDragSetup& setup() const { return m_setup; }
    // Accepted with a non-empty outline: the bar is to be moved to target().
    bool shouldApply() const { return m_state == State::Accepted && !m_target.outline.isEmpty(); }

    // The parts of the evaluation, for tests and for the widget.
    // Whether the cursor reaches candidate c (the 32/20 rule and the shape meeting the dock).
    bool reaches(const TDragCandidate& c, QPoint cursor) const;
    // The shape placed with the grab point at the cursor.
    QRect place(QSize shape, QPoint cursor) const;
    // The floating outline at cursor, kept where its caption can be reached in workArea.
    QRect floatingOutline(QPoint cursor, const QRect& workArea) const;

private:
    void evaluate();
    void finish(State state);

    TDragSetup m_setup;
    RequestDock m_requestDock;
    WorkAreaAt m_workAreaAt;
    State m_state = State::Idle;
    QPoint m_cursor;
    bool m_ctrl = false;
    TDragTarget m_target;
};

// Whether a floating bar's window shows.
struct TFloatingVisibilityInput {
    bool barShowing = true; // the bar itself is not hidden
    bool hiddenByDockChange = false;
    bool onTopOfAllForms = false; // FloatingMode fmOnTopOfAllForms
    bool formVisible = true;
    bool formMinimized = false;
    bool appMinimized = false;
    bool hideWhenInactive = true;
    bool appActive = true;
};
bool FloatingBarShouldShow(const TFloatingVisibilityInput& in);

// What a point of a floating bar's window is (window coordinates).
enum class THitTest {
    Client, // also the caption: a press there starts the drag
    Close,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

struct TFloatingFrame {
    QSize size; // the window
    int frame = 4; // frame width on every side
    int caption = 0; // caption height (0 without caption)
    bool closeButton = true;
    bool sizable = true;
    bool eightWay = true; // corners resize too
};
// The close button: a square of caption height at the right end of the caption.
QRect FloatingCloseButtonRect(const TFloatingFrame& f);
THitTest FloatingHitTest(const TFloatingFrame& f, QPoint p);
