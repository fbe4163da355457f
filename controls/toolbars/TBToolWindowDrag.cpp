// The tool window's mouse: the drag between docks and floating, the floating resize, the close
// button and the double-click. One state machine in the mouse and key handlers; DragController
// makes the decisions and the outline window shows them.
#include "controls/toolbars/TBDock.h"

#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include "controls/toolbars/TBCmn.h"
#include "toolkit/tbarrange/TBTlbrLayout.h"

// The drag outline: an on-top window that takes no input, shaped to the ring and filled with the
// 8 x 8 halftone.
// A plain QWidget: QRubberBand draws the style's band, not a ring of halftone shaped by a mask.
class OutlineWindow final : public QWidget {
public:
    // On top, frameless, outside window-manager placement, transparent for input and never
    // focused. Pointer input therefore keeps going to the bar that holds the grab.
    OutlineWindow()
        : QWidget(nullptr,
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("TBDragOutline"));
    }

    void showRing(const QRect& outline, int ringWidth)
    {
        // Clearing the stored outline lets a later call with the same rect show the ring again.
        if (outline.isEmpty()) {
            hide();
            m_outline = QRect();
            return;
        }
        // The same ring already showing is left alone, which avoids re-masking on every mouse
        // move.
        if (outline == m_outline && ringWidth == m_ring && isVisible())
            return;
        m_outline = outline;
        m_ring = ringWidth;
        setGeometry(outline);
        const QRect local(QPoint(0, 0), outline.size());
        // The mask is the window minus its inner rect, so only a ring of ringWidth pixels is
        // visible. For example, at 100 x 40 with ring 3, the inner 94 x 34 is cut away.
        setMask(QRegion(local) - QRegion(local.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth)));
        show();
        update();
    }
    QRect outline() const { return m_outline; }
    int ring() const { return m_ring; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A black Dense4 pattern over white gives the checkered halftone.
        p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }

private:
    QRect m_outline;
    int m_ring = 1;
};

