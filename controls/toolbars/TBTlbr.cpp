/*
 * Lays out a toolbar's child widgets in the order they were first seen, keeps that layout current,
 * and provides the separator widget placed between groups of them. Children enter m_order through
 * addControl() or the ChildAdded event. An event filter on each child re-arranges the bar when the
 * child is shown, hidden or resized, and removed children leave the list. ArrangeControls() turns
 * the children into TToolbarItem values, runs ArrangeToolbar, and when asked to move, places each
 * child and keeps the wrap breaks that paintEvent draws as etched lines on a floating bar. A
 * floating resize runs ResizeBegin, then ResizeTrack calls, then ResizeEnd.
 */
#include "controls/toolbars/TBTlbr.h"

#include <QChildEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>

#include "controls/toolbars/TBCmn.h"
#include "controls/toolbars/TBCnst.h"
#include "framework/Exceptions.h"
#include "framework/widgets/ColorsQt.h"

TCustomToolbar::TCustomToolbar(QWidget* parent)
    : TCustomToolWindow(parent)
{
    // The floating hit test is told to use four-way sizing. This matches ResizeTrack, which
    // handles only the four edges.
    m_resizeEightWay = false;
}

TCustomToolbar::~TCustomToolbar()
{
    // Entries whose widget was already deleted read as null through QPointer and are skipped. Only
    // live controls have the filter removed.
    for (const QPointer<QWidget>& control : std::as_const(m_order)) {
        if (control)
            control->removeEventFilter(this);
    }
}

void TCustomToolbar::addControl(QWidget* control)
{
    if (!control)
        return;
    // Reparenting sends ChildAdded to this bar, and event() may list the control there first.
    // watch() skips a control already in m_order, so the control is listed and filtered once.
    if (control->parentWidget() != this)
        control->setParent(this);
    watch(control);
    // Arranges at once. A child that becomes a child during its own construction is instead laid
    // out from the event loop.
    Arrange();
}

QList<QWidget*> TCustomToolbar::InsertionOrder() const
{
    QList<QWidget*> controls;
    // m_order can hold null entries and widgets moved to another parent. Both are filtered out
    // here, so callers see only current children, in first-listed order rather than the parent's
    // child order.
    for (const QPointer<QWidget>& control : m_order) {
        if (control && control->parentWidget() == this)
            controls.append(control);
    }
    return controls;
}

void TCustomToolbar::watch(QWidget* control)
{
    // The contains check keeps one entry and one installed event filter per widget, however often
    // a widget is seen.
    if (!m_order.contains(control)) {
        m_order.append(control);
        control->installEventFilter(this);
    }
}

void TCustomToolbar::SetWrapWidth(int value)
{
    // Only a floating layout wraps. A docked bar just stores the value, and the value takes effect
    // on the next floating arrange.
    if (m_wrapWidth == value)
        return;
    m_wrapWidth = value;
    if (Floating())
        Arrange();
}

// Takes a snapshot of each control's current size and visibility for the layout engine. Separators
// also carry their blank flag and both lengths, one per orientation.
QList<TToolbarItem> TCustomToolbar::items(const QList<QWidget*>& controls) const
{
    QList<TToolbarItem> list;
    list.reserve(controls.size());
    for (const QWidget* control : controls) {
        TToolbarItem item;
        item.size = control->size();
        // Uses isHidden rather than isVisible, so a control counts as shown while the bar itself
        // is hidden or not yet shown, unless it was hidden explicitly.
        item.shown = !control->isHidden();
        if (const auto* sep = qobject_cast<const TToolbarSep*>(control)) {
            item.separator = true;
            item.blank = sep->Blank();
            item.sizeHorz = sep->SizeHorz();
            item.sizeVert = sep->SizeVert();
        }
        list.append(item);
    }
    return list;
}

int TCustomToolbar::GetMaxControlSize(TDockType dockType) const
{
    return ToolbarMaxControlSize(items(InsertionOrder()), dockType);
}

