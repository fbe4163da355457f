// The toolbar button's mouse, click, menu and key handling.
#include "controls/toolbars/TBCtls.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QShortcut>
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
    m_lastMousePos = pos;
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        if (OnMouseDown)
            OnMouseDown(event);
        return;
    }
    mouseEntered();
    m_menuDropping = HasDropdown() && !(m_dropdownCombo && pos.x() < width() - m_dropdownArrowWidth - 2);
    const auto clearDropping = qScopeGuard([self] {
        if (self)
            self->m_menuDropping = false;
    });
    if (!m_down)
        setState(bsDown);
    else if (m_allowAllUp)
        redraw();
    if (!m_menuDropping)
        m_leftPressed = true;
    if (OnMouseDown)
        OnMouseDown(event);
    if (!self)
        return;
    if (m_menuDropping) {
        Click();
    } else if (m_repeating) {
        Click();
        if (!self)
            return;
        if (!m_repeatClock) {
            m_repeatClock = new QTimer(this);
            connect(m_repeatClock, &QTimer::timeout, this, &TToolbarButton::RepeatTick);
        }
        m_repeatClock->setInterval(m_repeatDelay);
        m_repeatClock->start();
    }
}

void TToolbarButton::RepeatTick()
{
    if (!m_repeatClock)
        return;
    m_repeatClock->setInterval(m_repeatInterval);
    if (m_repeating && m_leftPressed && inClickArea(m_lastMousePos))
        Click();
    else
        m_repeatClock->stop();
}

void TToolbarButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_lastMousePos = pos;
    if (!m_leftPressed && rect().contains(pos))
        hotEnter();
    if (m_leftPressed) {
        const bool inside = inClickArea(pos);
        if (inside && m_repeatClock && !m_repeatClock->isActive())
            m_repeatClock->start();
        setState(m_down ? bsExclusive : inside ? bsDown : bsUp);
    }
    QWidget::mouseMoveEvent(event);
    if (OnMouseMove)
        OnMouseMove(event);
}

void TToolbarButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPointer<TToolbarButton> self(this);
    const QPoint pos = event->position().toPoint();
    m_lastMousePos = pos;
    delete m_repeatClock;
    m_repeatClock = nullptr;
    if (event->button() == Qt::RightButton && isEnabled()) {
        m_leftPressed = false;
        mouseLeft();
    }
    QWidget::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp(event);
    if (!self)
        return;
    if (event->button() == Qt::LeftButton && m_leftPressed) {
        m_leftPressed = false;
        if (inClickArea(pos) && !m_repeating)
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
    if (self && m_down && OnDblClick)
        OnDblClick();
}

void TToolbarButton::Click()
{
    QPointer<TToolbarButton> self(this);
    if (m_repeating && !m_menuDropping) {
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
        SetDown(!m_down);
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
    // OnClick, else the linked action's handler. The action's checked state already follows Down,
    // so it is not toggled a second time.
    if (OnClick)
        OnClick();
    else if (m_action)
        emit m_action->triggered(m_action->isChecked());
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
    if (OnDropdown) {
        OnDropdown(showMenu, removeClicks);
        if (!self)
            return;
    }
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
    return QWidget::eventFilter(watched, event);
}

void TToolbarButton::updateShortcut()
{
    delete m_shortcut;
    m_shortcut = nullptr;
    const QKeySequence sequence = QKeySequence::mnemonic(m_caption);
    if (sequence.isEmpty())
        return;
    m_shortcut = new QShortcut(sequence, this);
    m_shortcut->setContext(Qt::WindowShortcut);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        const bool parentReady = parentWidget() && parentWidget()->isEnabled();
        if (parentReady && isEnabled() && !isHidden() && m_displayMode != dmGlyphOnly)
            Click();
    });
}
