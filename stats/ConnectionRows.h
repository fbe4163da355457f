#pragma once

#include <unordered_map>
#include <vector>

#include <QDateTime>
#include <QList>

#include "toolkit/export/ListExport.h"

class ConnectionFilter;
class NameSource;
class TConnectionList;
struct ColumnValues;
struct SettingsValues;
struct TConnection;

// The connection table as the main window's list shows it, read from the models, never from the
// list view: the connection list, the rows the filter row lets through (ConnectionFilter) and the
// column settings. Row N is the Nth shown entry, its "#" cell N + 1, its other cells the row texts
// (core/RowTexts.h), as the list's own rows are filled; every age is taken at one moment, `now`.
// Lives here because the row source interface belongs to the list's exports, which the monitor
// core does not know. GUI thread only: it reads the connection list as it stands.
class ConnectionRows final : public ListExport::RowSource {
public:
    // settings: how the port cells read (not owned; must outlive the rows).
    ConnectionRows(const TConnectionList& list, const ConnectionFilter& filter, NameSource& names,
        const SettingsValues& settings, const QDateTime& now);

    // Only these columns' cells are made, the others stay empty (a page shows only some).
    void onlyColumns(const QList<ListExport::ShownColumn>& shown);

    // The eleven columns, "#" first, in column-number order.
    QList<ListExport::Column> columns() const override;
    // The rows the filter let through at its last apply.
    int rowCount() const override;
    // A row whose entry is gone since that apply stays empty.
    void fetchRow(int row, TListItem& item) const override;

private:
    QString ageText(const TConnection& entry) const;

    const TConnectionList& m_list;
    const ConnectionFilter& m_filter;
    NameSource& m_names;
    const SettingsValues& m_settings;
    qint64 m_nowMs = 0;
    std::vector<int> m_numbers; // the columns (1..10) whose cells are made
    // FirstSeen's UTC time by its local date and time: the entries of one refresh share one
    // FirstSeen, and turning local time to UTC costs more than the rest of a row.
    mutable std::unordered_map<qint64, qint64> m_firstSeenMs;
};

// The columns the list shows, in the order it shows them: those marked visible with a width other
// than 0, placed by their stored positions as the list view places them (ApplyColumns).
QList<ListExport::ShownColumn> ShownConnectionColumns(const ColumnValues& columns);