// With move false this only measures: no child is touched and the wrap breaks are kept. The target
// dock chooses the orientation, and nullptr means the floating layout.
QSize TCustomToolbar::ArrangeControls(bool move, TDock* target)
{
    const QList<QWidget*> controls = InsertionOrder();
    TToolbarLayoutInput input;
    input.items = items(controls);
    input.dockType = target ? target->DockType() : TDockType::dtNotDocked;
    input.wrapWidth = m_wrapWidth;
    // Only the dock the bar is on supplies a row thickness. Measuring for another dock leaves
    // lineSize unset. For example, a row of thickness 26 gives lineSize 26, while a missing row
    // reads 0 and is ignored.
    if (target && target == DockedTo()) {
        const int row = target->RowThickness().value(DockRow(), 0);
        if (row > 0)
            input.lineSize = row;
    }
    const TToolbarLayoutResult result = ArrangeToolbar(input);
    if (move) {
        // m_arranging stays raised while children are moved, so the Resize events caused by
        // setGeometry do not queue another arrange from eventFilter. The guard lowers it on every
        // exit.
        ++m_arranging;
        const auto done = qScopeGuard([this] { --m_arranging; });
        const QPoint origin = contentsRect().topLeft();
        for (int i = 0; i < controls.size(); ++i) {
            // A control whose bounds come back null keeps its current geometry. The others are
            // offset by the client origin, inside the frame margins.
            if (!result.bounds[i].isNull())
                controls[i]->setGeometry(result.bounds[i].translated(origin));
        }
        // Breaks are kept only for a floating layout. A docked arrange clears them, so paintEvent
        // draws no lines.
        m_wrapBreaks = target ? QList<TWrapBreak>() : result.wrapBreaks;
        update();
    }
    return result.clientSize;
}

// Collapses any number of requests in one event-loop pass into one Arrange, because the flag stays
// set until the zero-delay timer fires. The timer uses this as its context, so it does not fire
// after the bar is destroyed.
void TCustomToolbar::queueArrange()
{
    if (m_arrangeQueued)
        return;
    m_arrangeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_arrangeQueued = false;
        Arrange();
    });
}

bool TCustomToolbar::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        // Still being constructed: listed now, laid out from the event loop.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            // Child top-level windows parented to the bar are neither listed nor laid out.
            if (!child->isWindow()) {
                watch(child);
                queueArrange();
            }
        }
    } else if (event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // The child may be partly destroyed here, so it is compared only by address. Entries
        // already null are dropped in the same pass.
        m_order.removeIf([child](const QPointer<QWidget>& c) { return !c || c.data() == child; });
        queueArrange();
    }
    return TCustomToolWindow::event(event);
}

bool TCustomToolbar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // Showing or hiding a child changes the layout at once. A widget moved to another parent keeps
    // this filter, and the parent check makes its events ignored.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (watched->parent() == this)
            Arrange();
        break;
    // Resizes made by ArrangeControls itself are skipped through m_arranging. Any other resize of
    // a child queues one deferred arrange.
    case QEvent::Resize:
        if (m_arranging == 0 && watched->parent() == this)
            queueArrange();
        break;
    default:
        break;
    }
    return TCustomToolWindow::eventFilter(watched, event);
}

void TCustomToolbar::paintEvent(QPaintEvent* event)
{
    TCustomToolWindow::paintEvent(event);
    // Only a floating bar draws breaks, and docked arranges leave m_wrapBreaks empty anyway.
    if (!Floating() || m_wrapBreaks.isEmpty())
        return;
    QPainter p(this);
    const QRect client = contentsRect();
    const QColor shadow = ColorsQt::toQColor(clBtnShadow, palette());
    const QColor highlight = ColorsQt::toQColor(clBtnHighlight, palette());
    for (const TWrapBreak& b : std::as_const(m_wrapBreaks)) {
        if (b.blank)
            continue;
        // The shadow row sits 4 pixels above the break and the highlight row 3 pixels above it,
        // forming a two-row groove. For example, with client top 3 and position 30, the rows are
        // 29 and 30.
        p.fillRect(QRect(client.left() + 1, client.top() + b.position - 4, client.width() - 2, 1), shadow);
        p.fillRect(QRect(client.left() + 1, client.top() + b.position - 3, client.width() - 2, 1), highlight);
    }
}

// ---- Floating resize: snapping to the possible sizes ----

void TCustomToolbar::ResizeBegin(TResizeEdge edge)
{
    // The possible sizes come back as client sizes. They are grown by the frame and caption so
    // they compare with the whole window size while tracking. nc.left() is the floating frame
    // width.
    const QMargins nc = NCMargins(TDockType::dtNotDocked);
    QList<QSize> sizes = PossibleFloatingSizes(items(InsertionOrder()));
    for (QSize& s : sizes)
        s = s.grownBy(nc);
    m_snap.begin(edge, sizes, size(), nc.left());
    // Starts from the current width, so a resize that never tracks commits the same WrapWidth.
    m_trackedWrapWidth = m_wrapWidth;
}

