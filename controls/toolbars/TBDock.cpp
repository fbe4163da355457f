/*
 * Implements the dock: property setters repaint the dock and its bars or re-arrange them, and
 * ArrangeBars copies each listed bar's row, position and length into a TDockArrangeInput, hands it
 * to ArrangeDockBars, then reorders m_barList by the result, gives the counted bars their bounds
 * and fixes the dock's thickness. Requests made while loading or while the arrange lock is held
 * are only recorded, and Loaded or UnlockArrange replays them. Resizes and bars destroyed while
 * visible arrange through a queued one-shot in scheduleArrange. Bars join and leave through
 * InsertRemoveBar and UpdateVisibleBarList, which emit OnInsertRemoveBar after arranging, and the
 * destructor and forgetBar cut the links in both directions.
 */
#include "controls/toolbars/TBDock.h"

#include <utility>

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>

#include "controls/toolbars/TBCmn.h"
#include "controls/toolbars/TBCnst.h"
#include "controls/toolbars/TBVers.h"
#include "framework/Exceptions.h"
#include "framework/widgets/ColorsQt.h"

TDockType DockTypeOf(TDockPosition position)
{
    return position == dpLeft || position == dpRight ? TDockType::dtVertical : TDockType::dtHorizontal;
}

namespace {

// Lets CheckParent run before the QWidget base is built, so a refused parent throws before any
// widget is created under it.
QWidget* checkedDockParent(QWidget* parent)
{
    TDock::CheckParent(parent);
    return parent;
}

} // namespace

TDock::TDock(QWidget* parent, TDockPosition position)
    : QWidget(checkedDockParent(parent))
    , m_position(position)
{
    // Qt does not clear the dock before paintEvent; the dock starts with a thickness of 0 across
    // until the first arrangement sets it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (DockType() == TDockType::dtVertical)
        setFixedWidth(0);
    else
        setFixedHeight(0);
}

TDock::~TDock()
{
    // The bars are our children and die after us: they must not call back into a dock that is gone.
    const QList<TCustomToolWindow*> bars = m_barList;
    m_barList.clear();
    m_visibleBarList.clear();
    for (TCustomToolWindow* bar : bars) {
        if (bar->m_dockedTo == this)
            bar->m_dockedTo = nullptr;
        if (bar->m_lastDock == this)
            bar->m_lastDock = nullptr;
    }
}

// Walks from parent up to and including its window and stops there, so ancestors above a top-level
// window are not checked; a null parent passes.
void TDock::CheckParent(const QWidget* parent)
{
    for (const QWidget* w = parent; w; w = w->parentWidget()) {
        if (qobject_cast<const TDock*>(w) || qobject_cast<const TCustomToolWindow*>(w))
            throw EInvalidOperation(TBCnst::STBDockParentNotAllowed());
        if (w->isWindow())
            break;
    }
}

void TDock::setParent(QWidget* parent)
{
    CheckParent(parent);
    QWidget::setParent(parent);
}

// Only the first call does anything. m_lastLength is recorded so the queued resize arrangement can
// compare against it, and m_clipPending keeps a clip request made while loading.
void TDock::Loaded()
{
    if (!m_loading)
        return;
    m_loading = false;
    m_lastLength = ClientLength();
    ArrangeBars(m_clipPending);
}

void TDock::SetAllowDrag(bool value)
{
    if (m_allowDrag == value)
        return;
    m_allowDrag = value;
    // The bars' drag handles and close buttons depend on it.
    for (QObject* child : children()) {
        if (auto* bar = qobject_cast<TCustomToolWindow*>(child))
            RecalcNCArea(bar);
    }
}

// Dropping m_transparentTile forces the cached tile to be rebuilt; SetBackgroundTransparent,
// SetColor and a palette change do the same.
void TDock::SetBackground(const QPixmap& value)
{
    m_background = value;
    m_transparentTile = QPixmap();
    repaintWithBars();
}

