// The speed button's state, groups, mouse handling, repeat and drop-down menu.
// Painting is in ExCtrlsPaint.cpp, the glyph images in ExCtrlsGlyph.cpp, the plain setters, the
// caption and the linked action in ExCtrlsProps.cpp.
#include "controls/extended/ExCtrls.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include "controls/extended/CtlUtils.h"

TExSpeedButton::TExSpeedButton(QWidget* parent)
    : QWidget(parent)
{
    resize(25, 25);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    m_glyph.OnChange = [this] { update(); };
}

TExSpeedButton::~TExSpeedButton()
{
    if (m_menu)
        m_menu->removeEventFilter(this);
}

void TExSpeedButton::SetAllowAllUp(bool on)
{
    if (on == m_allowAllUp)
        return;
    m_allowAllUp = on;
    broadcastGroup();
}

void TExSpeedButton::SetAllowTimer(bool on)
{
    m_allowTimer = on;
    if (!on && m_repeat) {
        // Later, as this may run from a click the timer itself raised.
        m_repeat->stop();
        m_repeat.release()->deleteLater();
    }
}

void TExSpeedButton::SetGroupIndex(int index)
{
    if (index == m_groupIndex)
        return;
    m_groupIndex = index;
    broadcastGroup();
}

void TExSpeedButton::SetDown(bool down)
{
    if (m_groupIndex == 0)
        down = false;
    if (down == m_down || (m_down && !m_allowAllUp))
        return;
    m_down = down;
    if (isEnabled())
        m_state = down ? TExButtonState::rbsExclusive : TExButtonState::rbsUp;
    repaint();
    if (down)
        broadcastGroup();
}

void TExSpeedButton::SetDropDownMenu(QMenu* menu)
{
    if (menu == m_menu)
        return;
    if (m_menu)
        m_menu->removeEventFilter(this);
    m_menu = menu; // a QPointer: a deleted menu leaves the property empty
    if (menu)
        connect(menu, &QObject::destroyed, this, qOverload<>(&QWidget::update), Qt::UniqueConnection);
    if (m_markDropDown)
        update();
}

void TExSpeedButton::Click()
{
    if (m_modalResult != 0) {
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(m_modalResult);
    }
    if (OnClick)
        OnClick();
    else if (m_action)
        m_action->trigger();
}

void TExSpeedButton::broadcastGroup()
{
    if (m_groupIndex == 0 || !parentWidget())
        return;
    const auto buttons = parentWidget()->findChildren<TExSpeedButton*>(Qt::FindDirectChildrenOnly);
    for (TExSpeedButton* button : buttons) {
        if (button != this)
            button->groupNotice(this);
    }
}

void TExSpeedButton::groupNotice(TExSpeedButton* sender)
{
    if (sender == this || sender->m_groupIndex != m_groupIndex || !parentWidget())
        return;
    if (sender->m_down && m_down) {
        m_down = false;
        if (isEnabled())
            m_state = TExButtonState::rbsUp;
        update();
    }
    m_allowAllUp = sender->m_allowAllUp;
}

void TExSpeedButton::setState(TExButtonState state)
{
    if (state == m_state)
        return;
    m_state = state;
    update();
}

bool TExSpeedButton::inside(QPoint pos) const
{
    // The bottom edge counts as inside, as the toolkit's test did.
    return pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() <= height();
}

QPoint TExSpeedButton::MenuPointFor(
    TExDropDownMenuPos position, TPopupAlignment align, QSize size, bool hasMenu)
{
    if (!hasMenu)
        return QPoint(0, 0);
    const int w = size.width();
    const int h = size.height();
    if (align == TPopupAlignment::paCenter)
        return QPoint(w / 2, h);
    if (position == TExDropDownMenuPos::dmpBottom)
        return align == TPopupAlignment::paLeft ? QPoint(-1, h) : QPoint(w + 1, h);
    return align == TPopupAlignment::paLeft ? QPoint(w, -1) : QPoint(-1, -1);
}

QPoint TExSpeedButton::MenuPoint() const
{
    TPopupAlignment align = TPopupAlignment::paLeft;
    if (auto* menu = qobject_cast<TExPopupMenu*>(m_menu.data()))
        align = menu->Alignment();
    else if (m_menu && m_menu->layoutDirection() == Qt::RightToLeft)
        align = TPopupAlignment::paRight; // QMenu mirrors itself: its right edge goes to the point
    return MenuPointFor(m_menuPosition, align, size(), m_menu != nullptr);
}

bool TExSpeedButton::showDropDown()
{
    if (!m_menu)
        return false;
    const QPoint at = mapToGlobal(MenuPoint());
    // The press that closes the menu on this button must not press it again (see eventFilter).
    m_menu->installEventFilter(this);
    const QPointer<QMenu> menu = m_menu;
    if (auto* exMenu = qobject_cast<TExPopupMenu*>(menu.data()))
        exMenu->Popup(at.x(), at.y());
    else
        menu->exec(at);
    if (menu)
        menu->removeEventFilter(this);
    return true;
}

