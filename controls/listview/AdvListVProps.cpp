// Property setters, header events, column stretch and width saving, and the filter row of TAdvListView.
#include "controls/listview/AdvListV.h"

#include <QFileInfo>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListDelegate.h"
#include "controls/listview/AdvListModel.h"
#include "framework/IniFile.h"
#include "platform/Paths.h"

// ---- Look ----

void TAdvListView::SetGridLines(bool on)
{
    // An unchanged value returns before the repaint, as in the other setters below that begin with
    // this test.
    if (on == m_gridLines)
        return;
    m_gridLines = on;
    viewport()->update();
}

void TAdvListView::SetRowSelect(bool on)
{
    if (on == m_rowSelect)
        return;
    m_rowSelect = on;
    viewport()->update();
}

void TAdvListView::SetHideSelection(bool on)
{
    if (on == m_hideSelection)
        return;
    m_hideSelection = on;
    viewport()->update();
}

// Turning hot tracking off stops the hover timer, so a hover already counting down does not
// complete.
void TAdvListView::SetHotTrack(bool on)
{
    m_hotTrack = on;
    if (!on)
        m_hoverTimer.stop();
}

void TAdvListView::SetHoverTime(int ms)
{
    // A negative time takes 400 ms; zero is kept as given.
    m_hoverTime = ms < 0 ? 400 : ms;
}

void TAdvListView::SetCheckboxes(bool on)
{
    if (on == m_checkboxes)
        return;
    m_checkboxes = on;
    // Checkboxes change the row height, so the rows are laid out again rather than only repainted.
    refreshRowHeight();
}

bool TAdvListView::ShowColumnHeaders() const
{
    return !isHeaderHidden();
}

void TAdvListView::SetShowColumnHeaders(bool on)
{
    setHeaderHidden(!on);
}

// An invalid colour takes the Base colour of the view's own palette. The resulting palette goes to
// both the viewport and the view.
void TAdvListView::SetColor(const QColor& color)
{
    m_color = color;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, color.isValid() ? color : palette().color(QPalette::Base));
    viewport()->setPalette(pal);
    setPalette(pal);
    viewport()->update();
}

void TAdvListView::SetListFont(const QFont& font)
{
    setFont(font);
    refreshRowHeight();
}

void TAdvListView::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    viewport()->update();
}

// True means a frame is shown; SetBorderStyle maps true to a styled panel and false to no frame.
bool TAdvListView::BorderStyle() const
{
    return frameShape() != QFrame::NoFrame;
}

