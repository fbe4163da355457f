/*
 * Shows an HTML text in a tool-tip-style window. showHint first measures the text with
 * DrawHTMLTextSimple in check-only mode with no painter, then sizes and places the window.
 * paintEvent later draws the stored text and font with the same call, inside a one-pixel border
 * and a kMargin inset.
 */
#include "controls/listview/HTMLHint.h"

#include <QPainter>

#include "toolkit/htmltext/HTMLText.h"
#include "framework/widgets/ColorsQt.h"

namespace {

constexpr int kMargin = 2;
constexpr int kMaxHintWidth = 800;

} // namespace

THTMLHintWindow::THTMLHintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void THTMLHintWindow::showHint(const QString& text, const QFont& font, const QPoint& globalPos)
{
    m_text = text;
    m_font = font;
    const THTMLResult measured = DrawHTMLTextSimple(
        nullptr, text, QRect(0, 0, kMaxHintWidth, 100000), font, clInfoText, palette(), true);
    // The width is capped at kMaxHintWidth. For example, a measured 120 by 30 text gives a 126 by
    // 34 window.
    resize(std::min(measured.width, kMaxHintWidth) + 2 * kMargin + 2, measured.height + 2 * kMargin);
    move(globalPos);
    show();
    update();
}

void THTMLHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    DrawHTMLTextSimple(&painter, m_text, rect().adjusted(kMargin, kMargin, -kMargin, -kMargin), m_font,
        clInfoText, palette());
}
