// The main window's connection list pane: the list view over the connection list, its columns,
// sort, selection and filter row. The filter row hides rows from the list (and so from what the
// list exports); the connection list keeps every entry, so the refresh finds hidden connections
// again instead of seeing them as new, and the rules still meet them.
#include "ui/ConnectionListPane.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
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
#include "core/ShownRows.h"
#include "core/SortConnections.h"
#include "core/fontSaver1.h"
#include "framework/Clock.h"
#include "framework/widgets/DesignScale.h"
#include "framework/widgets/FontQt.h"
#include "ui/MainImages.h"
#include "ui/unDontShowAgain.h"

using namespace Qt::StringLiterals;

namespace {

// The column number (0 .. kColumnCount - 1) of the list view's column at index, found by its
// caption; -1 when no column has that caption.
int ColumnNumberOf(const TAdvListView& lv, int index)
{
    const QString caption = lv.ColumnCaption(index);
    for (int n = 0; n < kColumnCount; ++n) {
        if (caption == QString::fromUtf16(ColumnInfoOf(n).caption))
            return n;
    }
    return -1;
}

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
    int numberOf(int index) const { return ColumnNumberOf(*m_lv, index); }

    QPointer<TAdvListView> m_lv;
    double m_scale = 1.0;
};

const QString kFirstUseHeader = u"How to use FilterBar"_s;
const QString kFirstUseText
    = u"The FilterBar will filter the Connection Table based on certain criteria.Type what you want to look "
      u"for "
      u"into the field for any column. These results will be shown.\r\n\r\nTo do a reverse filter and HIDE "
      u"connections that match a certain criteria, prefix it with a percent sign: %\r\n\r\nLastly, to "
      u"specify a "
      u"range of ports just type the range: e.g  1000-2000"_s;

// Whether the user has asked not to be told about the filter row again.
bool firstUseExplained(const SettingsStore& store)
{
    return store.flag(QString::fromUtf16(TfrmDontShowAgain::kSection),
        QString::fromUtf16(TfrmDontShowAgain::kFilterBar), false);
}

} // namespace

