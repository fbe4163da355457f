#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include "controls/listview/AdvListSettings.h"
#include "toolkit/listsort/AdvSort.h"
#include "toolkit/export/ListItem.h"
#include "toolkit/export/ListExport.h"

class TAdvHeaderView;
class TAdvListModel;
class TAdvListDelegate;
class TPictureContainer;
class THTMLPictureCache;
class THTMLHintWindow;
class QTextDocument;
struct THTMLResult;

enum class TSortDirection { sdAscending, sdDescending };
enum class TSortIndicator { siLeft, siRight };
enum class TVAlignment { vtaCenter, vtaTop, vtaBottom };

// What an owner-drawn cell shows, decided from its text: "{\" rich text (RTF), "{|" progress,
// a closing tag "</" HTML-formatted text, with URLShow a text with "://" or "mailto:" a URL.
enum class TCellKind { Plain, RichText, Progress, HTML, URL };

// Owner-draw state bits handed to the drawing events.
enum TOwnerDrawStateBit : int {
    odSelected = 0x01,
    odGrayed = 0x02,
    odDisabled = 0x04,
    odChecked = 0x08,
    odFocused = 0x10,
};
using TOwnerDrawState = int;

// The report-style list view: columns with captions, widths and a display order kept apart
// from the data column, owner data (rows asked from the program per paint), selection,
// grid lines, hot tracking, a header with sort glyphs, a filter row, item sorting by typed
// comparisons, column stretching and width saving, cell selection and editing, check boxes,
// item rearrangement and hints for clipped cells.
//
// Events are signals named as the list's users know them; an event nobody connects to does
// nothing. Arguments passed by reference are values the handler hands back to the list. The
// events asked per row or per comparison (OnData and the sort's) are plain callbacks instead.
//
// IMPLEMENTATION NOTES
// - The delegate (TAdvListDelegate) paints each cell from the model's roles; drawRow and
//   DrawListItem add the row-wide parts. A paint asks the program once per row it shows.
// - Owner-drawn rows (DrawListItem) paint HTML-formatted, URL, progress and rich-text cells, and
//   the mouse reacts to their anchors and URLs. Lists that show outside data (host names,
//   process names) switch CellMarkup off: then every cell is plain text and no click opens
//   anything, whatever the text holds. Plain-look lists always paint texts as plain text.
// - Per-item vertical scrolling: the scroll position is a row index (TopItem).
// - The header's minimum section size is 0 so that width 0 hides a column; model columns are
//   logical columns and header visual indexes are the display positions.
class TAdvListView : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvListView)

