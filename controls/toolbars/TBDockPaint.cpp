// The dock's painting: its colour, the background tile shared with its bars and the bound lines.
#include "controls/toolbars/TBDock.h"

#include <QImage>
#include <QPainter>

#include "framework/widgets/ColorsQt.h"

const QPixmap& TDock::backgroundTile()
{
    // With transparency off or no background image, the plain background serves as the tile.
    // Otherwise a tile is built once on first use and kept.
    if (!m_backgroundTransparent || m_background.isNull())
        return m_background;
    if (m_transparentTile.isNull()) {
        QImage image = m_background.toImage().convertToFormat(QImage::Format_ARGB32);
        // The bottom-left pixel is the key colour, and only pixels with exactly that ARGB value
        // are cleared.
        const QRgb key = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
            }
        }
        m_transparentTile = QPixmap(m_background.size());
        // The dock colour fills the tile first, so the cleared pixels show that colour once the
        // image is drawn over it.
        m_transparentTile.fill(ColorsQt::toQColor(m_color, palette()));
        QPainter p(&m_transparentTile);
        p.drawImage(0, 0, image);
    }
    return m_transparentTile;
}

void TDock::DrawBackground(QPainter& painter, const QWidget* target, const QRect& rect)
{
    const QPixmap& tile = backgroundTile();
    if (tile.isNull() || rect.isEmpty())
        return;
    // The tile phase comes from the target's position in its window, so the dock and a bar that
    // both draw this tile line up.
    const QPoint origin = target->mapTo(target->window(), QPoint(0, 0)) + rect.topLeft();
    // C++ % can give a negative result, so the width is added before the second %. With width 16
    // and origin x -5: -5 % 16 = -5, then +16 = 11, then 11 % 16 = 11.
    const QPoint offset(((origin.x() % tile.width()) + tile.width()) % tile.width(),
        ((origin.y() % tile.height()) + tile.height()) % tile.height());
    painter.drawTiledPixmap(rect, tile, offset);
}

void TDock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorsQt::toQColor(m_color, palette()));
    if (UsingBackground())
        DrawBackground(p, this, contentsRect());
    // Bound lines are drawn only while some bar is visible. Top and left use the shadow colour,
    // and bottom and right use the highlight colour.
    if (m_boundLines && !m_visibleBarList.isEmpty()) {
        const QColor shadow = ColorsQt::toQColor(clBtnShadow, palette());
        const QColor highlight = ColorsQt::toQColor(clBtnHighlight, palette());
        const int r = width() - 1;
        const int b = height() - 1;
        if (m_boundLines.testFlag(blTop))
            p.fillRect(0, 0, width(), 1, shadow);
        if (m_boundLines.testFlag(blLeft))
            p.fillRect(0, 0, 1, height(), shadow);
        if (m_boundLines.testFlag(blBottom))
            p.fillRect(0, b, width(), 1, highlight);
        if (m_boundLines.testFlag(blRight))
            p.fillRect(r, 0, 1, height(), highlight);
    }
}