TConnectionListPane::TConnectionListPane(
    ConnectionTable& table, SettingsStore& store, const RunState& run, NameSource& names, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
    , m_store(store)
    , m_settings(store.values())
    , m_run(run)
    , m_names(names)
{
    setObjectName(u"listPane"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_lv = new TAdvListView(this);
    TAdvListView* lv = m_lv;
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
    connect(lv, &TAdvListView::OnColumnClick, this, &TConnectionListPane::lvColumnClick);
    connect(lv, &TAdvListView::OnFilterChange, this, &TConnectionListPane::lvFilterChange);
    connect(lv, &TAdvListView::OnFilterBtnClick, this, &TConnectionListPane::lvFilterBtnClick);
    connect(lv, &TAdvListView::OnChange, this, [this] { emit selectionChanged(); });
    connect(lv, &TAdvListView::OnDblClick, this, [this] { emit rowDoubleClicked(); });
    layout->addWidget(lv, 1);
    // Focus given to the pane goes to the list.
    setFocusProxy(lv);
    // A column dragged to another place: the column settings follow at once (what reads the list
    // from its models, as the status server's page does, sees the order the user sees).
    connect(lv->advHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (m_applyingColumns)
            return; // the settings' own order being put in place
        takeColumnPlaces();
        emit rowsShown();
    });
}

TConnectionListPane::~TConnectionListPane() = default;

void TConnectionListPane::applyColumns()
{
    ListColumnSink sink(m_lv);
    m_applyingColumns = true;
    ApplyColumns(m_store.columns(), sink);
    m_applyingColumns = false;
    syncSortGlyph();
    emit rowsShown();
}

void TConnectionListPane::takeColumnPlaces()
{
    m_store.setColumnPlaces(ListColumnSink(m_lv));
}

bool TConnectionListPane::saveColumns()
{
    takeColumnPlaces();
    return m_store.writeColumns();
}

void TConnectionListPane::applySettings(const SettingSet& changed)
{
    static const SettingSet kLook { Setting::gridlines, Setting::hotTracking, Setting::lvFontStr,
        Setting::flatHead };
    if (changed.containsAny(kLook))
        applyListSettings();
    if (changed.contains(Setting::showFilterBar))
        applyFilterBarSetting();
}

void TConnectionListPane::applyListSettings()
{
    m_lv->SetGridLines(m_settings.gridlines);
    m_lv->SetHotTrack(m_settings.hotTracking);
    TFontDesc desc;
    if (FontFromText(desc, m_settings.lvFontStr)) {
        m_lv->SetListFont(FontQt::toQFont(desc, m_lv->font()));
        m_lv->SetFontColor(FontQt::colorOf(desc));
    }
    m_lv->SetHeaderFlatStyle(m_settings.flatHead);
}

void TConnectionListPane::lvData(TListItem& item)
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

void TConnectionListPane::lvColumnClick(int column)
{
    // Sorting moves the rows the rule check walks: never in the middle of a refresh.
    if (m_run.Refreshing) {
        syncSortGlyph();
        return;
    }
    const int number = ColumnNumberOf(*m_lv, column);
    if (number <= 0) {
        syncSortGlyph(); // "#" never sorts; the glyph stays where the order is
        return;
    }
    // The selection stays with its connection (by key), as it does across a refresh.
    TConnKey selected = TConnKey::none();
    const bool hadSelection = selectedKey(selected);
    m_store.setLastCol(SortColumnAfterClick(m_settings.lastCol, number));
    SortConnectionList(m_table.list(), m_settings);
    showConnectionRows(); // the rows shown follow the new order
    syncSortGlyph();
    if (hadSelection)
        selectKey(selected);
    m_lv->Repaint();
}

void TConnectionListPane::syncSortGlyph()
{
    // The glyph shows the order the list really has: the column and direction of lastCol.
    const int number = std::abs(m_settings.lastCol);
    int index = -1;
    if (number > 0 && number < kColumnCount)
        index = m_lv->ColumnIndexOfCaption(QString::fromUtf16(ColumnInfoOf(number).caption));
    m_lv->SetSortIndicator(
        index, m_settings.lastCol < 0 ? TSortDirection::sdDescending : TSortDirection::sdAscending);
}

void TConnectionListPane::Repaint()
{
    m_lv->Repaint();
}

void TConnectionListPane::setContextMenu(QMenu* menu)
{
    m_lv->SetPopupMenu(menu);
}

void TConnectionListPane::showConnectionRows()
{
    m_filter.apply(m_table.list(), m_names, m_settings);
    m_lv->SetItemCount(m_filter.rowCount());
    emit rowsShown();
}

void TConnectionListPane::showRefreshedRows(const std::vector<TConnKey>& shownBefore)
{
    m_filter.apply(m_table.list(), m_names, m_settings);
    const ShownRowChanges rows
        = ShownRowChangesOf(shownBefore, m_table.LastChanges(), m_table.list(), m_filter);
    m_lv->ChangeRows(rows.removed, rows.inserted, rows.changed, m_filter.rowCount(), rows.reordered);
    emit rowsShown();
}

std::vector<TConnKey> TConnectionListPane::shownKeys() const
{
    return ShownKeys(m_table.list(), m_filter);
}

int TConnectionListPane::entryOfRow(int row) const
{
    const int index = m_filter.entryOfRow(row);
    return index < m_table.list().Count() ? index : -1;
}

int TConnectionListPane::rowOfEntry(int index) const
{
    return m_filter.rowOfEntry(index);
}

int TConnectionListPane::rowCount() const
{
    return m_lv->ItemCount();
}

TListItem TConnectionListPane::item(int row) const
{
    return m_lv->Item(row);
}

TAdvListRows TConnectionListPane::shownRows() const
{
    return TAdvListRows(*m_lv);
}

ListExport::Result TConnectionListPane::exportRows(ExportFormat format, const QString& fileName) const
{
    switch (format) {
    case ExportFormat::FixedWidthText:
        return m_lv->SaveToFixedWidthText(fileName);
    case ExportFormat::Document:
        return m_lv->ExportToWord(fileName);
    case ExportFormat::Spreadsheet:
        return m_lv->ExportToExcel(fileName);
    case ExportFormat::Delimited:
        return m_lv->SaveToDelimitedText(fileName);
    }
    return {};
}

std::vector<int> TConnectionListPane::shownRuleIcons() const
{
    // The rule icon of each row on screen, from the top row down.
    std::vector<int> icons;
    const int top = std::max(m_lv->TopItem(), 0);
    for (int row = top; row <= m_lv->BottomItem(); ++row) {
        const int index = entryOfRow(row);
        icons.push_back(index >= 0 ? m_table.list()[index]->RuleIcon : -1);
    }
    return icons;
}

void TConnectionListPane::repaintAfterRules(const std::vector<int>& iconsBefore)
{
    // The rules set their icons on rows the poll did not change (a rule on the age, on the number
    // of connections to a host): those rows repaint. The ages change as the clock moves.
    const std::vector<int> icons = shownRuleIcons();
    const int top = std::max(m_lv->TopItem(), 0);
    std::vector<int> changed;
    for (size_t i = 0; i < icons.size(); ++i) {
        if (i >= iconsBefore.size() || icons[i] != iconsBefore[i])
            changed.push_back(top + static_cast<int>(i));
    }
    if (!changed.empty())
        m_lv->ChangeRows({}, {}, changed, m_lv->ItemCount(), false);
    const QDateTime now = Clock::now();
    const int age = m_lv->ColumnIndexOfCaption(u"Age"_s);
    if (age >= 0 && now != std::exchange(m_agesShownAt, now))
        m_lv->RefreshColumn(age);
}

void TConnectionListPane::selectFirstRow()
{
    if (m_lv->ItemCount() > 0)
        m_lv->SelectItem(0);
}

void TConnectionListPane::selectRow(int row)
{
    m_lv->SelectItem(row);
}

TConnection* TConnectionListPane::selectedConnection() const
{
    const int index = selectedEntry();
    return index >= 0 ? m_table.list().Items(index) : nullptr;
}

int TConnectionListPane::selectedEntry() const
{
    return entryOfRow(m_lv->ItemIndex());
}

bool TConnectionListPane::selectedKey(TConnKey& key) const
{
    const int index = selectedEntry();
    if (index < 0)
        return false;
    key = m_table.list()[index]->Key;
    return true;
}

void TConnectionListPane::selectKey(const TConnKey& key)
{
    m_lv->SetItemIndex(rowOfEntry(m_table.list().FindConnectionByKey(key)));
}

int TConnectionListPane::scrollPosition() const
{
    return std::max(m_lv->TopItem(), 0);
}

void TConnectionListPane::restoreScroll(int position)
{
    // Making row (rows per page + top - 1) visible brings the old top row back to the top.
    m_lv->MakeVisible(m_lv->GetCountPerPage() + position - 1);
}

bool TConnectionListPane::filterBarShown() const
{
    return m_lv->FilterBar();
}

void TConnectionListPane::ShowFilterBar(bool show)
{
    // Saved by the store, which the program follows; the row follows here too (also when unchanged).
    m_store.setShowFilterBar(show);
    applyFilterBarSetting();
    if (show && !firstUseExplained(m_store))
        ShowDontShowAgain(kFirstUseHeader, kFirstUseText, m_store, window());
}

void TConnectionListPane::applyFilterBarSetting()
{
    const bool show = m_settings.showFilterBar;
    if (m_lv->FilterBar() == show)
        return;
    m_lv->SetFilterBar(show);
    if (!show) {
        // Hidden filters filter nothing: every text goes, and every row comes back at once.
        for (int column = 0; column < m_lv->ColumnCount(); ++column)
            m_lv->SetColumnFilter(column, 0, QString(), 0);
        TConnKey selected = TConnKey::none();
        const bool hadSelection = selectedKey(selected);
        m_filter.clear();
        showConnectionRows();
        if (hadSelection)
            selectKey(selected);
        m_lv->Repaint();
    }
    emit filterBarToggled(show);
}

void TConnectionListPane::lvFilterChange(int column)
{
    QString text;
    m_lv->GetColumnFilter(column, false, text);
    // The status text shows before the filter runs.
    emit statusText(u"Filtering "_s + m_lv->ColumnCaption(column) + u" column for: "_s + text);
    if (m_lv->FilterBar())
        applyColumnFilter(column);
}

void TConnectionListPane::lvFilterBtnClick(int column)
{
    applyColumnFilter(column);
}

void TConnectionListPane::applyColumnFilter(int column)
{
    const int number = ColumnNumberOf(*m_lv, column);
    if (number < 0)
        return;
    QString text;
    m_lv->GetColumnFilter(column, false, text);
    m_filter.setText(number, text);

    // The selection stays with its connection when it is still shown.
    TConnKey selected = TConnKey::none();
    const bool hadSelection = selectedKey(selected);
    showConnectionRows();
    if (hadSelection)
        selectKey(selected);
    m_lv->Repaint();

    // An emptied text shows fresh tables, as a refresh after clearing a filter always did.
    if (text.isEmpty())
        emit refreshWanted();
}
