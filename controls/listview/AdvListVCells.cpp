// Owner-drawn rows of TAdvListView: cell by cell, with HTML-formatted, URL, progress and
// rich-text cells, check boxes, images, indents and a detail line.
#include "controls/listview/AdvListV.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListModel.h"
#include "controls/listview/AlvUtil.h"
#include "controls/listview/HTMLText.h"
#include "controls/listview/PictureContainer.h"
#include "controls/listview/markup/RTFReader.h"
#include "framework/widgets/ColorsQt.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCheckSize = 14;
constexpr int kIndentStep = 16;
constexpr size_t kMaxRichTextDocs = 64;

bool isUrlText(const QString& text)
{
    return text.contains(u"://") || text.contains(u"mailto:");
}

int alignedTop(TVAlignment a, const QRect& cell, int height)
{
    if (cell.height() <= height)
        return cell.top();
    switch (a) {
    case TVAlignment::vtaBottom:
        return cell.top() + cell.height() - height;
    case TVAlignment::vtaTop:
        return cell.top();
    case TVAlignment::vtaCenter:
        break;
    }
    return cell.top() + (cell.height() - height) / 2;
}

} // namespace

struct TAdvListView::CellColors {
    QColor background;
    QColor text;
    QColor selection;
    QColor selectionText;
    bool showSelection = false;
};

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
    m_pictures = pictures;
    viewport()->update();
}

TCellKind TAdvListView::CellKind(const QString& text) const
{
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
    if (m_urlShow && isUrlText(text))
        return TCellKind::URL;
    return TCellKind::Plain;
}

TAdvListView::CellColors TAdvListView::cellColors() const
{
    CellColors c;
    const QPalette& pal = palette();
    const bool active = hasFocus() || (m_editing && isActiveWindow());
    c.background = m_color.isValid() ? m_color : pal.color(QPalette::Base);
    c.text = m_fontColor.isValid() ? m_fontColor : pal.color(QPalette::Text);
    c.selection = m_selectionColor.isValid()
        ? m_selectionColor
        : pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    c.selectionText = m_selectionTextColor.isValid()
        ? m_selectionTextColor
        : pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
    c.showSelection = active || !m_hideSelection;
    return c;
}

