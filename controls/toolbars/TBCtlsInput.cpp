// The toolbar button's mouse, click, menu and key handling.
#include "controls/toolbars/TBCtls.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTimer>

namespace {

constexpr int kDockLeft = 2;
constexpr int kDockRight = 3;

} // namespace

void TToolbarButton::mousePressEvent(QMouseEvent* event)
{
    if (m_swallowPress || (m_inMenu && m_removeClicks)) {
        // The press that closed our menu: it must not drop the menu again.
        event->accept();
        return;
    }
    QPointer<TToolbarButton> self(this);
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        emit OnMouseDown(event);
        return;
    }
    mouseEntered();
    m_menuDropping = HasDropdown() && !(m_dropdownCombo && pos.x() < width() - m_dropdownArrowWidth - 2);
    const auto clearDropping = qScopeGuard([self] {
        if (self)
            self->m_menuDropping = false;
    });
    if (!Down())
        m_state = bsDown;
    if (m_menuDropping) {
        redraw();
    } else {
        // Qt's press: down, Qt's repeat clock started for a Repeating button.
        m_leftPressed = true;
        m_repeated = false;
        QAbstractButton::mousePressEvent(event);
        if (!self)
            return;
    }
    emit OnMouseDown(event);
    if (!self)
        return;
    if (m_menuDropping || (Repeating() && m_leftPressed))
        Click(); // a Repeating button clicks on the press; Qt repeats it while held
}

void TToolbarButton::mouseMoveEvent(QMouseEvent* event)
{
    QPointer<TToolbarButton> self(this);
    const QPoint pos = event->position().toPoint();
    if (!m_leftPressed && rect().contains(pos) && underMouse())
        hotEnter(); // back over the button after a click, without leaving it
    if (m_leftPressed) {
        // Qt follows the cursor in and out of the click area (pausing its repeat); once the
        // repeat has begun, coming back repeats after RepeatInterval, not the first delay.
        if (m_repeated)
            setAutoRepeatDelay(autoRepeatInterval());
        QAbstractButton::mouseMoveEvent(event);
        if (!self)
            return;
        setAutoRepeatDelay(m_repeatDelay);
        setState(Down() ? bsExclusive : isDown() ? bsDown : bsUp);
    } else {
        event->ignore();
    }
    emit OnMouseMove(event);
}

void TToolbarButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPointer<TToolbarButton> self(this);
    const QPoint pos = event->position().toPoint();
    const bool wasPressed = m_leftPressed && event->button() == Qt::LeftButton;
    if (event->button() == Qt::RightButton && isEnabled()) {
        m_leftPressed = false;
        mouseLeft();
    }
    // The click is ours (after OnMouseUp): Qt's release only ends its press and its repeat.
    if (event->button() == Qt::LeftButton)
        setDown(false);
    QAbstractButton::mouseReleaseEvent(event);
    emit OnMouseUp(event);
    if (!self)
        return;
    if (wasPressed && m_leftPressed) {
        m_leftPressed = false;
        if (inClickArea(pos) && !Repeating())
            Click();
        else
            mouseLeft();
    }
}

void TToolbarButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click is handled as a press, then OnDblClick while Down.
    QPointer<TToolbarButton> self(this);
    mousePressEvent(event);
    if (self && Down())
        emit OnDblClick();
}

bool TToolbarButton::hitButton(const QPoint& pos) const
{
    return inClickArea(pos);
}

void TToolbarButton::nextCheckState()
{
    // Qt's own clicks (click(), a repeat): a Repeating button only clicks, a grouped one follows
    // the group rule.
    if (!Repeating() && m_groupIndex != 0)
        SetDown(!Down());
}

void TToolbarButton::Click()
{
    QPointer<TToolbarButton> self(this);
    if (Repeating() && !m_menuDropping) {
        fireClick();
        return;
    }
    m_clickRunning = true;
    const auto finish = qScopeGuard([self] {
        if (!self)
            return;
        self->m_clickRunning = false;
        if (self->m_state == bsDown)
            self->m_state = bsUp;
        self->redraw();
        self->mouseLeft();
    });
    if (m_groupIndex != 0 && !m_menuDropping)
        SetDown(!Down());
    if (m_state == bsUp || m_state == bsHot) {
        m_state = bsDown;
        repaint(); // shows pressed while the click runs
    }
    mouseLeft();
    if (HasDropdown() && (!m_dropdownCombo || m_menuDropping)) {
        dropdown();
        return;
    }
    if (m_modalResult != 0) {
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(m_modalResult);
    }
    if (self)
        fireClick();
}

void TToolbarButton::fireClick()
{
    emit clicked(Down()); // runAction follows through the button's own connection
}

void TToolbarButton::runAction()
{
    // The linked action runs once per click. A checkable action's checked state already follows
    // Down, so it is not toggled a second time.
    if (!m_action || m_actionRunning)
        return;
    QPointer<QAction> action = m_action;
    m_actionRunning = true;
    QPointer<TToolbarButton> self(this);
    if (action->isCheckable())
        emit action->triggered(action->isChecked());
    else
        action->trigger();
    if (self)
        m_actionRunning = false;
}

void TToolbarButton::dropdown()
{
    QPointer<TToolbarButton> self(this);
    if (!m_dropdownCombo) {
        fireClick();
        if (!self)
            return;
    }
    bool showMenu = m_dropdownMenu != nullptr;
    bool removeClicks = true;
    emit OnDropdown(showMenu, removeClicks);
    if (!self)
        return;
    QPointer<QMenu> menu = m_dropdownMenu;
    if (menu && showMenu) {
        QPoint origin(0, height());
        bool alignRight = false;
        switch (GetDockPositionOf(this)) {
        case kDockLeft:
            origin = QPoint(width(), 0);
            break;
        case kDockRight:
            origin = QPoint(0, 0);
            alignRight = true;
            break;
        default:
            break;
        }
        QPoint global = mapToGlobal(origin);
        if (alignRight)
            global.rx() -= menu->sizeHint().width();
        m_inMenu = true;
        m_removeClicks = removeClicks;
        menu->exec(global);
        if (!self)
            return;
        m_inMenu = false;
    }
    if (removeClicks) {
        // A press already queued when the menu closed is still the one that closed it.
        m_swallowPress = true;
        QTimer::singleShot(0, this, [this] { m_swallowPress = false; });
    }
}

// ---- Keys ----

void TToolbarButton::watchWindow()
{
    QWidget* win = window();
    if (win == this)
        win = nullptr;
    if (m_watchedWindow == win)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = win;
    if (win)
        win->installEventFilter(this);
}

bool TToolbarButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::KeyPress && (m_default || m_cancel)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool escape = key->key() == Qt::Key_Escape;
        const bool parentReady = parentWidget() && parentWidget()->isEnabled() && parentWidget()->isVisible();
        if (plain && ((enter && m_default) || (escape && m_cancel)) && parentReady && isEnabled()
            && !isHidden()) {
            Click();
            return true;
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}
