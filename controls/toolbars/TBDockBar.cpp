// The dock side of TCustomToolWindow: its place on a dock and its membership in the dock's lists.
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
    }
}

TCustomToolWindow::~TCustomToolWindow()
{
    if (m_dockedTo)
        m_dockedTo->forgetBar(this);
    if (m_lastDock && m_lastDock != m_dockedTo)
        m_lastDock->forgetBar(this);
}

QString TCustomToolWindow::Version() const
{
    return Toolbar97VersionPropText();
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
    if (m_dockedTo)
        m_dockedTo->ArrangeBars();
}

void TCustomToolWindow::SetDockedTo(TDock* dock)
{
    if (dock == m_dockedTo)
        return;
    QPointer<TDock> oldDock = m_dockedTo;
    QPointer<TDock> newDock = dock;
    QWidget* form = dock ? nullptr : (oldDock ? oldDock->window() : parentWidget());
    // Both docks arrange once, after the move.
    if (oldDock)
        oldDock->LockArrange();
    if (newDock)
        newDock->LockArrange();
    const auto unlock = qScopeGuard([&] {
        if (oldDock)
            oldDock->UnlockArrange();
        if (newDock)
            newDock->UnlockArrange();
    });

    if (oldDock) {
        if (!m_useLastDock)
            oldDock->InsertRemoveBar(this, false);
        else
            oldDock->UpdateVisibleBarList(this, true);
        oldDock->ArrangeBars();
    }
    const bool wasHidden = isHidden();
    m_dockedTo = dock;
    QWidget::setParent(dock ? static_cast<QWidget*>(dock) : form);
    if (!wasHidden)
        show();
    if (dock) {
        if (m_useLastDock)
            SetLastDock(dock);
        else
            dock->InsertRemoveBar(this, true);
        dock->UpdateVisibleBarList(this);
        dock->ArrangeBars();
    }
    RecalcNCArea(this);
}

QString TCustomToolWindow::DockedToName() const
{
    return m_dockedTo ? m_dockedTo->objectName() : QString();
}

void TCustomToolWindow::SetDockedToName(const QString& name)
{
    QWidget* form = m_dockedTo ? m_dockedTo->window() : window();
    TDock* dock = nullptr;
    if (!name.isEmpty() && form) {
        const auto docks = form->findChildren<TDock*>(name);
        dock = docks.isEmpty() ? nullptr : docks.first();
    }
    SetDockedTo(dock);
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
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        if (m_dockedTo)
            m_dockedTo->UpdateVisibleBarList(this);
        if (OnVisibleChanged)
            OnVisibleChanged();
    }
    return result;
}

void TCustomToolWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A bar that changed its own size makes room for it on the dock.
    if (m_dockedTo && !BoundsSetByDock())
        m_dockedTo->ArrangeBars();
}