void TAdvListView::SetBorderStyle(bool single)
{
    setFrameShape(single ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TAdvListView::SetStateImages(const QList<QPixmap>& images)
{
    m_stateImages = images;
    refreshRowHeight();
}

void TAdvListView::SetSmallImages(const QList<QPixmap>& images)
{
    m_smallImages = images;
    refreshRowHeight();
}

// Zero, negative and unchanged heights are ignored.
void TAdvListView::SetItemHeight(int height)
{
    if (height <= 0 || height == m_itemHeight)
        return;
    m_itemHeight = height;
    refreshRowHeight();
}

void TAdvListView::SetOwnerDraw(bool on)
{
    if (on == m_ownerDraw)
        return;
    m_ownerDraw = on;
    refreshRowHeight();
}

void TAdvListView::refreshRowHeight()
{
    // Uniform row heights are measured once per layout; a new layout measures again.
    doItemsLayout();
    // After the new layout, the header and scroll bars are fitted to it before the repaint.
    updateGeometries();
    viewport()->update();
}

void TAdvListView::SetSubImages(bool on)
{
    if (on == m_subImages)
        return;
    m_subImages = on;
    viewport()->update();
}

void TAdvListView::SetVAlignment(TVAlignment value)
{
    m_vAlignment = value;
    viewport()->update();
}

void TAdvListView::SetWordWrap(bool on)
{
    m_wordWrap = on;
    viewport()->update();
}

void TAdvListView::SetSelectionColor(const QColor& color)
{
    m_selectionColor = color;
    viewport()->update();
}

void TAdvListView::SetSelectionTextColor(const QColor& color)
{
    m_selectionTextColor = color;
    viewport()->update();
}

void TAdvListView::SetURLColor(const QColor& color)
{
    m_urlColor = color;
    viewport()->update();
}

void TAdvListView::SetURLShow(bool on)
{
    m_urlShow = on;
    viewport()->update();
}

void TAdvListView::SetURLFull(bool on)
{
    m_urlFull = on;
    viewport()->update();
}

void TAdvListView::SetWallpaper(const QPixmap& picture)
{
    m_wallpaper = picture;
    viewport()->update();
}

// A negative Column or Height keeps the current value: {Column -1, Height 3} changes only the
// height.
void TAdvListView::SetDetailView(const TDetails& details)
{
    TDetails next = details;
    if (next.Column < 0)
        next.Column = m_details.Column;
    if (next.Height < 0)
        next.Height = m_details.Height;
    m_details = next;
    viewport()->update();
}

void TAdvListView::SetSubItemSelect(bool on)
{
    m_subItemSelect = on;
    viewport()->update();
}

void TAdvListView::SetSubItemEdit(bool on)
{
    m_subItemEdit = on;
}

// ---- Header ----

void TAdvListView::SetHeaderFlatStyle(bool on)
{
    // Only the look changes: header clicks keep sorting.
    m_headerFlat = on;
    m_header->viewport()->update();
}

void TAdvListView::SetHeaderHotTrack(bool on)
{
    if (on == m_headerHotTrack)
        return;
    m_headerHotTrack = on;
    m_header->viewport()->update();
}

void TAdvListView::SetHeaderDragDrop(bool on)
{
    if (on == m_headerDragDrop)
        return;
    m_headerDragDrop = on;
    m_header->setSectionsMovable(on);
    // Sections must be movable and, separately, the first section too, or column 0 would stay
    // fixed while the others move.
    m_header->setFirstSectionMovable(on);
}

// Leaving owner draw hands m_headerFont back to the header. Geometry is recomputed in both
// directions, since SetHeaderHeight applies the stored height only while the header is owner
// drawn.
void TAdvListView::SetHeaderOwnerDraw(bool on)
{
    if (on == m_headerOwnerDraw)
        return;
    m_headerOwnerDraw = on;
    if (!on)
        m_header->setFont(m_headerFont);
    m_header->updateGeometry();
    updateGeometries();
    m_header->viewport()->update();
}

void TAdvListView::SetHeaderHeight(int height)
{
    if (height <= 0 || height == m_headerHeight)
        return;
    // The height is kept even when the header is not owner drawn; SetHeaderOwnerDraw's refresh
    // applies it later.
    m_headerHeight = height;
    if (m_headerOwnerDraw) {
        m_header->updateGeometry();
        updateGeometries();
        viewport()->update();
        m_header->viewport()->update();
    }
}

void TAdvListView::SetHeaderColor(const QColor& color)
{
    m_headerColor = color;
    m_header->viewport()->update();
}

void TAdvListView::SetHeaderFont(const QFont& font)
{
    m_headerFont = font;
    // An owner-drawn header keeps its font. Otherwise the font goes to the header, whose height
    // may change, so the view's geometry and the filter edits follow it.
    if (!m_headerOwnerDraw) {
        m_header->setFont(font);
        m_header->updateGeometry();
        updateGeometries();
        m_header->layoutFilterEdits();
    }
    m_header->viewport()->update();
}

void TAdvListView::SetHeaderImages(const QList<QPixmap>& images)
{
    m_headerImages = images;
    m_header->viewport()->update();
}

void TAdvListView::startColumnTrack(int column, bool& allow)
{
    // Starts as allowed; handlers of OnStartColumnTrack may set it false to refuse the resize.
    allow = true;
    emit OnStartColumnTrack(column, allow);
}

void TAdvListView::endColumnTrack(int column)
{
    // The end of tracking is reported, the header repainted, and only then OnColumnSized sent.
    emit OnEndColumnTrack(column);
    m_header->viewport()->update();
    emit OnColumnSized(column);
}

void TAdvListView::columnRClick(int column)
{
    emit OnColumnRClick(column);
}

// ---- Column stretch and width saving ----

void TAdvListView::SetColumnStretch(bool on)
{
    m_columnSize.Stretch = on;
    // Turning stretch on fits the last column at once; turning it off leaves the widths as they
    // are.
    if (on)
        StretchRightColumn(false);
}

// Gives the last column the client width left over by the others. Example: client 500, other
// columns 100 and 150, so rest is 250 and the last column becomes 249, or 248 after a bounds
// change. When rest is zero or less the last column is unchanged; a single column takes the whole
// client width.
void TAdvListView::StretchRightColumn(bool afterBoundsChange)
{
    const int n = ColumnCount();
    if (!m_columnSize.Stretch || n == 0)
        return;
    const int client = viewport()->width();
    if (n == 1) {
        m_header->resizeSection(0, client);
        return;
    }
    int others = 0;
    for (int i = 0; i < n - 1; ++i)
        others += ColumnWidth(i);
    const int rest = client - others;
    if (rest > 0)
        m_header->resizeSection(n - 1, rest - (afterBoundsChange ? 2 : 1));
}

// False when saving is off or no section is named. Widths are written as col0, col1 and so on, to
// an ini file named by Key or to the Sections storage.
bool TAdvListView::SaveColumnSizes() const
{
    if (!m_columnSize.Save || m_columnSize.Section.isEmpty())
        return false;
    if (m_columnSize.Storage == TSizeStorage::stInifile) {
        if (m_columnSize.Key.isEmpty())
            return false;
        // A bare name lives in the program's data folder, never in the current directory.
        QString path = m_columnSize.Key;
        if (!path.contains(u'/'))
            path = Paths::ExeDir() + path;
        IniFile ini(path);
        ini.reload();
        for (int i = 0; i < ColumnCount(); ++i)
            ini.writeInteger(m_columnSize.Section, u"col" + QString::number(i), ColumnWidth(i));
        return ini.updateFile();
    }
    SectionStorage* sections = m_columnSize.Sections.get();
    if (!sections)
        return false;
    bool ok = true;
    for (int i = 0; i < ColumnCount(); ++i)
        ok = sections->writeInteger(m_columnSize.Section, u"col" + QString::number(i), ColumnWidth(i)) && ok;
    return ok;
}

// ---- Filter row ----

void TAdvListView::SetFilterBar(bool on)
{
    if (on == m_filterBar)
        return;
    m_filterBar = on;
    // The filter row changes the header's height, so the view's geometry is refreshed after it.
    m_header->setFilterBarShown(on);
    updateGeometries();
    viewport()->update();
}

int TAdvListView::FilterTimeOut() const
{
    return m_header->filterTimeOut();
}

void TAdvListView::SetFilterTimeOut(int ms)
{
    m_header->setFilterTimeOut(ms);
}

bool TAdvListView::GetColumnFilter(int column, bool numeric, QString& text) const
{
    // An out-of-range column clears the text and returns false.
    if (column < 0 || column >= ColumnCount()) {
        text.clear();
        return false;
    }
    text = m_header->columnFilter(column, numeric);
    return true;
}

void TAdvListView::SetColumnFilter(int column, int type, const QString& text, int number)
{
    m_header->setColumnFilter(column, type, text, number);
}

void TAdvListView::filterChanged(int column)
{
    emit OnFilterChange(column);
}

void TAdvListView::filterButtonClicked(int column)
{
    emit OnFilterBtnClick(column);
}
