// The connection list of the main window: an owner-data TAdvListView over ConnectionList.
// Rows are filled on request by lvData; a header click sorts the connection list through
// lvColumnClick; the refresh keeps the selection (by key) and the scroll position (by row).
#include "ui/main.h"
#include "ui/mainHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QVBoxLayout>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListV.h"
#include "core/Columns.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "core/SortConnections.h"
#include "core/fontSaver1.h"
#include "framework/widgets/DesignScale.h"
#include "framework/widgets/FontQt.h"
#include "ui/mainImages.h"

using namespace Qt::StringLiterals;

namespace {

// The width a column gets by default: its design width (made for an 8-point font at 96 dpi)
// grown with the program's font, and at least what the usual texts of the column need: every
// state text, a first-seen time with a two-digit hour, an age just under an hour, a four-digit
// row number beside its rule icon. Special widths (autosize) stay as they are.
int defaultColumnWidth(int number)
{
    const ColumnInfo& info = ColumnInfoOf(number);
    if (info.defaultWidth <= 0)
        return info.defaultWidth;
    QStringList texts;
    int extra = 8; // the cell's margins on both sides of the text
    switch (number) {
    case 0:
        texts << u"9999"_s;
        extra += 16; // the rule icon
        break;
    case 4:
        for (int code = 1; code <= 12; ++code) {
            QString text;
            GetStateText(code, text);
            texts << text;
        }
        break;
    case 5: {
        TConnection sample;
        sample.FirstSeen = QDateTime(QDate(2026, 12, 12), QTime(12, 58, 58));
        texts << FirstSeenText(sample);
        break;
    }
    case 9:
        texts << AgeText(59 * 60 + 58);
        break;
    default:
        break;
    }
    const QFontMetrics metrics(QApplication::font());
    int need = 0;
    for (const QString& text : std::as_const(texts))
        need = std::max(need, metrics.horizontalAdvance(text) + extra);
    return std::max(DesignScale::scaled(info.defaultWidth), need);
}

// The list view as the column settings see it. The settings hold widths in design pixels; the
// list's are grown with the program's font (always the same factor, so a width saved and read
// again stays the same), and a column at its default width gets the width its texts need.
class ListColumnSink final : public ColumnSink {
public:
    explicit ListColumnSink(TAdvListView* lv)
        : m_lv(lv)
        , m_scale(DesignScale::factor())
    {
    }
    int findColumn(const QString& caption) const override
    {
        return m_lv ? m_lv->ColumnIndexOfCaption(caption) : -1;
    }
    int columnWidth(int index) const override
    {
        if (!m_lv)
            return 0;
        const int pixels = m_lv->ColumnWidth(index);
        const int number = numberOf(index);
        if (number >= 0 && pixels == defaultColumnWidth(number))
            return ColumnInfoOf(number).defaultWidth;
        return DesignScale::unscaled(pixels, m_scale);
    }
    void setColumnWidth(int index, int width) override
    {
        if (!m_lv)
            return;
        const int number = numberOf(index);
        if (number >= 0 && width == ColumnInfoOf(number).defaultWidth)
            m_lv->SetColumnWidth(index, defaultColumnWidth(number));
        else
            m_lv->SetColumnWidth(index, DesignScale::scaled(width, m_scale));
    }
    int columnPosition(int index) const override { return m_lv ? m_lv->ColumnPosition(index) : index; }
    void setColumnPosition(int index, int position) override
    {
        if (m_lv)
            m_lv->SetColumnPosition(index, position);
    }

private:
    int numberOf(int index) const
    {
        const QString caption = m_lv->ColumnCaption(index);
        for (int n = 0; n < kColumnCount; ++n) {
            if (caption == QString::fromUtf16(ColumnInfoOf(n).caption))
                return n;
        }
        return -1;
    }

    QPointer<TAdvListView> m_lv;
    double m_scale = 1.0;
};

// The column number (its place in the column table) of a list column, by its caption.
} // namespace

int ColumnNumberOf(const TAdvListView& lv, int index)
{
    const QString caption = lv.ColumnCaption(index);
    for (int n = 0; n < kColumnCount; ++n) {
        if (caption == QString::fromUtf16(ColumnInfoOf(n).caption))
            return n;
    }
    return -1;
}