void TCustomToolbar::ResizeTrack(QRect& rect, TResizeEdge edge)
{
    // Top and bottom edges snap by the dragged height, left and right edges by the width. The
    // snapped size then sets both dimensions, so dragging one edge may change the other dimension
    // as well.
    const bool acrossHeight = edge == TResizeEdge::Top || edge == TResizeEdge::Bottom;
    const QSize chosen = m_snap.track(acrossHeight ? rect.height() : rect.width());
    switch (edge) {
    case TResizeEdge::Left:
        // Keeps the right edge fixed. For example, with right 299 and a chosen width of 120, left
        // becomes 180. The Top case does the same with the bottom edge.
        rect.setLeft(rect.right() + 1 - chosen.width());
        rect.setHeight(chosen.height());
        break;
    case TResizeEdge::Right:
        rect.setWidth(chosen.width());
        rect.setHeight(chosen.height());
        break;
    case TResizeEdge::Top:
        rect.setTop(rect.bottom() + 1 - chosen.height());
        rect.setWidth(chosen.width());
        break;
    case TResizeEdge::Bottom:
        rect.setHeight(chosen.height());
        rect.setWidth(chosen.width());
        break;
    }
    m_trackedWrapWidth = m_snap.wrapWidth();
}

void TCustomToolbar::ResizeEnd(bool accepted)
{
    // Only an accepted resize commits the tracked wrap width. In both cases the snapper is reset,
    // so its size list does not outlive the resize.
    if (accepted)
        m_wrapWidth = m_trackedWrapWidth;
    m_snap = TToolbarSnap();
}

// ---- TToolbarSep ----

namespace {

// Runs in the constructor's initializer list before QWidget is built, so a parent that is not a
// toolbar throws before any widget exists.
QWidget* checkedSepParent(QWidget* parent)
{
    if (!qobject_cast<TCustomToolbar*>(parent))
        throw EInvalidOperation(TBCnst::STBToolbarSepParentNotAllowed());
    return parent;
}

} // namespace

TToolbarSep::TToolbarSep(QWidget* parent)
    : QWidget(checkedSepParent(parent))
{
    // Presses fall through to the toolbar, which starts its drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The starting height of 8 holds only until the toolbar's layout gives the separator its
    // bounds.
    resize(m_sizeHorz, 8);
}

void TToolbarSep::SetBlank(bool value)
{
    if (m_blank == value)
        return;
    m_blank = value;
    update();
}

void TToolbarSep::SetSizeHorz(int value)
{
    // Lengths below 1 are raised to 1, so 0 or -5 both become 1.
    value = std::max(1, value);
    if (m_sizeHorz == value)
        return;
    m_sizeHorz = value;
    // The widget is not resized here. The parent toolbar re-arranges at once, reading the new
    // length through items().
    if (auto* bar = qobject_cast<TCustomToolbar*>(parentWidget()))
        bar->Arrange();
}

void TToolbarSep::SetSizeVert(int value)
{
    value = std::max(1, value);
    if (m_sizeVert == value)
        return;
    m_sizeVert = value;
    if (auto* bar = qobject_cast<TCustomToolbar*>(parentWidget()))
        bar->Arrange();
}

void TToolbarSep::paintEvent(QPaintEvent*)
{
    if (m_blank)
        return;
    QPainter p(this);
    const QColor shadow = ColorsQt::toQColor(clBtnShadow, palette());
    const QColor highlight = ColorsQt::toQColor(clBtnHighlight, palette());
    const int position = GetDockPositionOf(this);
    // GetDockPositionOf values 2 and 3 draw the line horizontally across the middle row. Every
    // other value draws it vertically down the middle column.
    if (position == 2 || position == 3) {
        p.fillRect(QRect(0, height() / 2 - 1, width(), 1), shadow);
        p.fillRect(QRect(0, height() / 2, width(), 1), highlight);
    } else {
        p.fillRect(QRect(width() / 2 - 1, 0, 1, height()), shadow);
        p.fillRect(QRect(width() / 2, 0, 1, height()), highlight);
    }
}
