// The main window's filter bar: the list view's filter row over the connection list. A filter
// hides rows from the list (and so from what the list exports); the connection list keeps every
// entry, so the refresh finds hidden connections again instead of seeing them as new, and the
// rules still meet them. The rows shown are an index rebuilt after each refresh, sort and filter
// change (core/ConnectionFilter).
#include "ui/main.h"
#include "ui/mainHelpers.h"

#include <QLabel>

#include "controls/listview/AdvListV.h"
#include "core/Columns.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Settings.h"
#include "ui/unDontShowAgain.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;

namespace {

const QString kFirstUseHeader = u"How to use FilterBar"_s;
const QString kFirstUseText
    = u"The FilterBar will filter the Connection Table based on certain criteria.Type what you want to look "
      u"for "
      u"into the field for any column. These results will be shown.\r\n\r\nTo do a reverse filter and HIDE "
      u"connections that match a certain criteria, prefix it with a percent sign: %\r\n\r\nLastly, to "
      u"specify a "
      u"range of ports just type the range: e.g  1000-2000"_s;

// The column number (its place in the column table) of a list column, by its caption.
bool firstUseExplained()
{
    return SettingsReg().readBool(QString::fromUtf16(TfrmDontShowAgain::kSection),
        QString::fromUtf16(TfrmDontShowAgain::kFilterBar), false);
}

} // namespace

bool TfrmMain::filterBarShown() const
{
    return lv->FilterBar();
}

void TfrmMain::ShowFilterBar(bool show)
{
    // Saved by the store, which the program follows; the row follows here too (also when unchanged).
    settingsStore().setShowFilterBar(show);
    applyFilterBarSetting();
    if (show && !firstUseExplained()) {
        ShowDontShowAgain(kFirstUseHeader, kFirstUseText, this, [this] { return m_store.save(); });
    }
}

void TfrmMain::applyFilterBarSetting()
{
    const bool show = m_settings.showFilterBar;
    if (lv->FilterBar() == show)
        return;
    lv->SetFilterBar(show);
    if (!show) {
        // Hidden filters filter nothing: every text goes, and every row comes back at once.
        for (int column = 0; column < lv->ColumnCount(); ++column)
            lv->SetColumnFilter(column, 0, QString(), 0);
        TConnKey selected = TConnKey::none();
        const bool hadSelection = selectedKey(selected);
        m_filter.clear();
        showConnectionRows();
        if (hadSelection)
            selectKey(selected);
        lv->Repaint();
    }
    emit filterBarToggled(show);
}

void TfrmMain::lvFilterChange(int column)
{
    QString text;
    lv->GetColumnFilter(column, false, text);
    SetStatusText(u"Filtering "_s + lv->ColumnCaption(column) + u" column for: "_s + text);
    // The status text shows before the filter runs; a repaint of the panel, not a round of the
    // event loop, which could start a refresh in the middle of this one.
    m_statusArea->repaintNow();
    if (lv->FilterBar())
        applyColumnFilter(column);
}

void TfrmMain::lvFilterBtnClick(int column)
{
    applyColumnFilter(column);
}

void TfrmMain::applyColumnFilter(int column)
{
    const int number = ColumnNumberOf(*lv, column);
    if (number < 0)
        return;
    QString text;
    lv->GetColumnFilter(column, false, text);
    m_filter.setText(number, text);

    // The selection stays with its connection when it is still shown.
    TConnKey selected = TConnKey::none();
    const bool hadSelection = selectedKey(selected);
    showConnectionRows();
    if (hadSelection)
        selectKey(selected);
    lv->Repaint();

    // An emptied text shows fresh tables, as a refresh after clearing a filter always did.
    if (text.isEmpty())
        tb1Click();
}

void TfrmMain::showConnectionRows()
{
    m_filter.apply(m_table.list(), m_names, m_settings);
    lv->SetItemCount(m_filter.rowCount());
    emit rowsShown();
}

int TfrmMain::entryOfRow(int row) const
{
    const int index = m_filter.entryOfRow(row);
    return index < m_table.list().Count() ? index : -1;
}

int TfrmMain::rowOfEntry(int index) const
{
    return m_filter.rowOfEntry(index);
}