void TfrmMain::setupListView()
{
    lv = new TAdvListView(this);
    lv->setObjectName(u"lv"_s);
    lv->SetOwnerData(true);
    // Host and process names come from outside: never markup, anchors or links.
    lv->SetCellMarkup(false);
    lv->SetReadOnly(true);
    lv->SetRowSelect(true);
    lv->SetGridLines(true);
    lv->SetHideSelection(false);
    lv->SetItemHeight(16);
    // The rule icons: a rule met, a connection a rule closed, one it failed to close.
    lv->SetStateImages(MainImages::StateImages());
    lv->SetHeaderHeight(14);
    lv->SetHeaderDragDrop(true);
    lv->SetFilterTimeOut(500);
    lv->SetSortShow(true);
    lv->SetSortDirection(TSortDirection::sdDescending);
    lv->SetSortIndicator(TSortIndicator::siRight);
    const QColor glyphColor = lv->palette().color(QPalette::ButtonText);
    lv->SetSortUpGlyph(TAdvListView::MakeSortGlyph(true, glyphColor));
    lv->SetSortDownGlyph(TAdvListView::MakeSortGlyph(false, glyphColor));
    for (int n = 0; n < kColumnCount; ++n) {
        const ColumnInfo& info = ColumnInfoOf(n);
        lv->AddColumn(QString::fromUtf16(info.caption), defaultColumnWidth(n));
    }
    // Start-up switches automatic hints on for the connection list.
    lv->AutoHint = true;
    lv->OnData = [this](TListItem& item) { lvData(item); };
    connect(lv, &TAdvListView::OnColumnClick, this, &TfrmMain::lvColumnClick);
    connect(lv, &TAdvListView::OnFilterChange, this, &TfrmMain::lvFilterChange);
    connect(lv, &TAdvListView::OnFilterBtnClick, this, &TfrmMain::lvFilterBtnClick);
    centralLayout->insertWidget(0, lv, 1);
    // A column dragged to another place: the column settings follow at once (what reads the list
    // from its models, as the status server's page does, sees the order the user sees).
    connect(lv->advHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (m_applyingColumns)
            return; // the settings' own order being put in place
        for (int n = 0; n < kColumnCount; ++n) {
            const int index = lv->ColumnIndexOfCaption(QString::fromUtf16(ColumnInfoOf(n).caption));
            if (index >= 0)
                m_store.columns().position[size_t(n)] = lv->ColumnPosition(index);
        }
        emit rowsShown();
    });
}

void TfrmMain::applyColumns()
{
    ListColumnSink sink(lv);
    m_applyingColumns = true;
    ApplyColumns(settingsStore().columns(), sink);
    m_applyingColumns = false;
    syncSortGlyph();
    emit rowsShown();
}

bool TfrmMain::saveColumns()
{
    const ListColumnSink sink(lv);
    return SaveColumns(settingsStore().columns(), &sink);
}

void TfrmMain::applyListSettings()
{
    lv->SetGridLines(m_settings.gridlines);
    lv->SetHotTrack(m_settings.hotTracking);
    TFontDesc desc;
    if (FontFromText(desc, m_settings.lvFontStr)) {
        lv->SetListFont(FontQt::toQFont(desc, lv->font()));
        lv->SetFontColor(FontQt::colorOf(desc));
    }
    lv->SetHeaderFlatStyle(m_settings.flatHead);
}

void TfrmMain::selectFirstRow()
{
    if (lv->ItemCount() > 0)
        lv->SelectItem(0);
}

bool TfrmMain::selectedKey(TConnKey& key) const
{
    const int index = entryOfRow(lv->ItemIndex());
    if (index < 0)
        return false;
    key = m_table.list()[index]->Key;
    return true;
}

int TfrmMain::scrollPosition() const
{
    return std::max(lv->TopItem(), 0);
}

void TfrmMain::restoreScroll(int position)
{
    // Making row (rows per page + top - 1) visible brings the old top row back to the top.
    lv->MakeVisible(lv->GetCountPerPage() + position - 1);
}

void TfrmMain::selectKey(const TConnKey& key)
{
    lv->SetItemIndex(rowOfEntry(m_table.list().FindConnectionByKey(key)));
}

void TfrmMain::lvData(TListItem& item)
{
    // Rows the connection list no longer has stay empty (a paint may come before the new count).
    // Row N of the list shows the Nth entry the filters let through; "#" counts the rows shown.
    ConnectionRowTexts texts;
    if (!GetConnectionRowTexts(m_table.list(), entryOfRow(item.Index), m_names, m_settings, texts))
        return;
    item.StateIndex = texts.image;
    item.Caption = QString::number(item.Index + 1);
    item.SubItems = texts.subItems;
}

void TfrmMain::lvColumnClick(int column)
{
    // Sorting moves the rows the rule check walks: never in the middle of a refresh.
    if (m_run.Refreshing) {
        syncSortGlyph();
        return;
    }
    const int number = ColumnNumberOf(*lv, column);
    if (number <= 0) {
        syncSortGlyph(); // "#" never sorts; the glyph stays where the order is
        return;
    }
    // The selection stays with its connection (by key), as it does across a refresh.
    TConnKey selected = TConnKey::none();
    const bool hadSelection = selectedKey(selected);
    settingsStore().setLastCol(SortColumnAfterClick(m_settings.lastCol, number));
    SortConnectionList(m_table.list(), m_settings);
    showConnectionRows(); // the rows shown follow the new order
    syncSortGlyph();
    if (hadSelection)
        selectKey(selected);
    lv->Repaint();
}

void TfrmMain::syncSortGlyph()
{
    // The glyph shows the order the list really has: the column and direction of lastCol.
    const int number = std::abs(m_settings.lastCol);
    int index = -1;
    if (number > 0 && number < kColumnCount)
        index = lv->ColumnIndexOfCaption(QString::fromUtf16(ColumnInfoOf(number).caption));
    lv->SetSortIndicator(
        index, m_settings.lastCol < 0 ? TSortDirection::sdDescending : TSortDirection::sdAscending);
}
