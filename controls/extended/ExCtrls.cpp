// The speed button's state, groups, mouse handling, repeat and drop-down menu.
// Painting is in ExCtrlsPaint.cpp, the glyph images in ExCtrlsGlyph.cpp, the plain setters, the
// caption and the linked action in ExCtrlsProps.cpp.
#include "controls/extended/ExCtrls.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <utility>

#include "controls/extended/CtlUtils.h"

TExSpeedButton::TExSpeedButton(QWidget* parent)
    : QAbstractButton(parent)
{
    resize(25, 25);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeatDelay(500);
    setAutoRepeatInterval(100);
    connect(&m_glyph, &TExButtonGlyph::OnChange, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

TExSpeedButton::~TExSpeedButton()
{
    if (m_menu)
        m_menu->removeEventFilter(this);
}

TExButtonState TExSpeedButton::State() const
{
    if (!isEnabled())
        return TExButtonState::rbsDisabled;
    if (isChecked())
        return TExButtonState::rbsExclusive;
    return isDown() ? TExButtonState::rbsDown : TExButtonState::rbsUp;
}

void TExSpeedButton::SetAllowAllUp(bool on)
{
    if (on == m_allowAllUp)
        return;
    m_allowAllUp = on;
    broadcastGroup();
}

void TExSpeedButton::SetGroupIndex(int index)
{
    if (index == m_groupIndex)
        return;
    m_groupIndex = index;
    setCheckable(index != 0);
    broadcastGroup();
}

void TExSpeedButton::SetDown(bool down)
{
    if (m_groupIndex == 0)
        down = false;
    if (down == isChecked() || (isChecked() && !m_allowAllUp))
        return;
    setChecked(down);
    // Within a click QAbstractButton does not call checkStateSet: the group hears of it here.
    if (down)
        broadcastGroup();
    repaint();
}

void TExSpeedButton::nextCheckState()
{
    // An auto-repeat step clicks while the button is held: it does not toggle a grouped button.
    if (isDown() || !isCheckable())
        return;
    SetDown(!isChecked());
}

void TExSpeedButton::checkStateSet()
{
    QAbstractButton::checkStateSet();
    if (isChecked())
        broadcastGroup();
}

bool TExSpeedButton::hitButton(const QPoint& pos) const
{
    return inside(pos);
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
    // A connected OnClick replaces the linked action's trigger.
    if (isSignalConnected(QMetaMethod::fromSignal(&TExSpeedButton::OnClick)))
        emit OnClick();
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
    if (sender->isChecked() && isChecked()) {
        const QSignalBlocker quiet(this); // no group notice back: the sender's notice goes round
        setChecked(false);
        update();
    }
    m_allowAllUp = sender->m_allowAllUp;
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
    return QAbstractButton::eventFilter(watched, event);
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
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    m_dragging = true;
    if (m_menu) {
        pressWithMenu();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void TExSpeedButton::pressWithMenu()
{
    // The menu takes the release: the button looks pressed while it is open, and a grouped button
    // changes its down state as with a click, but nothing clicks.
    const QPointer<TExSpeedButton> self(this);
    m_menuTracking = true;
    setDown(true);
    repaint();
    const bool shown = showDropDown();
    if (!self)
        return; // an item of the menu deleted the button
    m_menuTracking = false;
    m_dragging = false;
    setDown(false);
    if (shown && isCheckable())
        SetDown(!isChecked());
    update();
    UpdateTracking();
}

void TExSpeedButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    QAbstractButton::mouseMoveEvent(event);
}

void TExSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        UpdateTracking();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasDragging = std::exchange(m_dragging, false);
    if (wasDragging && !isCheckable())
        m_mouseInControl = false; // read again below
    const QPointer<TExSpeedButton> self(this);
    QAbstractButton::mouseReleaseEvent(event);
    if (self && wasDragging) {
        update();
        UpdateTracking();
    }
}

void TExSpeedButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_menuTracking)
        return;
    // The second press of a double click presses the button as the first did.
    const QPointer<TExSpeedButton> self(this);
    mousePressEvent(event);
    if (self && isChecked())
        emit OnDblClick();
}

void TExSpeedButton::setMouseIn(bool in)
{
    if (in == m_mouseInControl)
        return;
    m_mouseInControl = in;
    if (in) {
        if (m_flat)
            repaint();
        emit OnMouseEnter();
    } else {
        if (m_flat)
            update();
        emit OnMouseLeave();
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
    QAbstractButton::enterEvent(event);
}

void TExSpeedButton::leaveEvent(QEvent* event)
{
    if (m_mouseInControl && isEnabled() && !m_dragging)
        setMouseIn(false);
    QAbstractButton::leaveEvent(event);
}

void TExSpeedButton::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled())
            m_dragging = false;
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
    QAbstractButton::changeEvent(event);
}

void TExSpeedButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    UpdateTracking();
}
