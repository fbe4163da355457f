/*
 * Draws a status bar that shows either panels laid out left to right or one simple text. A panel's
 * frame is computed on demand from the widths of the panels before it. Because of that, a width
 * change repaints the whole bar, while text, alignment and bevel changes repaint only that panel.
 * panelAt hit-tests the same frames. In simple mode no panel has a frame, and only m_simpleText is
 * drawn.
 */
#include "controls/smallcontrols/AdvStatusBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <qdrawutil.h>

TAdvStatusBar::TAdvStatusBar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(width(), kDefaultHeight);
}

QSize TAdvStatusBar::sizeHint() const
{
    // The bar grows with the font: its height is the font height plus 6, and never less than
    // kDefaultHeight.
    return QSize(200, std::max(kDefaultHeight, fontMetrics().height() + 6));
}

int TAdvStatusBar::addPanel(const Panel& panel)
{
    m_panels.append(panel);
    update();
    // Returns the new panel's index, which stays valid until an earlier panel is removed.
    return int(m_panels.size()) - 1;
}

void TAdvStatusBar::removePanel(int index)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels.removeAt(index);
    update();
}

void TAdvStatusBar::setPanelWidth(int index, int width)
{
    if (index < 0 || index >= m_panels.size() || m_panels[index].width == width)
        return;
    // Negative widths are stored as 0.
    m_panels[index].width = std::max(0, width);
    update(); // every later panel moves
}

void TAdvStatusBar::setPanelText(int index, const QString& text)
{
    if (index < 0 || index >= m_panels.size() || m_panels[index].text == text)
        return;
    m_panels[index].text = text;
    updatePanel(index);
}

void TAdvStatusBar::setPanelAlignment(int index, Qt::Alignment alignment)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index].alignment = alignment;
    updatePanel(index);
}

void TAdvStatusBar::setPanelBevel(int index, Bevel bevel)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index].bevel = bevel;
    updatePanel(index);
}

void TAdvStatusBar::setSimplePanel(bool on)
{
    if (on == m_simplePanel)
        return;
    m_simplePanel = on;
    update();
}

void TAdvStatusBar::setSimpleText(const QString& text)
{
    if (text == m_simpleText)
        return;
    m_simpleText = text;
    // Simple text appears only in simple mode, so otherwise it is just stored and nothing is
    // repainted.
    if (m_simplePanel)
        update();
}

QRect TAdvStatusBar::panelFrame(int index) const
{
    // Returns an invalid rect in simple mode or for a bad index. Callers treat that as meaning
    // there is no panel.
    if (m_simplePanel || index < 0 || index >= m_panels.size())
        return QRect();
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[i].width;
    // The last panel runs to the right edge; the others are their width less the gap.
    const int right
        = index == m_panels.size() - 1 ? std::max(left, width()) : left + m_panels[index].width - kGap;
    // The top starts at kGap, so each frame leaves a gap above as well as to its right.
    return QRect(QPoint(left, kGap), QPoint(right - 1, height() - 1));
}

QRect TAdvStatusBar::panelRect(int index) const
{
    const QRect frame = panelFrame(index);
    // The inside of the one-pixel bevel.
    return frame.isValid() ? frame.adjusted(1, 1, -1, -1) : QRect();
}

int TAdvStatusBar::panelAt(QPoint pos) const
{
    for (int i = 0; i < m_panels.size(); ++i) {
        if (panelFrame(i).contains(pos))
            return i;
    }
    return -1;
}

void TAdvStatusBar::updatePanel(int index)
{
    const QRect r = panelFrame(index);
    if (r.isValid())
        update(r);
}

void TAdvStatusBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Fills only the damaged area. Panels whose frames miss it are skipped below.
    p.fillRect(event->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    if (m_simplePanel) {
        p.drawText(rect().adjusted(3, kGap, -3, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            m_simpleText);
        return;
    }
    for (int i = 0; i < m_panels.size(); ++i) {
        const QRect frame = panelFrame(i);
        if (!frame.isValid() || !frame.intersects(event->rect()))
            continue;
        const Panel& panel = m_panels[i];
        if (panel.bevel != Bevel::None)
            qDrawShadePanel(&p, frame, palette(), panel.bevel == Bevel::Lowered, 1);
        // The text is inset two more pixels on each side. Its alignment is combined with vertical
        // centring on a single line.
        const QRect text = panelRect(i).adjusted(2, 0, -2, 0);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(text, int(panel.alignment | Qt::AlignVCenter | Qt::TextSingleLine), panel.text);
    }
}