bool TExSpeedButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint local = mapFromGlobal(press->globalPosition().toPoint());
        const bool onUs = inside(local) && !m_menu->rect().contains(press->position().toPoint());
        m_menu->setAttribute(Qt::WA_NoMouseReplay, onUs);
    }
    return QWidget::eventFilter(watched, event);
}

void TExSpeedButton::mousePressEvent(QMouseEvent* event)
{
    if (m_menuTracking)
        return;
    if (isEnabled() && !m_mouseInControl) {
        m_mouseInControl = true;
        update();
    }
    if (event->button() == Qt::RightButton)
        UpdateTracking();
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    if (!m_down)
        setState(TExButtonState::rbsDown);
    m_dragging = true;
    if (m_menu) {
        const QPointer<TExSpeedButton> self(this);
        m_menuTracking = true;
        repaint();
        const bool shown = showDropDown();
        if (!self)
            return; // an item of the menu deleted the button
        if (shown)
            finishPress(event->position().toPoint(), true);
        m_menuTracking = false;
    }
    if (m_allowTimer && m_dragging) {
        if (!m_repeat) {
            m_repeat = std::make_unique<QTimer>();
            m_repeat->setTimerType(Qt::PreciseTimer);
            connect(m_repeat.get(), &QTimer::timeout, this, &TExSpeedButton::RepeatTick);
        }
        m_repeat->start(m_initPause);
    }
}

void TExSpeedButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    TExButtonState state = TExButtonState::rbsUp;
    if (m_down)
        state = TExButtonState::rbsExclusive;
    else if (inside(event->position().toPoint()))
        state = TExButtonState::rbsDown;
    setState(state);
}

void TExSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        UpdateTracking();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging)
        finishPress(event->position().toPoint(), false);
    if (m_repeat)
        m_repeat->stop();
}

void TExSpeedButton::finishPress(QPoint pos, bool fromMenu)
{
    m_dragging = false;
    const bool click = inside(pos);
    if (m_groupIndex == 0) {
        setState(TExButtonState::rbsUp);
        m_mouseInControl = false;
        update();
    } else if (click) {
        SetDown(!m_down);
        update();
    } else {
        setState(m_down ? TExButtonState::rbsExclusive : TExButtonState::rbsUp);
    }
    const QPointer<TExSpeedButton> self(this);
    if (click && !fromMenu)
        Click();
    if (self)
        UpdateTracking();
}

void TExSpeedButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_menuTracking)
        return;
    // The second press of a double click presses the button as the first did.
    mousePressEvent(event);
    if (m_down && OnDblClick)
        OnDblClick();
}

void TExSpeedButton::RepeatTick()
{
    if (!m_repeat)
        return;
    m_repeat->setInterval(m_repeatInterval);
    if (m_state == TExButtonState::rbsDown && m_dragging) {
        try {
            Click();
        } catch (...) {
            if (m_repeat)
                m_repeat->stop();
            throw;
        }
    }
}

void TExSpeedButton::setMouseIn(bool in)
{
    if (in == m_mouseInControl)
        return;
    m_mouseInControl = in;
    if (in) {
        if (m_flat)
            repaint();
        if (OnMouseEnter)
            OnMouseEnter();
    } else {
        if (m_flat)
            update();
        if (OnMouseLeave)
            OnMouseLeave();
    }
}

void TExSpeedButton::UpdateTracking()
{
    const bool over = isEnabled() && isVisible() && CtlUtils::IsForegroundTask()
        && QApplication::widgetAt(QCursor::pos()) == this;
    setMouseIn(over);
}

void TExSpeedButton::enterEvent(QEnterEvent* event)
{
    if (!m_mouseInControl && isEnabled() && CtlUtils::IsForegroundTask())
        setMouseIn(true);
    QWidget::enterEvent(event);
}

void TExSpeedButton::leaveEvent(QEvent* event)
{
    if (m_mouseInControl && isEnabled() && !m_dragging)
        setMouseIn(false);
    QWidget::leaveEvent(event);
}

void TExSpeedButton::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            m_state = TExButtonState::rbsDisabled;
            m_dragging = false;
        } else if (m_state == TExButtonState::rbsDisabled) {
            m_state = m_down ? TExButtonState::rbsExclusive : TExButtonState::rbsUp;
        }
        // Build the image the new look needs before it is painted.
        m_glyph.StateImage(!isEnabled() ? TExButtonState::rbsDisabled
                                        : (m_flat ? TExButtonState::rbsInactive : TExButtonState::rbsUp),
            palette());
        UpdateTracking();
        update();
        break;
    case QEvent::PaletteChange:
        m_glyph.Invalidate();
        update();
        break;
    case QEvent::FontChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TExSpeedButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateTracking();
}

bool TExSpeedButton::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (m_shortcutId != 0 && shortcut->shortcutId() == m_shortcutId) {
            if (isEnabled())
                Click();
            return true;
        }
    }
    return QWidget::event(event);
}
