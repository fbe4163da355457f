// The dock side of TCustomToolWindow: its place on a dock, its membership in the dock's lists, the
// ordered change of parent, and the close button and double-click that end in one.
#include "controls/toolbars/TBDock.h"

#include <QEvent>
#include <QScopeGuard>
#include <QTimer>

#include "controls/toolbars/TBCmn.h"
#include "controls/toolbars/TBCnst.h"
#include "controls/toolbars/TBVers.h"
#include "framework/Exceptions.h"

namespace {

QWidget* checkedBarParent(QWidget* parent)
{
    if (parent && !qobject_cast<TDock*>(parent) && !parent->isWindow())
        throw EInvalidOperation(TBCnst::STBToolwinParentNotAllowed());
    return parent;
}

// For a control inside a docked tool window, its dock's Position; else 4.
int dockPositionOf(const QWidget* control)
{
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (const auto* bar = qobject_cast<const TCustomToolWindow*>(w))
            return bar->DockedTo() ? int(bar->DockedTo()->Position()) : 4;
        if (w->isWindow())
            break;
    }
    return 4;
}

} // namespace

TCustomToolWindow::TCustomToolWindow(QWidget* parent)
    : QWidget(checkedBarParent(parent))
{
    InstallDockPositionQuery(dockPositionOf);
    if (auto* dock = qobject_cast<TDock*>(parent)) {
        // Listed at once; arranged and reported once construction is over, because the dock's
        // arrangement calls operations of the derived bar.
        m_dockedTo = dock;
        m_lastDock = dock;
        dock->m_barList.append(this);
        if (!isHidden()) {
            dock->m_visibleBarList.append(this);
            m_announcePending = true;
        }
        QTimer::singleShot(0, this, [this] {
            if (m_dockedTo)
                m_dockedTo->announceBar(this);
        });
        m_lastDockType = dock->DockType();
    } else if (parent) {
        // Directly on a form: the bar floats in its own window on that form.
        m_floatingParent = new TFloatingWindowParent(parent, m_floatingMode);
        QWidget::setParent(m_floatingParent);
    }
    initToolWindow();
}

TCustomToolWindow::~TCustomToolWindow()
{
    finishToolWindow();
    if (m_dockedTo)
        m_dockedTo->forgetBar(this);
    if (m_lastDock && m_lastDock != m_dockedTo)
        m_lastDock->forgetBar(this);
}

QString TCustomToolWindow::Version() const
{
    return ToolbarVersionText();
}

void TCustomToolWindow::SetDockRow(int value)
{
    if (m_dockRow == value)
        return;
    m_dockRow = value;
    if (m_dockedTo)
        m_dockedTo->ArrangeBars();
}

void TCustomToolWindow::SetDockPos(int value)
{
    if (m_dockPos == value)
        return;
    m_dockPos = value;
    if (m_dockedTo)
        m_dockedTo->ArrangeBars();
}

void TCustomToolWindow::SetFullSize(bool value)
{
    if (m_fullSize == value)
        return;
    m_fullSize = value;
    // The bar takes its own length again (or the dock's), then the dock places it.
    Arrange();
    if (m_dockedTo)
        m_dockedTo->ArrangeBars();
}

void TCustomToolWindow::SetDockedTo(TDock* dock)
{
    if (dock) {
        changeParent(dock);
        return;
    }
    QWidget* form = hostForm();
    if (!form)
        throw EInvalidOperation(TBCnst::SParentRequired(objectName()));
    changeParent(form);
}

QWidget* TCustomToolWindow::hostForm() const
{
    if (m_dockedTo)
        return m_dockedTo->window();
    if (m_floatingParent)
        return m_floatingParent->ParentForm();
    QWidget* parent = parentWidget();
    return parent ? parent->window() : nullptr;
}

