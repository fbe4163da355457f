#include "controls/pelline/PelLine.h"

#include <QPainter>

TPelLine::TPelLine(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(50, 50);
}

void TPelLine::setPenColor(const QColor& color)
{
    if (color == m_penColor)
        return;
    m_penColor = color;
    update();
}

void TPelLine::setDrawLines(TLinePositions lines)
{
    lines &= lpLeft | lpTop | lpRight | lpBottom;
    if (lines == m_drawLines)
        return;
    m_drawLines = lines;
    update();
}

void TPelLine::paintEvent(QPaintEvent*)
{
    if (m_drawLines == 0)
        return;
    QPainter p(this);
    QPen pen(m_penColor);
    pen.setWidth(1);
    pen.setCosmetic(true);
    p.setPen(pen);
    // The outline is walked clockwise from the top-left corner; each side is drawn only when
    // it is in the set, otherwise the pen just moves on to the next corner.
    const QPoint corners[5] = {
        { 0, 0 },
        { width() - 1, 0 },
        { width() - 1, height() - 1 },
        { 0, height() - 1 },
        { 0, 0 },
    };
    const TLinePosition sides[4] = { lpTop, lpRight, lpBottom, lpLeft };
    for (int i = 0; i < 4; ++i)
        if (m_drawLines & sides[i])
            p.drawLine(corners[i], corners[i + 1]);
}
