/*
 * Draws the program's pictures with QPainter at run time. The first is a radar disc with a conical
 * sweep, two rings, a crosshair and two echo dots. The second is a banner that sets that disc
 * beside the program's name on a vertical gradient. A helper centres a window on the available
 * area of its screen.
 */
#include "ui/SmallWindowArt.h"

#include <QConicalGradient>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace SmallWindowArt {

QPixmap radarPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is inset one pixel on every side, so its 1-pixel outline is not clipped at the
    // pixmap's edges.
    const QRectF r(1, 1, size - 2, size - 2);
    p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 1));
    p.setBrush(QColor(0x0b, 0x24, 0x0e));
    p.drawEllipse(r);
    // The sweep: a fading wedge behind the beam.
    QConicalGradient sweep(r.center(), 45);
    sweep.setColorAt(0.0, QColor(0x66, 0xff, 0x66, 200));
    sweep.setColorAt(0.25, QColor(0x66, 0xff, 0x66, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sweep);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x4c, 0xaf, 0x50), 1));
    for (qreal f : { 0.33, 0.66 })
        p.drawEllipse(r.center(), r.width() / 2 * f, r.height() / 2 * f);
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb9, 0xff, 0xb9));
    // The dot radius grows with size but never drops below 2 pixels: 64 gives 4 and 16 gives 2.
    const qreal dot = qMax<qreal>(2, size / 16.0);
    p.drawEllipse(QPointF(r.center().x() + r.width() * 0.18, r.center().y() - r.height() * 0.2), dot, dot);
    p.drawEllipse(QPointF(r.center().x() - r.width() * 0.25, r.center().y() + r.height() * 0.1), dot, dot);
    return pm;
}

QPixmap bannerPixmap(QSize size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0, QColor(0x10, 0x2a, 0x43));
    bg.setColorAt(1, QColor(0x04, 0x0c, 0x14));
    p.fillRect(pm.rect(), bg);
    // The mark leaves at least 8 pixels above and below and is capped at 96. For example, a height
    // of 80 gives a 64-pixel mark drawn at y 8.
    const int mark = qMin(size.height() - 16, 96);
    p.drawPixmap(12, (size.height() - mark) / 2, radarPixmap(mark));
    QFont f = p.font();
    // The text is a quarter of the banner's height, at least 12 pixels. Its box starts 12 pixels
    // after the mark and stops 6 pixels short of the right edge.
    f.setPixelSize(qMax(12, size.height() / 4));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(mark + 24, 0, size.width() - mark - 30, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
        u"Quorvel"_s);
    return pm;
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    // Centres the frame, title bar included, on the screen area panels leave free; a window with
    // no screen is left where it is.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace SmallWindowArt