void TDock::SetBackgroundOnToolbars(bool value)
{
    if (m_backgroundOnToolbars == value)
        return;
    m_backgroundOnToolbars = value;
    repaintWithBars();
}

void TDock::SetBackgroundTransparent(bool value)
{
    if (m_backgroundTransparent == value)
        return;
    m_backgroundTransparent = value;
    m_transparentTile = QPixmap();
    repaintWithBars();
}

void TDock::SetBoundLines(TDockBoundLines value)
{
    if (m_boundLines == value)
        return;
    m_boundLines = value;
    applyBoundLines();
}

void TDock::SetColor(TColor value)
{
    if (m_color == value)
        return;
    m_color = value;
    m_transparentTile = QPixmap();
    update();
}

void TDock::SetFixAlign(bool value)
{
    if (m_fixAlign == value)
        return;
    m_fixAlign = value;
    ArrangeBars();
}

void TDock::SetLimitToOneRow(bool value)
{
    if (m_limitToOneRow == value)
        return;
    m_limitToOneRow = value;
    ArrangeBars();
}

// An out-of-range or unchanged value is ignored silently, before the child check. Going from top
// to left, for example, resets the limits because setFixedHeight had pinned the height;
// applyBoundLines then re-arranges and sets the real thickness.
void TDock::SetPosition(int value)
{
    const auto position = TDockPosition(value);
    if (position == m_position || value < dpTop || value > dpRight)
        return;
    if (!findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        throw EInvalidOperation(TBCnst::STBDockCannotChangePosition());
    const TDockType oldType = DockType();
    m_position = position;
    if (DockType() != oldType) {
        // Free the old direction, fix the new one.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        applyThickness(m_fixAlign ? 1 : 0);
    }
    applyBoundLines();
}

QMenu* TDock::PopupMenu() const
{
    return m_popupMenu;
}

void TDock::SetPopupMenu(QMenu* menu)
{
    m_popupMenu = menu;
}

QString TDock::Version() const
{
    return ToolbarVersionText();
}

// contentsRect excludes the one-pixel bound-line margins, and the result never goes below 0.
int TDock::ClientLength() const
{
    const QRect client = contentsRect();
    return std::max(0, DockType() == TDockType::dtVertical ? client.height() : client.width());
}

// A clip request is sticky: it sits in m_clipPending until a run actually happens. Incrementing
// the lock makes any request raised during this run, for example by a bar reacting to its new
// bounds, only set m_arrangePending, which the guard clears, so it does not start a second run.
void TDock::ArrangeBars(bool clipPositions)
{
    if (clipPositions)
        m_clipPending = true;
    if (m_arrangeLock > 0 || m_loading) {
        m_arrangePending = true;
        return;
    }
    ++m_arrangeLock;
    const bool clip = m_clipPending;
    const auto unlock = qScopeGuard([this] {
        --m_arrangeLock;
        m_arrangePending = false;
        m_clipPending = false;
    });
    ++m_arrangeCount;
    if (parentWidget())
        raise();

    const TDockType type = DockType();
    TDockArrangeInput input;
    input.dockType = type;
    input.availableLength = ClientLength();
    input.limitToOneRow = m_limitToOneRow;
    input.fixAlign = m_fixAlign;
    input.clipPositions = clip;
    // Index i in input.bars matches index i in m_barList; result.order is a permutation of these
    // indices and dockRow, dockPos and bounds are indexed by the original index. With order
    // {2,0,1}, the third bar becomes the first in the list.
    input.bars.reserve(m_barList.size());
    for (const TCustomToolWindow* bar : std::as_const(m_barList)) {
        TDockBarInfo info;
        info.dockRow = bar->m_dockRow;
        info.dockPos = bar->m_dockPos;
        info.fullSize = bar->m_fullSize;
        info.counts = BarCounts(bar);
        info.length = type == TDockType::dtVertical ? bar->height() : bar->width();
        info.maxControlSize = info.counts ? bar->GetMaxControlSize(type) : 0;
        input.bars.append(info);
    }
    const TDockArrangeResult result = ArrangeDockBars(input);
    // With no counted bar the thickness comes from the result alone without the bound-line
    // margins, row thicknesses are cleared and no bar is touched.
    if (!result.anyCounting) {
        m_rowThickness.clear();
        applyThickness(result.thickness);
        update();
        return;
    }

    // Snapshots are needed because both lists are rebuilt; a bar keeps its membership in the
    // visible list.
    const QList<TCustomToolWindow*> bars = m_barList;
    const QList<TCustomToolWindow*> visible = m_visibleBarList;
    const QPoint origin = contentsRect().topLeft();
    m_barList.clear();
    m_visibleBarList.clear();
    for (int i : result.order) {
        TCustomToolWindow* bar = bars[i];
        bar->m_dockRow = result.dockRow[i];
        bar->m_dockPos = result.dockPos[i];
        m_barList.append(bar);
        if (visible.contains(bar))
            m_visibleBarList.append(bar);
    }
    // Bounds are client-relative, so they are shifted past the bound lines; listed bars that do
    // not count keep their old bounds.
    for (int i : result.order) {
        if (input.bars[i].counts)
            bars[i]->SetBoundsByDock(result.bounds[i].translated(origin));
    }
    m_rowThickness = result.rowThickness;
    const QMargins margins = contentsMargins();
    // The bound lines across the dock are added: a result of 26 with top and bottom lines gives a
    // height of 28.
    const int across
        = type == TDockType::dtVertical ? margins.left() + margins.right() : margins.top() + margins.bottom();
    applyThickness(result.thickness + across);
    update();
}

// An unbalanced unlock is ignored.
void TDock::UnlockArrange()
{
    if (m_arrangeLock <= 0)
        return;
    if (--m_arrangeLock == 0 && m_arrangePending)
        ArrangeBars(m_clipPending);
}

// setFixedWidth keeps the left edge, so a right dock outside a layout moves to keep its right
// edge: x 500, width 30 shrinking to 20 moves to x 510.
void TDock::applyThickness(int thickness)
{
    if (DockType() == TDockType::dtVertical) {
        const QRect old = geometry();
        setFixedWidth(thickness);
        // Outside a layout the dock keeps its aligned edge itself.
        if (m_position == dpRight && parentWidget() && !parentWidget()->layout())
            move(old.x() + old.width() - thickness, old.y());
    } else {
        const QRect old = geometry();
        setFixedHeight(thickness);
        if (m_position == dpBottom && parentWidget() && !parentWidget()->layout())
            move(old.x(), old.y() + old.height() - thickness);
    }
}

void TDock::applyBoundLines()
{
    const int left = m_boundLines.testFlag(blLeft) ? 1 : 0;
    const int top = m_boundLines.testFlag(blTop) ? 1 : 0;
    const int right = m_boundLines.testFlag(blRight) ? 1 : 0;
    const int bottom = m_boundLines.testFlag(blBottom) ? 1 : 0;
    setContentsMargins(left, top, right, bottom);
    RecalcNCArea(this);
    ArrangeBars();
}

void TDock::repaintWithBars()
{
    update();
    for (TCustomToolWindow* bar : std::as_const(m_visibleBarList))
        bar->update();
}

// A null bar is ignored and inserting twice lists it once; removal also forces the bar out of the
// visible list.
void TDock::InsertRemoveBar(TCustomToolWindow* bar, bool inserting)
{
    if (!bar)
        return;
    if (inserting) {
        if (!m_barList.contains(bar))
            m_barList.append(bar);
        UpdateVisibleBarList(bar);
        return;
    }
    m_barList.removeAll(bar);
    UpdateVisibleBarList(bar, true);
}

// Every change of membership clears m_announcePending, so a bar joining here is reported now and a
// later announceBar does nothing. A bar leaving while still pending emits nothing, matching the
// insertion it never reported. Arranging comes before the signal, so receivers see the new layout.
void TDock::UpdateVisibleBarList(TCustomToolWindow* bar, bool forceRemove)
{
    const bool visible = !forceRemove && m_barList.contains(bar) && BarCounts(bar);
    const bool listed = m_visibleBarList.contains(bar);
    if (visible == listed)
        return;
    if (visible)
        m_visibleBarList.append(bar);
    else
        m_visibleBarList.removeAll(bar);
    // A bar that goes before it was announced was never reported as inserted.
    const bool announced = !std::exchange(bar->m_announcePending, false) || visible;
    ArrangeBars();
    if (announced)
        emit OnInsertRemoveBar(visible, bar);
}

// Only a bar that was visible schedules a forced arrangement, and nothing is arranged
// synchronously.
void TDock::forgetBar(TCustomToolWindow* bar)
{
    // Called while the bar is being destroyed: drop it, arrange later (its virtuals are gone).
    m_barList.removeAll(bar);
    if (m_visibleBarList.removeAll(bar) > 0)
        scheduleArrange(false);
}

bool TDock::BarCounts(const TCustomToolWindow* bar) const
{
    return bar && bar->m_dockedTo == this && !bar->isHidden();
}

// Uses the row thicknesses of the last arrangement; they are empty after an arrangement that
// counted no bar.
TDockRowAtPoint TDock::GetRowOf(int pos) const
{
    return DockRowAtPoint(m_rowThickness, pos);
}

// Shifts every listed bar, hidden ones too, and does not re-arrange.
void TDock::InsertRowBefore(int row)
{
    for (TCustomToolWindow* bar : std::as_const(m_barList)) {
        if (bar->m_dockRow >= row)
            ++bar->m_dockRow;
    }
}

// Counts from BarList, so hidden bars and bars not docked here are included.
int TDock::GetNumberOfToolbarsOnRow(int row, const TCustomToolWindow* notThis) const
{
    return int(std::count_if(m_barList.cbegin(), m_barList.cend(),
        [&](const TCustomToolWindow* bar) { return bar != notThis && bar->m_dockRow == row; }));
}

bool TDock::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        m_transparentTile = QPixmap();
    return QWidget::event(event);
}