// Watches the application while a drag or a resize runs. The bar holds the pointer from the press
// to the release; when another window takes it (a popup opens, another widget grabs the mouse, a
// press or move goes to another window) or the bar hides, the release never comes here. The drag
// then ends as cancelled, as when the capture is lost.
class CaptureWatch final : public QObject {
public:
    CaptureWatch(TCustomToolWindow* bar, std::function<void()> lost)
        : m_bar(bar)
        , m_lost(std::move(lost))
    {
        // An application-wide filter sees every event while the drag runs. Destroying the watch
        // removes the filter.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Fires at most once per watch and always returns false, so every event still reaches its
        // receiver.
        if (!m_fired && lost(watched, event)) {
            m_fired = true;
            // Not from inside the filter: the event's receiver may be the outline the end deletes.
            // A drag that has ended meanwhile took its watch with it, and a later one is left alone.
            QPointer<CaptureWatch> watch(this);
            QMetaObject::invokeMethod(
                m_bar,
                [watch, lost = m_lost] {
                    // If the drag ended and reset the watch before the queued call runs, watch is
                    // null and nothing happens.
                    if (watch)
                        lost();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool lost(QObject* watched, const QEvent* event) const
    {
        const QWidget* popup = QApplication::activePopupWidget();
        // A popup in any window other than the bar's own, or the bar becoming hidden, counts as
        // lost.
        if ((popup && popup != m_bar->window()) || !m_bar->isVisible())
            return true;
        // Another widget holding the mouse grab counts as lost.
        const QWidget* grabber = QWidget::mouseGrabber();
        if (grabber && grabber != m_bar)
            return true;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            // Only mouse events delivered to widgets of another top-level window count. Events to
            // the bar's own window and its children do not.
            const auto* widget = qobject_cast<const QWidget*>(watched);
            return widget && widget->window() != m_bar->window();
        }
        default:
            return false;
        }
    }

    TCustomToolWindow* m_bar;
    std::function<void()> m_lost;
    bool m_fired = false;
};

namespace {

// Each corner maps onto a single edge: both left corners to Left, top-right to Top, bottom-right
// to Bottom. Anything else, Right included, maps to Right.
TResizeEdge edgeOf(THitTest hit)
{
    switch (hit) {
    case THitTest::Left:
    case THitTest::TopLeft:
    case THitTest::BottomLeft:
        return TResizeEdge::Left;
    case THitTest::Top:
    case THitTest::TopRight:
        return TResizeEdge::Top;
    case THitTest::Bottom:
    case THitTest::BottomRight:
        return TResizeEdge::Bottom;
    default:
        return TResizeEdge::Right;
    }
}

int dockableBit(TDockPosition position)
{
    // One bit per dock position for testing against m_dockableTo. For example, position value 2
    // gives 4.
    return 1 << int(position);
}

// A form's docks depth-first: its child docks by position, then its other shown children.
void collectDocks(QWidget* w, const TCustomToolWindow* bar, QList<TDock*>& out)
{
    // Docks found at one level are listed before any dock nested deeper in that level's other
    // children.
    QList<TDock*> docks;
    QList<QWidget*> others;
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        // Skips top-level windows, the bar itself and hidden widgets. Other tool windows are not
        // searched for docks.
        if (!child || child->isWindow() || child == bar || !child->isVisible())
            continue;
        if (auto* dock = qobject_cast<TDock*>(child))
            docks.append(dock);
        else if (!qobject_cast<TCustomToolWindow*>(child))
            others.append(child);
    }
    // The sort is stable, so docks with equal Position keep their child order.
    std::stable_sort(
        docks.begin(), docks.end(), [](TDock* a, TDock* b) { return a->Position() < b->Position(); });
    out.append(docks);
    for (QWidget* child : others)
        collectDocks(child, bar, out);
}

} // namespace

bool TCustomToolWindow::Dragging() const
{
    return m_mouse == Mouse::Dragging || m_mouse == Mouse::Resizing;
}

QList<TDock*> TCustomToolWindow::candidateDocks() const
{
    QList<TDock*> all;
    // Such a bar may only return to its own dock, and has none to return to when floating.
    if (m_dockMode == TToolWindowDockMode::dmCannotFloatOrChangeDocks) {
        if (m_dockedTo)
            all.append(m_dockedTo);
        return all;
    }
    QList<QWidget*> forms;
    // The host form comes first, then each extra form once. Hidden forms contribute no docks.
    if (QWidget* form = hostForm())
        forms.append(form);
    for (const QPointer<QWidget>& form : m_extraDockForms) {
        if (form && !forms.contains(form.data()))
            forms.append(form);
    }
    for (QWidget* form : forms) {
        if (form->isVisible())
            collectDocks(form, this, all);
    }
    // Drops docks that forbid dragging or whose position bit is not in m_dockableTo.
    all.removeIf(
        [this](TDock* d) { return !d->AllowDrag() || !(int(m_dockableTo) & dockableBit(d->Position())); });
    return all;
}

// ---- Drag ----

void TCustomToolWindow::startDrag(QPoint grab, QPoint global, bool ctrl)
{
    TDragSetup setup;
    setup.grab = grab;
    // grab is the press point within the bar. A floating bar reports its window's size.
    setup.windowSize = Floating() ? m_floatingParent->size() : size();
    setup.mode = m_dockMode;
    setup.floatingFrame = floatingFrame();
    setup.floatingCaption = captionHeight();
    // The floating shape comes from a measuring arrange, so no child moves.
    setup.floatingShape = ArrangeControls(false, nullptr).grownBy(NCMargins(TDockType::dtNotDocked));
    m_dragDocks.clear();
    for (TDock* dock : candidateDocks()) {
        TDragCandidate c;
        c.rect = QRect(dock->mapToGlobal(QPoint(0, 0)), dock->size());
        c.position = int(dock->Position());
        c.current = dock == m_dockedTo;
        // The current dock uses the bar's real client size. Any other dock gets a layout measured
        // for its orientation.
        const QSize client = c.current ? contentsRect().size() : ArrangeControls(false, dock);
        c.shape = client.grownBy(NCMargins(dock->DockType()));
        setup.candidates.append(c);
        // m_dragDocks keeps the same index as setup.candidates, so the controller's candidate
        // indexes map back to docks.
        m_dragDocks.append(dock);
    }
    m_drag = std::make_unique<DragController>();
    m_drag->setWorkAreaAt([](QPoint p) { return GetRectOfMonitorContaining(p, true); });
    m_drag->setRequestDock([this](int i) {
        TDock* dock = m_dragDocks.value(i);
        // An index out of range refuses the dock.
        if (!dock)
            return false;
        bool accept = true;
        // Any handler of OnRequestDock may clear accept to refuse this bar.
        emit dock->OnRequestDock(this, accept);
        return accept;
    });
    if (!m_outline)
        m_outline = new OutlineWindow;
    m_mouse = Mouse::Dragging;
    // The keyboard is grabbed so Escape and Ctrl reach keyPressEvent during the drag.
    grabKeyboard();
    watchCapture();
    m_drag->start(setup, global, ctrl);
    updateDrag();
}

void TCustomToolWindow::watchCapture()
{
    QPointer<TCustomToolWindow> self(this);
    // Holding only a QPointer makes a lost call arriving after the bar is deleted do nothing.
    m_captureWatch = std::make_unique<CaptureWatch>(this, [self] {
        if (self)
            self->captureLost();
    });
}

void TCustomToolWindow::captureLost()
{
    // A queued call arriving after the drag already ended is ignored.
    if (!Dragging())
        return;
    m_drag->captureLost();
    endDrag();
}

void TCustomToolWindow::updateDrag()
{
    const TDragTarget& t = m_drag->target();
    m_outline->showRing(t.outline, t.ringWidth);
    const bool forbidden = t.cursor == TDragCursor::Forbidden;
    // The override cursor is pushed once and popped once. m_overrideCursor records that this bar
    // has exactly one entry on the stack.
    if (forbidden && !m_overrideCursor) {
        QApplication::setOverrideCursor(Qt::ForbiddenCursor);
        m_overrideCursor = true;
    } else if (!forbidden && m_overrideCursor) {
        QApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
}

void TCustomToolWindow::endDrag()
{
    // The watch is destroyed first, so no queued lost call acts on this drag.
    m_captureWatch.reset();
    releaseKeyboard();
    // Releasing our grab ungrabs the keyboard for the whole program: a popup that took the pointer
    // from the drag keeps its own.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup->windowHandle())
        popup->windowHandle()->setKeyboardGrabEnabled(true);
    if (m_overrideCursor) {
        QApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
    if (m_outline) {
        delete m_outline;
        m_outline = nullptr;
    }
    // m_mouse is Idle before the drop runs, so Dragging() is false during applyDrop and a nested
    // end does nothing.
    const Mouse was = std::exchange(m_mouse, Mouse::Idle);
    if (was == Mouse::Dragging && m_drag && m_drag->shouldApply())
        applyDrop();
    else if (was == Mouse::Resizing)
        endResize(m_drag && m_drag->state() == DragController::State::Accepted);
}

void TCustomToolWindow::applyDrop()
{
    const TDragTarget t = m_drag->target();
    QPointer<TCustomToolWindow> self(this);
    // A negative index means the drop floats the bar.
    TDock* dock = t.dock >= 0 ? m_dragDocks.value(t.dock) : nullptr;
    if (t.dock >= 0 && !dock)
        return; // the dock went away during the drag
    if (dock) {
        // The outline's global top-left is converted into the dock's contents coordinates.
        const QRect local(
            dock->mapFromGlobal(t.outline.topLeft()) - dock->contentsRect().topLeft(), t.outline.size());
        const bool vertical = dock->DockType() == TDockType::dtVertical;
        // The row is chosen by the outline's centre across the dock (x on a vertical dock). insert
        // asks for a new row before that index.
        const TDockRowAtPoint at = dock->GetRowOf(vertical ? local.center().x() : local.center().y());
        int row = at.row;
        if (at.insert)
            dock->InsertRowBefore(row);
        // A full-size bar gets a row to itself. If the chosen row already holds other bars, a new
        // row is inserted after it.
        if (m_fullSize && dock->GetNumberOfToolbarsOnRow(row, this) > 0) {
            ++row;
            dock->InsertRowBefore(row);
        }
        // The lock spans the row, position and dock change, so the dock arranges once. ArrangeBars
        // runs only if the bar survived SetDockedTo.
        dock->LockArrange();
        m_dockRow = row;
        m_dockPos = vertical ? local.top() : local.left();
        SetDockedTo(dock);
        if (self)
            dock->ArrangeBars(true);
        dock->UnlockArrange();
        return;
    }
    // The outline's top-left becomes the floating position. A docked bar is floated through
    // SetDockedTo(nullptr).
    m_floatingPosition = t.outline.topLeft();
    if (Floating())
        m_floatingParent->move(m_floatingPosition);
    else
        SetDockedTo(nullptr);
    // The window is then pulled onto a screen only if it ended up fully off.
    if (self)
        MoveOnScreen(true);
}

// ---- Resize ----

void TCustomToolWindow::startResize(TResizeEdge edge, QPoint global)
{
    // The resize starts from the floating window's geometry. The controller is given only the
    // window size, and tracks only the press state.
    m_resizeEdge = edge;
    m_resizeStart = m_floatingParent->geometry();
    m_resizeRect = m_resizeStart;
    m_resizeGrab = global;
    m_drag = std::make_unique<DragController>();
    if (!m_outline)
        m_outline = new OutlineWindow;
    m_mouse = Mouse::Resizing;
    grabKeyboard();
    watchCapture();
    ResizeBegin(edge);
    // The ring is as thick as the floating frame.
    m_outline->showRing(m_resizeRect, floatingFrame());
    TDragSetup setup;
    setup.windowSize = m_resizeStart.size();
    m_drag->start(setup, global, false);
}

void TCustomToolWindow::trackResize(QPoint global)
{
    const QPoint delta = global - m_resizeGrab;
    const QSize minimum = GetMinimumSize().grownBy(NCMargins(TDockType::dtNotDocked));
    QRect r = m_resizeStart;
    switch (m_resizeEdge) {
    case TResizeEdge::Left:
        // Each edge moves by the pointer's offset from the press and is clamped so the window
        // keeps its minimum size. For example, with left 100 and a minimum width of 8, the right
        // edge stops at 107.
        r.setLeft(std::min(r.left() + delta.x(), r.right() + 1 - minimum.width()));
        break;
    case TResizeEdge::Right:
        r.setRight(std::max(r.right() + delta.x(), r.left() + minimum.width() - 1));
        break;
    case TResizeEdge::Top:
        r.setTop(std::min(r.top() + delta.y(), r.bottom() + 1 - minimum.height()));
        break;
    case TResizeEdge::Bottom:
        r.setBottom(std::max(r.bottom() + delta.y(), r.top() + minimum.height() - 1));
        break;
    }
    // The subclass may then snap r to one of its sizes.
    ResizeTrack(r, m_resizeEdge);
    m_resizeRect = r;
    m_outline->showRing(r, floatingFrame());
}

void TCustomToolWindow::endResize(bool accepted)
{
    if (accepted && m_resizeRect != m_resizeStart) {
        // The lock keeps the move and ResizeEnd from arranging. One Arrange afterwards applies the
        // new wrap width.
        ++m_arrangeLock;
        m_floatingPosition = m_resizeRect.topLeft();
        m_floatingParent->move(m_floatingPosition);
        ResizeEnd(true);
        --m_arrangeLock;
        Arrange();
        // If the layout did not reach the snapped size, the bar is resized to it.
        if (size() != m_resizeRect.size())
            resize(m_resizeRect.size());
        MoveOnScreen(true);
        return;
    }
    ResizeEnd(false);
}

// ---- Events ----

void TCustomToolWindow::mousePressEvent(QMouseEvent* event)
{
    if (m_mouse == Mouse::Dragging || m_mouse == Mouse::Resizing) {
        // A second press ends the drag, cancelled.
        if (event->button() == Qt::LeftButton) {
            m_drag->press();
            endDrag();
        }
        event->accept();
        return;
    }
    // Other buttons, or a press while closing, go to the base handler.
    if (event->button() != Qt::LeftButton || m_mouse != Mouse::Idle) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (Floating()) {
        // The floating window never takes the focus; a click on it activates its form instead.
        QWidget* form = m_floatingParent->ParentForm();
        // This applies only in fmOnTopOfParentForm mode with m_activateParent set, and only when
        // the form is not already active.
        if (m_floatingMode == fmOnTopOfParentForm && m_activateParent && form && !form->isActiveWindow())
            form->activateWindow();
    }
    // On a dock that forbids dragging, a press starts nothing.
    if (m_dockedTo && !m_dockedTo->AllowDrag())
        return;
    const QPoint pos = event->position().toPoint();
    // A press on the close button tracks the pointer until release instead of dragging.
    if (CloseButtonRect().contains(pos)) {
        m_mouse = Mouse::Closing;
        m_closePressed = true;
        update();
        return;
    }
    if (Floating()) {
        TFloatingFrame f;
        f.size = size();
        f.frame = floatingFrame();
        f.caption = captionHeight();
        f.closeButton = m_closeButton;
        f.eightWay = m_resizeEightWay;
        const THitTest hit = FloatingHitTest(f, pos);
        // A press on the frame starts a resize. A press in the client area or caption starts a
        // drag.
        if (hit != THitTest::Client && hit != THitTest::Close) {
            startResize(edgeOf(hit), event->globalPosition().toPoint());
            return;
        }
    }
    // The Ctrl state at the press is handed to the controller.
    startDrag(pos, event->globalPosition().toPoint(), event->modifiers().testFlag(Qt::ControlModifier));
}

void TCustomToolWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_mouse == Mouse::Dragging) {
        m_drag->move(global);
        updateDrag();
    } else if (m_mouse == Mouse::Resizing) {
        trackResize(global);
    } else if (m_mouse == Mouse::Closing) {
        // The button looks pressed only while the pointer is over it.
        const bool over = CloseButtonRect().contains(event->position().toPoint());
        if (over != m_closePressed) {
            m_closePressed = over;
            update();
        }
    } else if (Floating()) {
        TFloatingFrame f;
        f.size = size();
        f.frame = floatingFrame();
        f.caption = captionHeight();
        f.closeButton = m_closeButton;
        f.eightWay = m_resizeEightWay;
        // Corner hits show diagonal cursors even though edgeOf resizes them by one edge.
        switch (FloatingHitTest(f, event->position().toPoint())) {
        case THitTest::Left:
        case THitTest::Right:
            setCursor(Qt::SizeHorCursor);
            break;
        case THitTest::Top:
        case THitTest::Bottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case THitTest::TopLeft:
        case THitTest::BottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case THitTest::TopRight:
        case THitTest::BottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        default:
            unsetCursor();
        }
    }
    event->accept();
}

void TCustomToolWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases of other buttons are swallowed.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (m_mouse == Mouse::Dragging || m_mouse == Mouse::Resizing) {
        m_drag->release();
        endDrag();
    } else if (m_mouse == Mouse::Closing) {
        // The close action runs only if the button is released over it.
        finishClose(CloseButtonRect().contains(event->position().toPoint()));
    }
    event->accept();
}

void TCustomToolWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double-click floats or docks the bar back. It is ignored during any mouse state, on a dock
    // that forbids dragging, and on the close button.
    if (event->button() != Qt::LeftButton || m_mouse != Mouse::Idle)
        return;
    if (m_dockedTo && !m_dockedTo->AllowDrag())
        return;
    if (CloseButtonRect().contains(event->position().toPoint()))
        return;
    floatOrDockBack();
}

void TCustomToolWindow::keyPressEvent(QKeyEvent* event)
{
    if (!Dragging()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape cancels a drag or resize. Ctrl changes only a drag, never a resize.
    if (event->key() == Qt::Key_Escape) {
        m_drag->escape();
        endDrag();
    } else if (event->key() == Qt::Key_Control && m_mouse == Mouse::Dragging) {
        m_drag->setCtrl(true);
        updateDrag();
    }
    event->accept();
}

void TCustomToolWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!Dragging()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Releasing Ctrl during a drag restores the controller's normal mode. Every key is consumed
    // while dragging.
    if (event->key() == Qt::Key_Control && m_mouse == Mouse::Dragging) {
        m_drag->setCtrl(false);
        updateDrag();
    }
    event->accept();
}