void TAdvListView::DrawListItem(QPainter* painter, int row, const QRect& rect, TOwnerDrawState state)
{
    if (row < 0 || row >= ItemCount())
        return;
    const TListItem& item = m_model->rowData(row);
    QRect itemRect = rect;
    if (m_gridLines)
        itemRect.adjust(1, 1, -1, -1);
    int cellsHeight = itemRect.height();
    if (m_details.Visible)
        cellsHeight = std::max(0, std::min(cellsHeight, m_itemHeight - m_details.Height));
    const CellColors colors = cellColors();
    if (!m_wallpaper.isNull())
        painter->drawTiledPixmap(rect, m_wallpaper, QPoint(0, rect.top() % m_wallpaper.height()));
    const bool recordColumns = m_paintStats.columns.isEmpty();
    const int visualCount = std::min(m_header->count(), 256);
    for (int v = 0; v < visualCount; ++v) {
        const int column = m_header->logicalIndex(v);
        const int width = m_header->sectionSize(column);
        if (m_header->isSectionHidden(column) || width <= 0)
            continue;
        const QRect cell(m_header->sectionViewportPosition(column), itemRect.top(), width, cellsHeight);
        if (cell.right() < 0 || cell.left() > rect.right())
            continue;
        if (recordColumns)
            m_paintStats.columns.push_back(column);
        painter->save();
        paintOwnerCell(painter, row, column, v, cell, state, item, colors);
        painter->restore();
        if (m_gridLines) {
            // The grid: the column the fill left free on the right, and the row's bottom line.
            painter->save();
            painter->setPen(palette().color(QPalette::Midlight).darker(110));
            painter->drawLine(cell.right(), rect.top(), cell.right(), rect.bottom());
            painter->drawLine(cell.left(), rect.bottom(), cell.right(), rect.bottom());
            painter->restore();
        }
    }
    if (m_details.Visible)
        paintDetailLine(painter, itemRect, item, (state & odSelected) && colors.showSelection);
    if ((state & odFocused) && (state & odSelected) && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect.adjusted(0, 0, -1, -1);
        if (!m_rowSelect)
            focus.rect = GetCellRect(row, m_curColumn).intersected(rect);
        focus.backgroundColor = colors.selection;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    if (OnDrawItem) {
        painter->save();
        OnDrawItem(painter, row, rect, state);
        painter->restore();
    }
}

QRect TAdvListView::cellContentRect(int row, int column, const TListItem& item, const QRect& cell) const
{
    QRect r = cell;
    if (column == 0 && m_checkboxes) {
        if (CheckTrueGlyph.isNull() || CheckFalseGlyph.isNull())
            r.setLeft(r.left() + kCheckSize + 4);
        else
            r.setLeft(r.left() + (item.Checked ? CheckTrueGlyph : CheckFalseGlyph).width() + 4);
    }
    const int image = column == 0 ? item.ImageIndex : GetSubItemImage(row, column - 1);
    if (!m_smallImages.isEmpty() && image >= 0 && image <= 65534 && image < m_smallImages.size())
        r.setLeft(r.left() + m_smallImages.at(image).width() + 2);
    if (column == 0)
        r.setLeft(r.left() + item.Indent * kIndentStep);
    return r;
}

void TAdvListView::paintOwnerCell(QPainter* painter, int row, int column, int visual, const QRect& cell,
                                  TOwnerDrawState state, const TListItem& item, const CellColors& colors)
{
    QString text = item.cellText(column);
    QFont font = this->font();
    QBrush brush(colors.background);
    DrawItemProp(row, column, text, font, brush, state);
    QColor textColor = colors.text;
    const bool rowSelected = (state & odSelected) && colors.showSelection;
    const bool selected = rowSelected
        && (m_rowSelect || (column == m_curColumn && (m_subItemSelect || m_subItemEdit))
            || (visual == 0 && !m_subItemSelect));
    if (selected) {
        brush = QBrush(colors.selection);
        textColor = colors.selectionText;
    }
    const TCellKind kind = CellKind(text);
    if (kind == TCellKind::URL) {
        if (!rowSelected || !m_rowSelect) {
            font.setUnderline(true);
            textColor = rowSelected ? colors.selectionText : m_urlColor;
        }
        if (!m_urlFull) {
            qsizetype at = text.indexOf(u"://");
            if (at >= 0)
                text = text.mid(at + 3);
            at = text.indexOf(u"mailto:");
            if (at >= 0)
                text = text.mid(at + 7);
        }
    }
    // Background: the brush, unless a wallpaper shows through an unselected cell.
    if (m_wallpaper.isNull() || selected) {
        if (brush.style() != Qt::NoBrush)
            painter->fillRect(m_gridLines ? cell.adjusted(0, 0, -1, 0) : cell, brush);
    }
    QRect r = cell;
    if (column == 0 && m_checkboxes) {
        if (CheckTrueGlyph.isNull() || CheckFalseGlyph.isNull()) {
            const QRect box(r.left() + 2, alignedTop(m_vAlignment, r, kCheckSize), kCheckSize, kCheckSize);
            painter->fillRect(box, palette().color(QPalette::Base));
            painter->setPen(palette().color(QPalette::Text));
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            if (item.Checked) {
                const QPoint pts[] = { { box.left() + 3, box.top() + 7 }, { box.left() + 6, box.top() + 10 },
                                       { box.left() + 11, box.top() + 3 } };
                QPen pen(palette().color(QPalette::Text), 2);
                painter->setPen(pen);
                painter->drawPolyline(pts, 3);
            }
            r.setLeft(r.left() + kCheckSize + 4);
        } else {
            const QPixmap& glyph = item.Checked ? CheckTrueGlyph : CheckFalseGlyph;
            painter->drawPixmap(r.left() + 2, alignedTop(m_vAlignment, r, glyph.height()), glyph);
            r.setLeft(r.left() + glyph.width() + 4);
        }
    }
    const int image = column == 0 ? item.ImageIndex : GetSubItemImage(row, column - 1);
    if (!m_smallImages.isEmpty() && image >= 0 && image <= 65534 && image < m_smallImages.size()) {
        const QPixmap& pm = m_smallImages.at(image);
        painter->drawPixmap(r.left() + 2, alignedTop(m_vAlignment, r, pm.height()), pm);
        r.setLeft(r.left() + pm.width() + 2);
    }
    if (column == 0)
        r.setLeft(r.left() + item.Indent * kIndentStep);
    if (r.width() <= 0 || text.isEmpty())
        return;
    painter->setClipRect(cell, Qt::IntersectClip);
    paintCellText(painter, r, text, kind, font, textColor, brush.color(), selected, column);
}

void TAdvListView::paintCellText(QPainter* painter, const QRect& r, const QString& text, TCellKind kind,
                                 const QFont& font, const QColor& color, const QColor& background, bool selected,
                                 int column)
{
    switch (kind) {
    case TCellKind::RichText:
        paintRichText(painter, r, text, font, selected ? cellColors().selectionText : color, background,
                      selected && SelectionRTFKeep);
        return;
    case TCellKind::Progress: {
        int percent = 0;
        AlvUtil::ProgressValue(text, &percent);
        AlvUtil::DrawProgressBar(painter, r, percent, m_progress.ColorFrom(), m_progress.FontColorFrom(),
                                 m_progress.ColorTo(), m_progress.FontColorTo(), font);
        return;
    }
    case TCellKind::HTML: {
        THTMLParams p;
        p.text = text;
        p.rect = r.adjusted(2, 0, 0, 0);
        p.font = font;
        p.fontColor = ColorsQt::fromQColor(color);
        p.brushColor = ColorsQt::fromQColor(background);
        p.device = painter->device();
        p.pictures = m_pictures;
        p.pictureCache = m_pictureCache.get();
        p.imageList = &m_smallImages;
        p.shellIcon = &AlvUtil::ShellIcon;
        p.anchorColor = ColorsQt::fromQColor(m_urlColor);
        DrawHTMLText(painter, p, palette());
        return;
    }
    case TCellKind::Plain:
    case TCellKind::URL:
        break;
    }
    int flags = static_cast<int>(ColumnAlignment(column)) | Qt::TextExpandTabs;
    flags |= m_vAlignment == TVAlignment::vtaTop
        ? Qt::AlignTop
        : (m_vAlignment == TVAlignment::vtaBottom ? Qt::AlignBottom : Qt::AlignVCenter);
    const QRect tr = r.adjusted(2, 0, -2, 0);
    painter->setFont(font);
    painter->setPen(color);
    // Plain text: no mnemonic, no markup.
    if (m_wordWrap) {
        painter->drawText(tr, flags | Qt::TextWordWrap, text);
    } else if (text.contains(u'\r') || text.contains(u'\n')) {
        painter->drawText(tr, flags, QString(text).remove(u'\n').replace(u'\r', u'\n'));
    } else {
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, tr.width());
        painter->drawText(tr, flags | Qt::TextSingleLine, shown);
    }
}