void TDock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_loading)
        scheduleArrange(true);
}

// Calls made before the event loop runs share one timer, and their flags accumulate. A forced
// request always arranges, while a resize arranges only when the length along the dock changed, so
// the thickness change made by applyThickness does not loop back into an arrangement. OnResize is
// emitted for every queued resize, even when nothing was arranged. The timer is tied to the dock,
// so it does not fire after the dock is gone.
void TDock::scheduleArrange(bool fromResize)
{
    // Never arrange from inside a resize: the arrangement resizes the dock itself.
    if (fromResize)
        m_resizeQueued = true;
    else
        m_arrangeForced = true;
    if (m_arrangeQueued)
        return;
    m_arrangeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_arrangeQueued = false;
        const bool resized = std::exchange(m_resizeQueued, false);
        const bool forced = std::exchange(m_arrangeForced, false);
        const int length = ClientLength();
        if (forced || length != m_lastLength) {
            m_lastLength = length;
            ArrangeBars(m_clipPending);
        }
        if (resized)
            emit OnResize();
    });
}

// The pending flag is cleared even when the bar is not visible, so a later join is reported by
// UpdateVisibleBarList instead.
void TDock::announceBar(TCustomToolWindow* bar)
{
    if (!bar->m_announcePending)
        return;
    bar->m_announcePending = false;
    if (!m_visibleBarList.contains(bar))
        return;
    ArrangeBars();
    emit OnInsertRemoveBar(true, bar);
}

// The tile is anchored at the window's top-left, so moving the dock changes what it and its bars
// show.
void TDock::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (UsingBackground())
        repaintWithBars();
}

void TDock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_loading)
        Loaded();
}

void TDock::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    emit OnMouseDown(event);
}

void TDock::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    emit OnMouseMove(event);
}

void TDock::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    emit OnMouseUp(event);
}

// popup does not block; without a menu the event goes through QWidget's default handling.
void TDock::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_popupMenu) {
        m_popupMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}
