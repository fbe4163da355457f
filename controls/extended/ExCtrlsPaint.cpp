// Painting of the speed button: face, frame, exclusive checker and content.
#include "controls/extended/ExCtrls.h"

#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "framework/widgets/ColorsQt.h"

namespace {

// A one-pixel 3-D frame: top row and left column in topLeft (without the far corners), right column
// and bottom row in bottomRight; the rectangle shrinks by one on each side.
void frame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    painter.fillRect(QRect(QPoint(l, t), QPoint(r - 1, t)), topLeft);
    painter.fillRect(QRect(QPoint(l, t), QPoint(l, b - 1)), topLeft);
    painter.fillRect(QRect(QPoint(r, t), QPoint(r, b)), bottomRight);
    painter.fillRect(QRect(QPoint(l, b), QPoint(r, b)), bottomRight);
    rect.adjust(1, 1, -1, -1);
}

// The exclusive look's face: face and highlight pixels alternating, anchored at the widget origin.
QBrush checkerBrush(const QColor& face, const QColor& highlight)
{
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, ((x + y) % 2 == 0 ? face : highlight).rgb());
    }
    return QBrush(tile);
}

bool pressedState(TExButtonState state)
{
    return state == TExButtonState::rbsDown || state == TExButtonState::rbsExclusive;
}

} // namespace

void TExSpeedButton::paintFrame(QPainter& painter, QRect& rect, bool pressed)
{
    for (const ExCtrls::FrameStep& step : ExCtrls::ButtonFrames(pressed, newLook(), m_flat)) {
        const QColor topLeft = ColorsQt::toQColor(step.topLeft, palette());
        if (step.kind == ExCtrls::FrameStep::ShadowLine) {
            painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
            painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
        } else {
            frame3D(painter, rect, topLeft, ColorsQt::toQColor(step.bottomRight, palette()));
        }
    }
    rect.adjust(1, 1, -1, -1);
}

void TExSpeedButton::paintEvent(QPaintEvent*)
{
    const TExButtonState state = State();
    // A flat button away from the mouse looks inactive; an exclusive one is always framed.
    TExButtonState look = state;
    if (m_flat && !m_mouseInControl && state != TExButtonState::rbsExclusive)
        look = TExButtonState::rbsInactive;

    QPainter painter(this);
    QRect rect = this->rect();
    const QColor face = palette().color(QPalette::Button);
    if (!m_transparent)
        painter.fillRect(rect, face);
    if (look != TExButtonState::rbsInactive)
        paintFrame(painter, rect, pressedState(state));
    else
        rect.adjust(2, 2, -2, -2);
    if (state == TExButtonState::rbsExclusive && !m_transparent && !m_flat)
        painter.fillRect(rect.adjusted(-1, -1, 1, 1), checkerBrush(face, palette().color(QPalette::Light)));
    if (pressedState(state))
        rect.translate(1, 1);

    TExButtonState glyphState = state;
    if (m_grayedInactive && state != TExButtonState::rbsDisabled)
        glyphState = look;
    PaintGlyph(painter, rect, m_markDropDown && m_menu, glyphState);
}

void TExSpeedButton::PaintGlyph(QPainter& painter, const QRect& rect, bool drawMark, TExButtonState state)
{
    painter.setFont(font());
    m_glyph.Draw(painter, rect, text(), m_layout, m_margin, m_spacing, state, drawMark, palette());
}