void TCustomToolWindow::changeParent(QWidget* parent)
{
    auto* newDock = qobject_cast<TDock*>(parent);
    if (parent && !newDock && !parent->isWindow())
        throw EInvalidOperation(TBCnst::STBToolwinParentNotAllowed());
    // A form is replaced by the bar's floating window on that form.
    QPointer<TFloatingWindowParent> oldFloating = m_floatingParent.data();
    if (parent && !newDock) {
        if (!m_floatingParent || m_floatingParent->ParentForm() != parent)
            m_floatingParent = new TFloatingWindowParent(parent, m_floatingMode);
        parent = m_floatingParent;
    }
    if (parent == parentWidget()) {
        m_dockedTo = newDock;
        return;
    }
    QPointer<TCustomToolWindow> self(this);
    const bool announce = parent != nullptr;
    if (announce) {
        emit OnDockChanging();
        if (self)
            emit OnDockChangingEx(newDock);
        if (self)
            emit OnRecreating();
        if (!self)
            return;
    }

    QPointer<TDock> oldDock = m_dockedTo;
    QPointer<TDock> lockedNew = newDock;
    ++m_changingParent;
    if (oldDock)
        oldDock->LockArrange();
    if (newDock)
        newDock->LockArrange();
    // Both docks get their lock back on every way out, also when a handler deletes the bar.
    auto unlockDocks = qScopeGuard([oldDock, lockedNew] {
        if (lockedNew)
            lockedNew->UnlockArrange();
        if (oldDock)
            oldDock->UnlockArrange();
    });
    ++m_arrangeLock;
    const bool wasHidden = isHidden();
    const bool hadParent = parentWidget() != nullptr;

    if (parent) {
        emit OnDockChangingHidden(newDock);
        if (!self)
            return;
        if (hadParent)
            ArrangeControls(true, newDock);
    }
    if (oldDock) {
        if (!m_useLastDock)
            oldDock->InsertRemoveBar(this, false);
        else
            oldDock->UpdateVisibleBarList(this, true);
    }
    m_dockedTo = newDock;
    QWidget::setParent(parent);
    recalcNC();
    if (oldFloating && oldFloating != parent) {
        // Deleted later: the change may run inside an event of that window.
        oldFloating->hide();
        oldFloating->deleteLater();
        if (m_floatingParent == oldFloating)
            m_floatingParent = nullptr;
    }
    if (newDock) {
        if (m_useLastDock)
            SetLastDock(newDock);
        else
            newDock->InsertRemoveBar(this, true);
    } else if (Floating()) {
        m_floatingParent->setGeometry(QRect(m_floatingPosition, size()));
        move(0, 0);
    }

    --m_arrangeLock;
    m_arrangePending = false;
    Arrange();
    if (!wasHidden)
        show();
    --m_changingParent;
    if (newDock)
        newDock->UpdateVisibleBarList(this);
    unlockDocks.dismiss();
    if (lockedNew)
        lockedNew->UnlockArrange();
    if (oldDock)
        oldDock->UnlockArrange();
    UpdateFloatingVisibility();
    if (parentWidget())
        emit OnMove();
    if (!self)
        return;
    if (announce) {
        emit OnRecreated();
        if (self)
            emit OnDockChanged();
    }
    if (self && parentWidget())
        m_lastDockType = newDock ? newDock->DockType() : TDockType::dtNotDocked;
}

void TCustomToolWindow::SetLastDock(TDock* dock)
{
    if (m_useLastDock && m_dockedTo)
        dock = m_dockedTo;
    if (dock == m_lastDock)
        return;
    TDock* old = m_lastDock;
    m_lastDock = dock;
    if (old && old != m_dockedTo)
        old->InsertRemoveBar(this, false);
    if (dock) {
        m_useLastDock = true;
        dock->InsertRemoveBar(this, true);
    }
}

void TCustomToolWindow::SetUseLastDock(bool value)
{
    if (m_useLastDock == value)
        return;
    m_useLastDock = value;
    if (value) {
        SetLastDock(m_dockedTo);
        return;
    }
    TDock* old = m_lastDock;
    m_lastDock = nullptr;
    if (old && old != m_dockedTo)
        old->InsertRemoveBar(this, false);
}

void TCustomToolWindow::SetBoundsByDock(const QRect& bounds)
{
    ++m_boundsByDock;
    const auto done = qScopeGuard([this] { --m_boundsByDock; });
    setGeometry(bounds);
}

bool TCustomToolWindow::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        && m_changingParent == 0) {
        UpdateFloatingVisibility();
        if (m_dockedTo)
            m_dockedTo->UpdateVisibleBarList(this);
        emit OnVisibleChanged();
    }
    return result;
}

void TCustomToolWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A bar that changed its own size makes room for it on the dock; its floating window follows it.
    if (m_dockedTo && !BoundsSetByDock())
        m_dockedTo->ArrangeBars();
    if (Floating())
        m_floatingParent->resize(size());
    QPointer<TCustomToolWindow> self(this);
    emit OnResize();
    if (self)
        update();
}

// ---- Close button ----

void TCustomToolWindow::finishClose(bool over)
{
    m_mouse = Mouse::Idle;
    m_closePressed = false;
    update();
    if (!over)
        return;
    QPointer<TCustomToolWindow> self(this);
    bool canClose = true;
    emit OnCloseQuery(canClose);
    if (!self || !canClose)
        return;
    hide();
    if (self)
        emit OnClose();
}

// ---- Double-click ----

void TCustomToolWindow::floatOrDockBack()
{
    QPointer<TCustomToolWindow> self(this);
    if (m_dockedTo) {
        if (m_dockMode != TToolWindowDockMode::dmCanFloat)
            return;
        SetDockedTo(nullptr);
        if (self)
            MoveOnScreen(false);
        return;
    }
    if (m_lastDock) {
        SetDockedTo(m_lastDock);
    } else if (m_defaultDock) {
        // Sorts first and lands at the start of row 0.
        m_dockRow = 0;
        m_dockPos = -8;
        SetDockedTo(m_defaultDock);
    }
}
