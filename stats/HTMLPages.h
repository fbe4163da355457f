#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "toolkit/export/ListExport.h"
#include "stats/StatsPages.h"

// The HTML pages of the connection table and the network statistics, as lists of lines that the
// save and print commands and the status server put together (PageText). Logic only: the builders
// read what they are given (the rows through a row source, the statistics from a snapshot), never a
// window. Every text that comes from outside (host, process, recognized and adapter names, the
// column captions and the cells) is escaped, and the page is pure ASCII: characters beyond it are
// written as numeric character references.

// What the page header shows besides its title.
struct PageFacts {
    QString hostName; // LocalHostName
    QString address; // LocalAddress
    QDateTime now;
    qint64 programUptimeSeconds = 0;
    qint64 systemUptimeSeconds = 0;
    int refreshSeconds = 10; // wsMetaTime, for a page with the refresh
};

// The text for HTML: & < > " escaped, characters beyond ASCII as &#N;.
QString HTMLText(const QString& text);

// "<HTML>", the refresh block (withRefresh), "<BODY>", the title, the host line and the local
// time, the program's and the system's uptimes.
QStringList HTMLPageHeader(const QString& title, bool withRefresh, const PageFacts& facts);

// The table as the list shows it: one header row of the shown columns, in display order, then one
// row per row of `rows`, each cell taken from its own column, so headers and cells always agree.
// O(rows x columns).
QStringList TableToHTML(const QList<ListExport::ShownColumn>& shown, const ListExport::RowSource& rows);

// The five statistics grids (interface, IP, ICMP, TCP, UDP) from one reading, as the statistics
// window shows them for `adapter`. A part that was not read gives empty values.
QStringList NetworkStatsToHTML(const StatsPages::Snapshot& snapshot, const QString& adapter);

// "<br><br>", "<hr>", the product note, "</h6>" and an empty line.
QStringList HTMLPageFooter();

// The page: every line of every part ended by CR LF, as bytes.
QByteArray PageText(const QList<QStringList>& parts);
// The page of a table, PageText({ header, TableToHTML(shown, rows), footer }) byte for byte, with
// the table's bytes written straight into it: no list of lines or text per cell is kept (the
// status server at 20,000 rows).
QByteArray TablePageText(const QStringList& header, const QList<ListExport::ShownColumn>& shown,
    const ListExport::RowSource& rows, const QStringList& footer);
// The same page saved to a file (atomically, as the list's exports are), a few hundred kilobytes
// at a time as the rows are read: the save and print commands at 100,000 rows.
ListExport::Result SaveTablePage(const QString& fileName, const QStringList& header,
    const QList<ListExport::ShownColumn>& shown, const ListExport::RowSource& rows,
    const QStringList& footer);
