// Anchors and URLs in list cells: the hand cursor, the anchor events and clicks that open links.
#include "controls/listview/AdvListV.h"

#include <QToolTip>
#include <QUrl>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListModel.h"
#include "toolkit/htmltext/HTMLText.h"
#include "toolkit/htmltext/PictureContainer.h"
#include "framework/Launcher.h"
#include "framework/widgets/ColorsQt.h"

namespace {

// The check-box zones of the first column, in which URL cells do not react.
constexpr int kUrlMoveCheckZone = 16;
constexpr int kUrlClickCheckZone = 14;

bool isUrlText(const QString& text)
{
    return text.contains(u"://") || text.contains(u"mailto:");
}

} // namespace

bool TAdvListView::OpenURL(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    // Links in cells open only web, FTP and mail addresses: never local files, desktop entries
    // or other handlers.
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"http" && scheme != u"https" && scheme != u"ftp" && scheme != u"mailto")
        return false;
    if (scheme != u"mailto" && parsed.host().isEmpty())
        return false;
    return Launcher::instance().openUrl(parsed);
}

THTMLResult TAdvListView::HitTestCell(int row, int column, const QPoint& pos) const
{
    if (row < 0 || row >= ItemCount() || column < 0 || column >= ColumnCount())
        return {};
    const TListItem& item = Item(row);
    QRect cell = GetCellRect(row, column);
    if (m_ownerDraw && m_details.Visible)
        cell.setHeight(std::max(0, std::min(cell.height(), m_itemHeight - m_details.Height)));
    // The same place as the cell is painted, so that what is under the pointer is what shows.
    const QRect r = cellContentRect(row, column, item, cell).adjusted(2, 0, 0, 0);
    QFont font = this->font();
    QBrush brush;
    const_cast<TAdvListView*>(this)->DrawItemProp(
        row, column, item.cellText(column), font, brush, rowState(row));
    THTMLParams p;
    p.text = item.cellText(column);
    p.rect = r;
    p.font = font;
    p.device = viewport();
    p.pictures = m_pictures;
    p.pictureCache = m_pictureCache.get();
    p.imageList = &m_smallImages;
    p.anchorColor = ColorsQt::fromQColor(m_urlColor);
    p.hitTest = true;
    p.hit = pos;
    return DrawHTMLText(nullptr, p);
}

void TAdvListView::anchorMouseMove(const QPoint& pos)
{
    int column = -1;
    int row = -1;
    const bool onCell = CellAtPoint(pos, &column, &row);
    if (m_hintCell != QPoint(-1, -1) && (!onCell || m_hintCell != QPoint(column, row))) {
        // The pointer left the cell whose hint shows.
        m_hintCell = QPoint(-1, -1);
        QToolTip::hideText();
        hideHTMLHint();
    }
    if (!m_cellMarkup)
        return; // outside data: no anchors, no links, no cursor changes
    QString anchor;
    bool onLink = false;
    if (onCell) {
        const QString text = GetCellText(column, row);
        if (text.contains(u"</")) {
            const THTMLResult hit = HitTestCell(row, column, pos);
            if (hit.anchorHit) {
                onLink = true;
                anchor = hit.anchorValue;
            }
        } else if (m_urlShow && m_dragItem < 0 && isUrlText(text)
            && (!m_checkboxes || pos.x() > kUrlMoveCheckZone)) {
            onLink = true;
        }
    }
    if (m_dragItem >= 0)
        return; // the drag keeps its own cursor
    if (onLink) {
        viewport()->setCursor(Qt::PointingHandCursor);
        if (!anchor.isEmpty() && !m_anchorActive) {
            m_anchorActive = true;
            m_anchor = anchor;
            emit OnAnchorEnter(anchor);
        }
        return;
    }
    if (m_anchorActive) {
        const QString left = m_anchor;
        m_anchorActive = false;
        m_anchor.clear();
        emit OnAnchorExit(left);
    }
    viewport()->unsetCursor();
}

void TAdvListView::anchorClick(const QPoint& pos)
{
    if (!m_cellMarkup)
        return;
    int column = -1;
    int row = -1;
    if (!CellAtPoint(pos, &column, &row))
        return;
    const QString text = GetCellText(column, row);
    if (text.contains(u"</")) {
        const THTMLResult hit = HitTestCell(row, column, pos);
        if (hit.anchorHit) {
            if (hit.anchorValue.contains(u"://")) {
                bool handled = false;
                emit OnURLClick(row, hit.anchorValue, handled);
                if (!handled)
                    OpenURL(hit.anchorValue);
            } else {
                emit OnAnchorClick(hit.anchorValue);
            }
        }
        return;
    }
    if (m_urlShow && (!m_checkboxes || pos.x() > kUrlClickCheckZone) && isUrlText(text)) {
        bool handled = false;
        emit OnURLClick(row, text, handled);
        if (!handled)
            OpenURL(text);
    }
}
