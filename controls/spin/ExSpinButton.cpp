#include "controls/spin/ExSpinButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// A small filled arrow centred on c, pointing up or down.
void drawArrow(QPainter& p, QPointF c, bool up, const QColor& color)
{
    const QPolygonF tri = up ? QPolygonF { c + QPointF(-3, 1.5), c + QPointF(3, 1.5), c + QPointF(0, -1.5) }
                             : QPolygonF { c + QPointF(-3, -1.5), c + QPointF(3, -1.5), c + QPointF(0, 1.5) };
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(tri);
}

} // namespace

TExSpinButton::TExSpinButton(QWidget* parent)
    : QAbstractButton(parent)
{
    resize(20, 20);
    // The press and its repeat are this button's own (see the header), and it has no check state.
    setAutoRepeat(false);
    setCheckable(false);
    // The edit that owns it takes the focus and places it; a button's own policies do not apply.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_repeat.setTimerType(Qt::PreciseTimer);
    connect(&m_repeat, &QTimer::timeout, this, &TExSpinButton::repeatTick);
}

void TExSpinButton::setVertical(bool on)
{
    m_vertical = on;
    update();
}

TExSpinButton::Half TExSpinButton::halfAt(QPointF pos) const
{
    const double w = width() > 0 ? width() : 1;
    const double h = height();
    if (m_vertical)
        return pos.y() >= h / 2 ? Half::Down : Half::Up;
    // Below the diagonal from (0, H) to (W, 0) is the lower-right (down) half.
    return pos.y() > h - (h / w) * pos.x() ? Half::Down : Half::Up;
}

void TExSpinButton::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    setDown(state != State::Normal);
    update();
}

void TExSpinButton::fire(Half half)
{
    if (half == Half::Up)
        emit OnTopClick();
    else if (half == Half::Down)
        emit OnBottomClick();
}

void TExSpinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_focusControl && (m_focusControl->focusPolicy() & Qt::TabFocus) && m_focusControl->isEnabled()
        && !m_focusControl->hasFocus())
        m_focusControl->setFocus(Qt::MouseFocusReason);
    if (m_pressed == Half::None) {
        m_pressed = halfAt(event->position());
        setState(m_pressed == Half::Up ? State::UpPressed : State::DownPressed);
        m_repeat.start(kInitialRepeat);
        fire(m_pressed);
    }
}

void TExSpinButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed == Half::None)
        return;
    const QPointF pos = event->position();
    const bool over = hitButton(pos.toPoint()) && halfAt(pos) == m_pressed;
    setState(over ? (m_pressed == Half::Up ? State::UpPressed : State::DownPressed) : State::Normal);
}

void TExSpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_repeat.stop();
    m_pressed = Half::None;
    setState(State::Normal);
}

void TExSpinButton::keyPressEvent(QKeyEvent* event)
{
    // Space does not press it, nor do the arrows move the focus: keys go on to the owner.
    QWidget::keyPressEvent(event);
}

void TExSpinButton::keyReleaseEvent(QKeyEvent* event)
{
    QWidget::keyReleaseEvent(event);
}

bool TExSpinButton::event(QEvent* event)
{
    // A disabled QAbstractButton swallows pointer events; this one lets them go on to its owner.
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::HoverMove:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::ContextMenu:
        case QEvent::Wheel:
            return QWidget::event(event);
        default:
            break;
        }
    }
    return QAbstractButton::event(event);
}

bool TExSpinButton::holdsPointer() const
{
    // The press grabs the pointer until the release; a popup or another widget's grab takes it away,
    // and then the release never comes here.
    const QWidget* grabber = QWidget::mouseGrabber();
    const QWidget* popup = QApplication::activePopupWidget();
    return m_pressed != Half::None && isVisible() && (!popup || popup == window())
        && (!grabber || grabber == this);
}

void TExSpinButton::repeatTick()
{
    m_repeat.setInterval(kRepeat);
    if (!holdsPointer()) {
        m_repeat.stop();
        m_pressed = Half::None;
        setState(State::Normal);
        return;
    }
    // The step repeats while the button is held, wherever the pointer is; only the pressed look
    // follows the pointer.
    fire(m_pressed);
}

void TExSpinButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_repeat.stop();
        m_pressed = Half::None;
        m_state = State::Normal;
        setDown(false); // before the base class sees it, which would emit released()
        update();
    }
    QAbstractButton::changeEvent(event);
}

void TExSpinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (m_vertical)
        paintVertical(p);
    else
        paintDiagonal(p);
}

void TExSpinButton::paintDiagonal(QPainter& p)
{
    const int w = width(), h = height();
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor frame = palette().color(QPalette::Shadow);
    const bool upDown = m_state == State::UpPressed && isEnabled();
    const bool downDown = m_state == State::DownPressed && isEnabled();

    // Upper-left triangle: light on the left and top, shadow along the diagonal (swapped when sunken).
    p.setPen(upDown ? shadow : light);
    p.drawLine(1, 1, w - 3, 1);
    p.drawLine(1, 1, 1, h - 3);
    p.setPen(upDown ? light : shadow);
    p.drawLine(2, h - 3, w - 3, 2);
    // Lower-right triangle: light along the diagonal, shadow on the right and bottom, plus one more
    // shadow line beside the diagonal.
    p.setPen(downDown ? shadow : light);
    p.drawLine(3, h - 2, w - 2, 3);
    p.setPen(downDown ? light : shadow);
    p.drawLine(w - 2, 2, w - 2, h - 2);
    p.drawLine(2, h - 2, w - 2, h - 2);
    p.setPen(shadow);
    p.drawLine(2, h - 2, w - 2, 2);
    // Outline and diagonal.
    p.setPen(frame);
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(0, h - 1, w - 1, 0);

    const QColor glyph
        = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const QPointF upShift = upDown ? QPointF(2, 2) : QPointF(1, 1);
    drawArrow(p, QPointF(w / 4.0, h / 4.0) + upShift, true, glyph);
    drawArrow(p,
        QPointF(3.0 * w / 4.0, 3.0 * h / 4.0) - QPointF(1, 1) + (downDown ? QPointF(1, 1) : QPointF()), false,
        glyph);
}

void TExSpinButton::paintVertical(QPainter& p)
{
    const int w = width(), h = height();
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor glyph
        = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const QRect halves[] = { QRect(0, 0, w, h / 2), QRect(0, h / 2, w, h - h / 2) };
    for (int i = 0; i < 2; ++i) {
        const bool down = isEnabled() && m_state == (i == 0 ? State::UpPressed : State::DownPressed);
        const QRect r = halves[i].adjusted(0, 0, -1, -1);
        p.setPen(down ? shadow : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? light : shadow);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        drawArrow(p, QRectF(halves[i]).center() + (down ? QPointF(1, 1) : QPointF()), i == 0, glyph);
    }
}
