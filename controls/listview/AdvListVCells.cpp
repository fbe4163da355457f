// Owner-drawn rows of TAdvListView: the cells by the delegate, then the row's detail line, focus
// rectangle and OnDrawItem; the cell kinds and the cell content rectangle the hints use.
#include "controls/listview/AdvListV.h"

#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListDelegate.h"
#include "controls/listview/AdvListModel.h"
#include "controls/listview/AlvUtil.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Width given to the check box when either check glyph is missing; cellContentRect adds a 4-pixel
// gap after it, so the content moves 18 pixels.
constexpr int kCheckSize = 14;
// Pixels per Indent level of a first-column item: Indent 2 moves the content 32 pixels to the
// right.
constexpr int kIndentStep = 16;

bool isUrlText(const QString& text)
{
    return text.contains(u"://") || text.contains(u"mailto:");
}

} // namespace

// Turning markup off clears the active anchor without sending OnAnchorExit. With markup off,
// anchorMouseMove returns before it could report that exit. Both the header's viewport and the
// list's viewport are repainted.
void TAdvListView::SetCellMarkup(bool on)
{
    m_cellMarkup = on;
    if (!on && m_anchorActive) {
        m_anchorActive = false;
        m_anchor.clear();
    }
    m_header->viewport()->update();
    viewport()->update();
}

void TAdvListView::SetPictureContainer(TPictureContainer* pictures)
{
    // HitTestCell passes this pointer to DrawHTMLText as the pictures of HTML cells; the repaint
    // redraws the cells that use them.
    m_pictures = pictures;
    viewport()->update();
}

TCellKind TAdvListView::CellKind(const QString& text) const
{
    // The checks run in a fixed order: the "{\" prefix wins, then "{|" only when ProgressValue
    // accepts it, then any "</". For example, "{|abc" with markup on is not Progress and falls
    // through to the HTML and URL checks.
    if (m_cellMarkup) {
        int percent = 0;
        if (text.startsWith(u"{\\"))
            return TCellKind::RichText;
        // A progress cell needs a whole number; anything else is shown as it stands.
        if (text.startsWith(u"{|") && AlvUtil::ProgressValue(text, &percent))
            return TCellKind::Progress;
        if (text.contains(u"</"))
            return TCellKind::HTML;
    }
    // URL cells are recognised even when markup is off; only the three markup kinds depend on
    // m_cellMarkup.
    if (m_urlShow && isUrlText(text))
        return TCellKind::URL;
    return TCellKind::Plain;
}

void TAdvListView::DrawListItem(QPainter* painter, int row, const QRect& rect, TOwnerDrawState state)
{
    if (row < 0 || row >= ItemCount())
        return;
    const TAdvListDelegate::CellColors colors = m_delegate->cellColors();
    // The offset into the tile follows the row's top, so the pattern runs on across rows: tile
    // height 32 and row top 40 give offset 8.
    if (!m_wallpaper.isNull())
        painter->drawTiledPixmap(rect, m_wallpaper, QPoint(0, rect.top() % m_wallpaper.height()));
    paintRowCells(painter, row, rect, state);
    if (m_details.Visible) {
        QRect itemRect = rect;
        // With grid lines the detail line is inset by one pixel on every side, so it stays inside
        // the grid.
        if (m_gridLines)
            itemRect.adjust(1, 1, -1, -1);
        paintDetailLine(painter, itemRect, row, (state & odSelected) && colors.showSelection);
    }
    if ((state & odFocused) && (state & odSelected) && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect.adjusted(0, 0, -1, -1);
        // Without whole-row selection the frame surrounds only the current column's cell, clipped
        // to the row.
        if (!m_rowSelect)
            focus.rect = GetCellRect(row, m_curColumn).intersected(rect);
        focus.backgroundColor = colors.selection;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    // The signal lookup is done once. The connection check skips the save and restore when no one
    // listens. The restore keeps a handler's painter changes out of later rows. The signal is sent
    // last, so handlers paint over everything else.
    static const QMetaMethod drawItem = QMetaMethod::fromSignal(&TAdvListView::OnDrawItem);
    if (isSignalConnected(drawItem)) {
        painter->save();
        emit OnDrawItem(painter, row, rect, state);
        painter->restore();
    }
}

QRect TAdvListView::cellContentRect(int row, int column, const TListItem& item, const QRect& cell) const
{
    // The cell is shrunk from the left past the check box (first column only), the image and the
    // indent. For example, a glyph 13 wide, an image 16 wide and Indent 1 give 17 + 18 + 16 = 51
    // pixels. HitTestCell uses this rectangle, so hits match the painting.
    QRect r = cell;
    if (column == 0 && m_checkboxes) {
        if (CheckTrueGlyph.isNull() || CheckFalseGlyph.isNull())
            r.setLeft(r.left() + kCheckSize + 4);
        else
            r.setLeft(r.left() + (item.Checked ? CheckTrueGlyph : CheckFalseGlyph).width() + 4);
    }
    // Sub-item images are indexed from the first sub-item, so column 1 asks for sub-item image 0.
    const int image = column == 0 ? item.ImageIndex : GetSubItemImage(row, column - 1);
    if (!m_smallImages.isEmpty() && image >= 0 && image <= 65534 && image < m_smallImages.size())
        r.setLeft(r.left() + m_smallImages.at(image).width() + 2);
    if (column == 0)
        r.setLeft(r.left() + item.Indent * kIndentStep);
    return r;
}

void TAdvListView::paintDetailLine(QPainter* painter, const QRect& itemRect, int row, bool selected)
{
    // The band is the bottom part of the row: with m_itemHeight 40, Height 16 and a row top of
    // 100, the band starts at 124.
    QRect band(itemRect.left(), itemRect.top() + m_itemHeight - m_details.Height, itemRect.width(),
        m_details.Height);
    painter->save();
    if (m_details.SplitLine) {
        painter->setPen(Qt::black);
        painter->drawLine(band.left(), band.top(), band.right(), band.top());
        // The split line takes the band's first pixel row, so the text starts one pixel lower.
        band.setTop(band.top() + 1);
    }
    band.setLeft(band.left() + m_details.Indent);
    const QString text = m_model->index(row, m_details.Column).data(Qt::DisplayRole).toString();
    const QColor color = selected ? m_delegate->cellColors().selectionText : m_details.FontColor;
    const TCellKind kind = CellKind(text);
    // Only HTML and rich-text kinds go through the delegate; progress and URL texts are drawn here
    // as plain word-wrapped text.
    if (kind == TCellKind::HTML || kind == TCellKind::RichText) {
        m_delegate->paintCellText(painter, band, text, kind, m_details.Font, color, QColor(), selected, 0);
    } else {
        painter->setFont(m_details.Font);
        painter->setPen(color);
        painter->drawText(band, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter->restore();
}