public:
    explicit TAdvListView(QWidget* parent = nullptr);
    ~TAdvListView() override;

    // ---- Version ----
    static constexpr int kVersionNumber = 0x01060001;
    int GetVersionNumber() const { return kVersionNumber; }
    QString GetVersionString() const;
    QString Version() const { return QStringLiteral("1.6.0.1"); }
    void SetVersion(const QString&) { } // read-only

    // ---- Columns (index = collection index = data field) ----
    int AddColumn(const QString& caption, int width = 50, Qt::Alignment alignment = Qt::AlignLeft);
    int ColumnCount() const;
    QString ColumnCaption(int column) const;
    void SetColumnCaption(int column, const QString& caption);
    // Current width; 0 for a hidden column.
    int ColumnWidth(int column) const;
    // Width 0 hides; -1 sizes to the contents; -2 sizes to the larger of the caption and the
    // contents (at most 1000 rows are measured).
    void SetColumnWidth(int column, int width);
    Qt::Alignment ColumnAlignment(int column) const;
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    int ColumnImageIndex(int column) const;
    void SetColumnImageIndex(int column, int image);
    // Display position of a column, and moving it there.
    int ColumnPosition(int column) const;
    void SetColumnPosition(int column, int position);
    // The column collection index shown at each display position (at most 256 columns).
    QList<int> GetColumnOrder() const;
    bool SetColumnOrder(const QList<int>& order);
    // The column with that caption, or -1.
    int ColumnIndexOfCaption(const QString& caption) const;
    void ClearColumns();
    // Clears the items and the columns.
    void Clear();

    // ---- Items ----
    bool OwnerData() const;
    void SetOwnerData(bool on);
    // Owner data: the number of rows; selection and scroll position are kept by index.
    void SetItemCount(int count);
    int ItemCount() const;
    // A copy of the row's item (through OnData in owner-data mode); an empty item out of range.
    // A copy, so that two items asked one after the other never alias each other.
    TListItem Item(int row) const;
    int AddItem(const TListItem& item);
    void InsertItem(int row, const TListItem& item);
    void SetItem(int row, const TListItem& item);
    void DeleteItem(int row);
    void ClearItems();
    void SetItemChecked(int row, bool checked);
    bool ItemChecked(int row) const;
    // Bulk updates: no repaint until the matching EndUpdate, which repaints what changed: in
    // owner-data mode the shown rows whose contents differ (RefreshRows), else every row.
    void BeginUpdate();
    void EndUpdate();
    // Repaints every shown row, each asked anew (never a full-model change).
    void Repaint();
    // Asks the shown owner-data rows anew and repaints only those whose contents changed (all
    // shown rows in item mode). A steady refresh repaints what changed.
    void RefreshRows();
    // Owner-data mode: the rows after a change the program knows row by row (removed rows in the
    // numbering before, inserted and changed rows in the numbering after, each ascending; count
    // rows after): only those rows repaint, and the selection and the current row stay on their
    // rows. See TAdvListModel::changeRows.
    void ChangeRows(const std::vector<int>& removed, const std::vector<int>& inserted,
        const std::vector<int>& changed, int count, bool reordered);
    // Repaints one column of the shown rows (a column whose texts change with time).
    void RefreshColumn(int column);
    // The row the viewport's bottom edge cuts (the last shown row), or -1 without rows.
    int BottomItem() const;
    void Invalidate() { Repaint(); }
    TAdvListModel* listModel() const { return m_model; }
    TAdvHeaderView* advHeader() const { return m_header; }

    // ---- Selection and scrolling ----
    int ItemIndex() const; // first selected row, -1 none
    // Selects and focuses the row (none when out of range); the view stays where it is.
    void SetItemIndex(int row);
    int Selected() const { return ItemIndex(); }
    bool IsSelected(int row) const;
    void SetSelected(int row, bool on);
    int SelCount() const;
    int ItemFocused() const;
    // Focuses the row without scrolling.
    void SetItemFocused(int row);
    int TopItem() const;
    // Scrolls so the row shows; partialOk accepts a partly visible row.
    void MakeVisible(int row, bool partialOk = false);
    // Selects and focuses the row and scrolls it fully into view.
    void SelectItem(int row);
    // Number of whole rows that fit in the list.
    int GetCountPerPage() const;
    int VisibleRowCount() const { return GetCountPerPage(); }
    void SetMultiSelect(bool on);
    bool MultiSelect() const;

    // ---- Cell access ----
    // Row below 0 gives the column caption; a missing cell gives "".
    QString GetCellText(int column, int row) const;
    // Column 0 sets the caption; other columns add empty sub-items up to the one set. Item mode.
    void SetCellText(int column, int row, const QString& text);
    QRect GetCellRect(int row, int column) const;
    bool CellAtPoint(const QPoint& pos, int* column, int* row) const;
    QString TextAtPoint(const QPoint& pos) const;
    int GetSubItemImage(int row, int subItem) const;
    int GetItemIndent(int row) const;
    // Wraps each occurrence of text in the row's cells in <hi></hi> (item mode only).
    void HighlightTextInItem(int row, const QString& text, bool caseSensitive);
    void MoveItem(int from, int to);

    // ---- Exports and clipboard (AdvListVExport.cpp) ----
    // The files of the list: every column in index order (hidden ones too), the rows through
    // OnData in owner-data mode, with the busy cursor. The result names the file and the reason
    // of a failure, which leaves an existing file as it was. The delimited form uses Delimiter
    // and SaveHeader and makes no file for a list without rows or columns.
    ListExport::Result SaveToFixedWidthText(const QString& fileName) const;
    ListExport::Result SaveToDelimitedText(const QString& fileName) const;
    ListExport::Result ExportToWord(const QString& fileName) const;
    ListExport::Result ExportToExcel(const QString& fileName) const;
    // Puts rows on the clipboard as tab-separated lines ended by CR LF: the selected rows, or all.
    // With SubItemSelect or SubItemEdit and a row selected: the current cell's text only.
    void CopyToClipboard(bool selectedOnly);
    // Copies the selected rows, then deletes them.
    void CutToClipboard();
    // Deletes the selected rows (item mode; an owner-data list's rows belong to the program:
    // false, nothing changes).
    bool DeleteSelected();
    // Adds each line of the clipboard's text as a new selected row (LF, CR LF or CR line ends;
    // cells at tabs; a line with more cells than columns adds columns); the last one gets the
    // focus and is scrolled to. With SubItemSelect or SubItemEdit the whole text replaces the
    // current cell. Item mode only; false when nothing was pasted.
    bool PasteFromClipboard();

    // ---- Look ----
    bool GridLines() const { return m_gridLines; }
    void SetGridLines(bool on);
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool on);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool on);
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool on);
    int HoverTime() const { return m_hoverTime; }
    void SetHoverTime(int ms); // -1: the default 400 ms
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool on);
    bool ShowColumnHeaders() const;
    void SetShowColumnHeaders(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    void SetListFont(const QFont& font);
    // Colour of the cell text; invalid: the palette's text colour.
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);
    bool BorderStyle() const; // true: single border
    void SetBorderStyle(bool single);
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QList<QPixmap> StateImages() const { return m_stateImages; }
    void SetStateImages(const QList<QPixmap>& images);
    QList<QPixmap> SmallImages() const { return m_smallImages; }
    void SetSmallImages(const QList<QPixmap>& images);
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);
    bool OwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool on);
    bool SubImages() const { return m_subImages; }
    void SetSubImages(bool on);
    TVAlignment VAlignment() const { return m_vAlignment; }
    void SetVAlignment(TVAlignment value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    QColor SelectionColor() const { return m_selectionColor; }
    void SetSelectionColor(const QColor& color);
    QColor SelectionTextColor() const { return m_selectionTextColor; }
    void SetSelectionTextColor(const QColor& color);
    QColor URLColor() const { return m_urlColor; }
    void SetURLColor(const QColor& color);
    bool URLShow() const { return m_urlShow; }
    void SetURLShow(bool on);
    bool URLFull() const { return m_urlFull; }
    void SetURLFull(bool on);
    QPixmap Wallpaper() const { return m_wallpaper; }
    void SetWallpaper(const QPixmap& picture);
    TDetails DetailView() const { return m_details; }
    void SetDetailView(const TDetails& details);
    TProgressSettings& ProgressSettings() { return m_progress; }
    TPrintsettings& PrintSettings() { return m_printSettings; }
    THTMLSettings& HTMLSettings() { return m_htmlSettings; }
    QPixmap CheckTrueGlyph, CheckFalseGlyph;
    bool SelectionRTFKeep = false;
    // Whether cell texts may carry markup (HTML, RTF, progress) and anchors (on by default).
    // Lists that show outside data turn it off.
    bool CellMarkup() const { return m_cellMarkup; }
    void SetCellMarkup(bool on);
    // What an owner-drawn cell with this text shows (always Plain with CellMarkup off).
    TCellKind CellKind(const QString& text) const;
    // The named pictures of <IMG SRC="name"> (not owned; nullptr: none).
    TPictureContainer* PictureContainer() const { return m_pictures; }
    void SetPictureContainer(TPictureContainer* pictures);
    // The pictures named by URL in cell texts (only "RES://" and "FILE://" load).
    THTMLPictureCache& PictureCache() { return *m_pictureCache; }
    // Lays out (hit-tests at pos, in viewport coordinates) the HTML text of a cell as painted.
    THTMLResult HitTestCell(int row, int column, const QPoint& pos) const;
    // Opens a URL with the desktop's handler: only http, https, ftp and mailto addresses.
    static bool OpenURL(const QString& url);
    bool SizeWithForm = false;
    bool SaveHeader = false;
    bool LoadHeader = false;
    // Hints of HTML cells keep their formatting (with CellMarkup).
    bool HTMLHint = false;
    bool ClipboardEnable = false;
    QChar Delimiter; // null: ","

    // ---- Header ----
    bool HeaderFlatStyle() const { return m_headerFlat; }
    void SetHeaderFlatStyle(bool on);
    bool HeaderHotTrack() const { return m_headerHotTrack; }
    void SetHeaderHotTrack(bool on);
    bool HeaderDragDrop() const { return m_headerDragDrop; }
    void SetHeaderDragDrop(bool on);
    bool HeaderOwnerDraw() const { return m_headerOwnerDraw; }
    void SetHeaderOwnerDraw(bool on);
    int HeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(int height);
    QColor HeaderColor() const { return m_headerColor; }
    void SetHeaderColor(const QColor& color);
    QFont HeaderFont() const { return m_headerFont; }
    void SetHeaderFont(const QFont& font);
    QList<QPixmap> HeaderImages() const { return m_headerImages; }
    void SetHeaderImages(const QList<QPixmap>& images);

    // ---- Sorting ----
    bool SortShow() const { return m_sortShow; }
    void SetSortShow(bool on);
    TSortDirection SortDirection() const { return m_sortDirection; }
    void SetSortDirection(TSortDirection direction);
    TSortIndicator SortIndicator() const { return m_sortIndicator; }
    void SetSortIndicator(TSortIndicator indicator);
    // The column whose glyph shows: -2 none.
    int SortColumn() const { return m_sortColumn; }
    // Shows the glyph on a column with a direction without sorting anything (lists whose order
    // the program keeps); a column below 0 removes the glyph.
    void SetSortIndicator(int column, TSortDirection direction);
    QPixmap SortUpGlyph() const { return m_sortUpGlyph; }
    void SetSortUpGlyph(const QPixmap& glyph);
    QPixmap SortDownGlyph() const { return m_sortDownGlyph; }
    void SetSortDownGlyph(const QPixmap& glyph);
    // A small arrow picture for the sort glyphs (up or down), in the palette's text colour.
    static QPixmap MakeSortGlyph(bool up, const QColor& color);
    // Sorts the items by the column (owner data: only the glyph) and redraws the header.
    void SortByColumn(int column);
    // The comparison of two item-mode rows by the sort column, style and direction.
    int CompareItems(int row1, int row2) const;

    // ---- Column stretch and width saving ----
    TColumnSize& ColumnSize() { return m_columnSize; }
    void SetColumnStretch(bool on);
    bool StretchColumn() const { return m_columnSize.Stretch; }
    void SetStretchColumn(bool on) { SetColumnStretch(on); }
    // Stretches the last column over the rest of the client width (with Stretch on).
    void StretchRightColumn(bool afterBoundsChange = false);
    // Writes col0..colN in logical order when Save, Key and Section are set (also at destruction).
    bool SaveColumnSizes() const;

    // ---- Filter row ----
    bool FilterBar() const { return m_filterBar; }
    void SetFilterBar(bool on);
    int FilterTimeOut() const;
    void SetFilterTimeOut(int ms);
    // The column's filter: text (at most 255 characters) or, numeric, its number as decimal text.
    bool GetColumnFilter(int column, bool numeric, QString& text) const;
    // type 1 sets the number, any other type the text (cut to 255 characters). Fires nothing.
    void SetColumnFilter(int column, int type, const QString& text, int number);

    // ---- Behaviour switches ----
    bool AutoHint = false;
    bool ScrollHint() const { return m_scrollHint; }
    void SetScrollHint(bool on) { m_scrollHint = on; }
    bool SubItemSelect() const { return m_subItemSelect; }
    void SetSubItemSelect(bool on);
    bool SubItemEdit() const { return m_subItemEdit; }
    void SetSubItemEdit(bool on);
    bool ReArrangeItems() const { return m_reArrange; }
    void SetReArrangeItems(bool on) { m_reArrange = on; }
    int CurrentColumn() const { return m_curColumn; }
    int CurrentRow() const { return m_curItem; }

    // ---- Events that ask for a value (called directly, one handler each) ----
    // OnData fills the row's item in owner-data mode (per row a paint shows); OnGetFormat picks the
    // comparison style, prefix and suffix, and OnCustomCompare and OnRawCompare give the result of
    // one comparison (per comparison of a sort). Unset: an empty row, the alphabetic style, 1.
    std::function<void(TListItem& item)> OnData;
    std::function<void(int column, TSortStyle& style, QString& prefix, QString& suffix)> OnGetFormat;
    std::function<void(int column, const QString& s1, const QString& s2, int& res)> OnCustomCompare;
    std::function<void(int column, int row1, int row2, int& res)> OnRawCompare;

    // Painting statistics: rows painted by the last viewport paint (for tests and measurements).
    struct PaintStats {
        int firstRow = -1;
        int lastRow = -1;
        int rows = 0;
        QList<int> columns; // logical columns painted, in display order
    };
    const PaintStats& lastPaint() const { return m_lastPaint; }
    quint64 onDataCalls() const;

    void keyboardSearch(const QString& search) override;

signals:
    // The events. Those with a reference argument hand a value back to the list: the list reads it
    // when the emit returns, so they are for direct connections on the list's thread only (a
    // queued connection cannot carry a reference); each receiver sees what the one before it
    // answered.
    // The selection of a row changed (-1: of many rows at once).
    void OnChange(int item);
    // A left click in the list (after OnLeftClickCell), a left double click.
    void OnClick();
    void OnDblClick();
    // A header item was clicked (after the sort with SortShow).
    void OnColumnClick(int column);
    // A cell edit ends with this text; the handler may change it before it is written.
    void OnEdited(int item, QString& text);
    // A column click with SortShow on is about to sort; enable false stops the sort.
    void OnSortStart(int column, bool& enable);
    void OnSortDone(int column);
    // A column was resized by its divider.
    void OnColumnSized(int column);
    void OnColumnRClick(int column);
    // A divider drag starts; allow false refuses it.
    void OnStartColumnTrack(int column, bool& allow);
    void OnEndColumnTrack(int column);
    void OnLeftClickCell(int item, int subItem);
    void OnRightClickCell(int item, int subItem);
    // A cell edit is about to start; allow false refuses it.
    void OnCanEditCell(int item, int subItem, bool& allow);
    void OnFilterChange(int column);
    void OnFilterBtnClick(int column);
    void OnCheckboxClick(int item, bool state);
    // Before each owner-drawn cell and before a cell hint: the handler may change the cell's brush
    // and font.
    void OnDrawItemProp(
        int item, int subItem, TOwnerDrawState state, QBrush& brush, QFont& font, const QString& text);
    // After each owner-drawn row, on the list's painter (saved before and restored after).
    void OnDrawItem(QPainter* painter, int item, const QRect& rect, TOwnerDrawState state);
    // Fired by the owner-drawn cells' anchors and URLs.
    void OnAnchorClick(const QString& anchor);
    void OnAnchorEnter(const QString& anchor);
    void OnAnchorExit(const QString& anchor);
    // A URL was clicked; handled true keeps the list from opening it.
    void OnURLClick(int item, const QString& url, bool& handled);

protected:
    // Paints one owner-drawn row; the default paints the plain cells and then fires OnDrawItem.
    virtual void DrawListItem(QPainter* painter, int row, const QRect& rect, TOwnerDrawState state);
    // Called when a row becomes selected; does nothing here.
    virtual void SelectionNotify(int row);
    virtual void LeftClickCell(int item, int subItem);
    virtual void RightClickCell(int item, int subItem);
    virtual void DrawItemProp(
        int item, int subItem, const QString& text, QFont& font, QBrush& brush, TOwnerDrawState state);

    void drawRow(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TAdvHeaderView;
    friend class TAdvListDelegate;

    // BEGIN: header callbacks
    void headerClicked(int column);
    void startColumnTrack(int column, bool& allow);
    void endColumnTrack(int column);
    void columnRClick(int column);
    void filterChanged(int column);
    void filterButtonClicked(int column);
    // END: header callbacks

    // Hands each shown cell of the row to the delegate (in display order, as the header places it).
    void paintRowCells(QPainter* painter, int row, const QRect& rowRect, TOwnerDrawState state) const;
    TOwnerDrawState rowState(int row) const;
    int autoWidth(int column, bool withHeader) const;
    QRect checkBoxRect(const QRect& cellRect) const;
    // BEGIN: owner-drawn rows (AdvListVCells.cpp)
    QRect cellContentRect(int row, int column, const TListItem& item, const QRect& cell) const;
    void paintDetailLine(QPainter* painter, const QRect& itemRect, int row, bool selected);
    // END: owner-drawn rows
    // BEGIN: anchors and URLs (AdvListVAnchor.cpp)
    void anchorMouseMove(const QPoint& pos);
    void anchorClick(const QPoint& pos);
    // END: anchors and URLs
    // The selected rows in ascending order.
    QList<int> selectedRows() const;
    void refreshRowHeight();
    void applySelectionMode();
    void reselectForCell();
    void startCellEdit();
    // Makes row the current row (with the selection command) without moving the view.
    void setCurrentRowInPlace(int row, QItemSelectionModel::SelectionFlags command);
    // The part of the cell rectangle the painter gives the cell's text.
    QRect cellTextRect(const QRect& cell, int row, int column, const TListItem& item, TCellKind kind) const;
    void finishCellEdit(int row, int column, QString text);
    void showAutoHint(QHelpEvent* event);
    void hideHTMLHint();
    void hoverTimeout();
    void scrollHintMoved(int value);

    TAdvListModel* m_model;
    TAdvHeaderView* m_header;
    TAdvListDelegate* m_delegate;

    bool m_gridLines = false;
    bool m_rowSelect = false;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_hotTrack = false;
    int m_hoverTime = 400;
    bool m_checkboxes = false;
    QColor m_color;
    QColor m_fontColor;
    QPointer<QMenu> m_popupMenu;
    QList<QPixmap> m_stateImages;
    QList<QPixmap> m_smallImages;
    int m_itemHeight = 13;
    bool m_ownerDraw = false;
    bool m_subImages = false;
    TVAlignment m_vAlignment = TVAlignment::vtaCenter;
    bool m_wordWrap = false;
    QColor m_selectionColor;
    QColor m_selectionTextColor;
    QColor m_urlColor = QColor(0, 0, 255);
    bool m_urlShow = false;
    bool m_urlFull = false;
    QPixmap m_wallpaper;
    TDetails m_details;
    TProgressSettings m_progress;
    TPrintsettings m_printSettings;
    THTMLSettings m_htmlSettings;
    bool m_cellMarkup = true;
    TPictureContainer* m_pictures = nullptr;
    std::unique_ptr<THTMLPictureCache> m_pictureCache;
    QPointer<THTMLHintWindow> m_htmlHint;
    bool m_anchorActive = false;
    QString m_anchor;

    bool m_headerFlat = false;
    bool m_headerHotTrack = false;
    bool m_headerDragDrop = false;
    bool m_headerOwnerDraw = false;
    int m_headerHeight = 13;
    QColor m_headerColor;
    QFont m_headerFont;
    QList<QPixmap> m_headerImages;

    bool m_sortShow = false;
    TSortDirection m_sortDirection = TSortDirection::sdAscending;
    TSortIndicator m_sortIndicator = TSortIndicator::siLeft;
    int m_sortColumn = -2;
    int m_lastSortedColumn = -1;
    QPixmap m_sortUpGlyph;
    QPixmap m_sortDownGlyph;

    TColumnSize m_columnSize;
    bool m_filterBar = false;
    bool m_scrollHint = false;
    bool m_subItemSelect = false;
    bool m_subItemEdit = false;
    bool m_reArrange = false;

    int m_updateDepth = 0;
    bool m_updateHeldViewport = false;
    int m_curColumn = 0;
    int m_curItem = 0;
    int m_dragItem = -1;
    QBasicTimer m_dragScrollTimer;
    QTimer m_hoverTimer;
    int m_hoverRow = -1;
    bool m_editing = false;
    QString m_editCaption;
    int m_lastChangedItem = -1;
    QPoint m_hintCell = QPoint(-1, -1);
    mutable PaintStats m_paintStats;
    PaintStats m_lastPaint;
};
