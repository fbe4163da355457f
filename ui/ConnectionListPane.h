#pragma once

#include <vector>

#include <QDateTime>
#include <QWidget>

#include "controls/listview/AdvListRows.h"
#include "toolkit/export/ListExport.h"
#include "core/Connection.h"
#include "core/ConnectionFilter.h"

class ConnectionTable;
class NameSource;
class QMenu;
class SettingSet;
class SettingsStore;
struct RunState;
struct SettingsValues;
class TAdvListView;
struct TListItem;

// The main window's connection list: an owner-data TAdvListView over the table's connection list,
// with its filter row. Rows are filled on request by lvData; a header click sorts the connection
// list; the filters hide rows without removing entries (the rows shown are an index rebuilt after
// each refresh, sort and filter change). A refresh keeps the selection (by key) and the scroll
// position (by row) through the methods below. Everything here runs on the GUI thread.
class TConnectionListPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TConnectionListPane)

public:
    // table: the connection list the rows show; store: the column settings and the settings the
    // list sets (sort column, filter bar); run: a sort waits while a refresh runs; names: port
    // names for the cells. None is owned.
    TConnectionListPane(ConnectionTable& table, SettingsStore& store, const RunState& run, NameSource& names,
        QWidget* parent = nullptr);
    ~TConnectionListPane() override;

    // ----- Columns and look -----
    // The list view follows the column settings (start-up, a column shown or hidden); gives its
    // widths and positions to the store (takeColumnPlaces), and writes them with the other column
    // settings (shut-down; false when the store could not be written).
    void applyColumns();
    void takeColumnPlaces();
    bool saveColumns();
    // The list follows the settings it uses among those that changed: its look (grid lines, hot
    // tracking, font, flat headers) and its filter row.
    void applySettings(const SettingSet& changed);
    void applyListSettings();
    // Fills one row of the list from the connection list (rows beyond the list stay empty).
    void lvData(TListItem& item);
    // Header click: sorts the connection list by the clicked column's own field ("#" never sorts).
    void lvColumnClick(int column);
    // Puts the sort glyph on the column and direction of lastCol (none for 0).
    void syncSortGlyph();
    // Repaints every shown row (a setting or a recognised name changed what the cells show).
    void Repaint();
    // The menu the list shows on a right click (not owned).
    void setContextMenu(QMenu* menu);

    // ----- Rows shown -----
    // Rebuilds the rows the list shows from the filters (entries stay in the connection list) and
    // gives the list view the count. After each sort and filter change.
    void showConnectionRows();
    // After a refresh's poll and sort: the rows shown, with the list view told which rows went,
    // came and changed since shownBefore (the keys of the rows shown before the poll).
    void showRefreshedRows(const std::vector<TConnKey>& shownBefore);
    // The keys of the rows shown now, top down (what a refresh gives showRefreshedRows).
    std::vector<TConnKey> shownKeys() const;
    const ConnectionFilter& connectionFilter() const { return m_filter; }
    // List view row <-> connection list index (-1: outside, or hidden by a filter).
    int entryOfRow(int row) const;
    int rowOfEntry(int index) const;
    // The number of rows shown, and one row as the list shows it.
    int rowCount() const;
    TListItem item(int row) const;
    // The rows shown, as the list shows them, for a page or an export.
    TAdvListRows shownRows() const;
    // The list's own exports of the rows shown.
    enum class ExportFormat { FixedWidthText, Document, Spreadsheet, Delimited };
    ListExport::Result exportRows(ExportFormat format, const QString& fileName) const;
    // The rule icons of the rows on screen, top down; after the rules, the rows whose icon
    // changed and the ages repaint.
    std::vector<int> shownRuleIcons() const;
    void repaintAfterRules(const std::vector<int>& iconsBefore);

    // ----- Selection and scrolling -----
    // Selects the first row, when there is one (after the first refresh).
    void selectFirstRow();
    // Selects a row (scrolled into view).
    void selectRow(int row);
    // The entry of the selected row, or nullptr without a selection; its connection list index,
    // -1 without one.
    TConnection* selectedConnection() const;
    int selectedEntry() const;
    // The selected row's key (false without a selection); selects the row of a key (none when it
    // is not shown).
    bool selectedKey(TConnKey& key) const;
    void selectKey(const TConnKey& key);
    // The top row of the list, and bringing a former top row back to the top.
    int scrollPosition() const;
    void restoreScroll(int position);

    // ----- Filter bar -----
    // Shows or hides the list's filter row; stores showFilterBar and saves the settings at once.
    // Hiding clears every column's filter text and shows every row again. Showing it while
    // DontShowAgain\filterbar is 0 first explains the filter row in the information box.
    void ShowFilterBar(bool show);
    bool filterBarShown() const;
    // The filter row follows showFilterBar (start-up, settings changed), without saving or the box.
    void applyFilterBarSetting();
    // The list view's filter events, by list column: a text changed (status text, then the
    // column's filter), and a filter button pressed.
    void lvFilterChange(int column);
    void lvFilterBtnClick(int column);
    // Applies the filter text of list column `column`; an empty text also asks for a refresh.
    void applyColumnFilter(int column);

signals:
    // The filter row was shown or hidden (the menu item's check and tbFilter follow).
    void filterBarToggled(bool shown);
    // What the list shows changed: its rows (after a refresh, a sort, a filter) or its columns'
    // order (the status server's kept page is built again).
    void rowsShown();
    // The selected row changed (the row commands follow).
    void selectionChanged();
    // A row was double-clicked (the Info command).
    void rowDoubleClicked();
    // A text for the status bar, to be shown at once (a filter runs right after it).
    void statusText(const QString& text);
    // An emptied filter asks for fresh tables: a refresh.
    void refreshWanted();

private:
    ConnectionTable& m_table;
    SettingsStore& m_store;
    // The store's values, kept in place for its lifetime.
    const SettingsValues& m_settings;
    const RunState& m_run;
    NameSource& m_names;
    TAdvListView* m_lv = nullptr; // owner-data list over the table's connection list
    ConnectionFilter m_filter;
    bool m_applyingColumns = false; // the settings' own column order being put in place
    QDateTime m_agesShownAt; // the clock when the refresh last repainted the ages
};
