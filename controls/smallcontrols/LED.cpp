/*
 * Lamps that all draw from one process-wide picture of 2 columns by 4 rows of 12 x 13 cells:
 * column 1 is lit, rows 0 to 2 are red, green and yellow, and row 3 is the grey disabled lamp. The
 * constructor builds the picture when the first lamp appears, and the destructor frees it when the
 * count of lamps drops to zero. Each lamp maps its lit, colour and enabled state to a cell through
 * cell(), then paints the parent's background and copies that cell over it. Changing the lit state
 * or the colour, or enabling or disabling the lamp, goes through stateChanged, which repaints and
 * emits OnChangeState.
 */
#include "controls/smallcontrols/LED.h"

#include <memory>

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace {

// The shared picture and the count of living lamps (GUI thread only).
struct SharedBitmap {
    // The count of living lamps; the picture is freed when it falls to zero.
    int users = 0;
    std::unique_ptr<QImage> image;
};
SharedBitmap& shared()
{
    static SharedBitmap s;
    return s;
}

// Draws one lamp: a round glass with a highlight, in the colour's lit or dim shade.
void drawCell(QPainter& p, int column, int row)
{
    static const QColor kBase[]
        = { QColor(230, 30, 30), QColor(30, 200, 40), QColor(240, 210, 20), QColor(160, 160, 160) };
    const QColor base = kBase[row];
    // The grey row is never drawn lit, so its two cells look alike.
    const bool lit = column == 1 && row != 3;
    const QColor body = lit ? base : (row == 3 ? base.lighter(110) : base.darker(250));
    // A 9 x 9 circle inset in its cell, e.g. column 1, row 2 starts at (13.5, 28).
    const QRectF r(column * TLED::kWidth + 1.5, row * TLED::kHeight + 2.0, 9, 9);
    // The highlight's centre is shifted up and left of the circle's centre.
    QRadialGradient g(r.center() - QPointF(1.5, 1.5), 6);
    g.setColorAt(0, lit ? body.lighter(170) : body.lighter(130));
    g.setColorAt(1, body);
    p.setPen(QPen(row == 3 ? QColor(110, 110, 110) : base.darker(300), 1));
    p.setBrush(g);
    p.drawEllipse(r);
}

std::unique_ptr<QImage> makeBitmap()
{
    auto img
        = std::make_unique<QImage>(2 * TLED::kWidth, 4 * TLED::kHeight, QImage::Format_ARGB32_Premultiplied);
    img->fill(Qt::transparent);
    QPainter p(img.get());
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column)
            drawCell(p, column, row);
    }
    return img;
}

} // namespace

TLED::TLED(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the first lamp builds the picture.
    if (++shared().users == 1)
        shared().image = makeBitmap();
}

TLED::~TLED()
{
    // The last lamp to go frees it.
    if (--shared().users == 0)
        shared().image.reset();
}

bool TLED::sharedBitmapAlive()
{
    return shared().image != nullptr;
}

const QImage& TLED::sharedBitmap()
{
    // A call with no lamp alive builds the picture as well.
    if (!shared().image)
        shared().image = makeBitmap();
    return *shared().image;
}

QPoint TLED::cell() const
{
    // Disabled always shows (0, 3) whatever the lit state and colour; an enabled, lit green lamp
    // shows (1, 1).
    return isEnabled() ? QPoint(m_lit ? 1 : 0, int(m_color)) : QPoint(0, 3);
}

void TLED::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    stateChanged();
}

void TLED::setColor(TLEDColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    stateChanged();
}

void TLED::stateChanged()
{
    update();
    emit OnChangeState();
}

void TLED::changeEvent(QEvent* event)
{
    // Enabling or disabling switches between the grey cell and the coloured one.
    if (event->type() == QEvent::EnabledChange)
        stateChanged();
    QWidget::changeEvent(event);
}

void TLED::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture's transparent parts show the parent's colour.
    const QWidget* parent = parentWidget();
    // With WA_OpaquePaintEvent nothing is cleared before painting, so the whole rectangle is
    // filled first.
    const QColor back
        = parent ? parent->palette().color(parent->backgroundRole()) : palette().color(QPalette::Window);
    p.fillRect(rect(), back);
    const QPoint c = cell();
    p.drawImage(QPoint(0, 0), sharedBitmap(), QRect(c.x() * kWidth, c.y() * kHeight, kWidth, kHeight));
}

void TLED::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the lamp is not a click, so dragging off the lamp cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
    QWidget::mouseReleaseEvent(event);
}

void TLED::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
    QWidget::mouseDoubleClickEvent(event);
}