void TAdvListView::paintDetailLine(QPainter* painter, const QRect& itemRect, const TListItem& item, bool selected)
{
    QRect band(itemRect.left(), itemRect.top() + m_itemHeight - m_details.Height, itemRect.width(),
               m_details.Height);
    painter->save();
    if (m_details.SplitLine) {
        painter->setPen(Qt::black);
        painter->drawLine(band.left(), band.top(), band.right(), band.top());
        band.setTop(band.top() + 1);
    }
    band.setLeft(band.left() + m_details.Indent);
    const QString text = m_details.Column == 0 ? item.Caption : item.cellText(m_details.Column);
    const QColor color = selected ? cellColors().selectionText : m_details.FontColor;
    const TCellKind kind = CellKind(text);
    if (kind == TCellKind::HTML || kind == TCellKind::RichText) {
        paintCellText(painter, band, text, kind, m_details.Font, color, QColor(), selected, 0);
    } else {
        painter->setFont(m_details.Font);
        painter->setPen(color);
        painter->drawText(band, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter->restore();
}

QTextDocument* TAdvListView::richTextDocument(const QString& rtf, const QFont& font, const QColor& color,
                                              bool recolor)
{
    const QString key = rtf + u'\x01' + font.key() + u'\x01' + color.name(QColor::HexArgb) + (recolor ? QStringView(u"\x01r") : QStringView());
    auto found = m_richText.find(key);
    if (found != m_richText.end())
        return found->second.get();
    if (m_richText.size() >= kMaxRichTextDocs)
        m_richText.clear();
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc.get());
    const RTFReader::Document parsed = RTFReader::read(rtf);
    bool first = true;
    for (const RTFReader::Paragraph& para : parsed.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(para.align == RTFReader::Align::Right    ? Qt::AlignRight
                               : para.align == RTFReader::Align::Center ? Qt::AlignHCenter
                               : para.align == RTFReader::Align::Justify ? Qt::AlignJustify
                                                                         : Qt::AlignLeft);
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const RTFReader::Run& run : para.runs) {
            QTextCharFormat f;
            QFont rf = font;
            if (!run.format.fontName.isEmpty())
                rf.setFamily(run.format.fontName);
            if (run.format.halfPoints > 0)
                rf.setPointSizeF(run.format.halfPoints / 2.0);
            rf.setBold(run.format.bold);
            rf.setItalic(run.format.italic);
            rf.setUnderline(run.format.underline);
            rf.setStrikeOut(run.format.strike);
            f.setFont(rf);
            f.setForeground(run.format.hasColor ? QColor(QRgb(run.format.color)) : color);
            if (run.format.hasBackground)
                f.setBackground(QColor(QRgb(run.format.background)));
            cursor.insertText(run.text, f);
        }
    }
    if (recolor) {
        // With SelectionRTFKeep on a selected row, all text takes the selection text colour.
        QTextCursor all(doc.get());
        all.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setForeground(color);
        all.mergeCharFormat(f);
    }
    QTextDocument* out = doc.get();
    m_richText.emplace(key, std::move(doc));
    return out;
}

void TAdvListView::paintRichText(QPainter* painter, const QRect& r, const QString& rtf, const QFont& font,
                                 const QColor& color, const QColor& background, bool recolor)
{
    QTextDocument* doc = richTextDocument(rtf, font, color, recolor);
    const int inset = 2 * std::max(1, logicalDpiX()) / 96;
    const QRect area = r.adjusted(inset, inset, -inset, -inset);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    if (background.isValid())
        painter->fillRect(r, background);
    doc->setTextWidth(area.width());
    painter->save();
    painter->translate(area.topLeft());
    doc->drawContents(painter, QRectF(0, 0, area.width(), area.height()));
    painter->restore();
}
