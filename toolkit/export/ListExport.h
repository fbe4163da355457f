#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "toolkit/export/ListItem.h"

// The rows of a report list written out without widgets: fixed-width text, delimited text (CSV),
// a word-processor document (.docx), a spreadsheet (.xlsx), and the tab-separated text of the
// clipboard. Rows are asked one at a time from a RowSource, so an owner-data list of 100,000 rows
// is streamed from the program's data, never copied into a second table.
//
// Every file is written atomically (QSaveFile): a failure leaves an existing file as it was, and
// the result names the file and the reason.
namespace ListExport {

enum class Align { Left, Right, Center };

struct Column {
    QString caption;
    Align alignment = Align::Left;
};

// A column as the list shows it: its caption and its index (the cells it shows).
struct ShownColumn {
    QString caption;
    int index = 0;
};

// The list as the exports read it.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The columns in index order: column 0 shows the caption, column n the sub-item n - 1.
    virtual QList<Column> columns() const = 0;
    virtual int rowCount() const = 0;
    // Fills `item` (empty, its Index set to row) with row `row`, 0 <= row < rowCount().
    virtual void fetchRow(int row, TListItem& item) const = 0;
};

// What an export did.
struct Result {
    enum Status { Written, NothingToWrite, Failed };
    Status status = Written;
    QString error; // Failed: names the file and the reason
    bool ok() const { return status != Failed; }
};

// Fixed-width text, UTF-8, lines ended by LF, no caption line. Each column is as wide as its
// longest cell (in code points, line breaks included) and aligned as the column is; a cell's
// further lines (after CR LF, LF or CR) go to continuation lines, set under their column. A row
// with fewer cells than columns gives empty cells. Two passes over the rows.
Result SaveToFixedWidthText(const RowSource& rows, const QString& fileName);

// Delimited text, UTF-8, lines ended by CR LF: with saveHeader a line of captions first, then per
// row its caption and each sub-item it has (up to the column count). A cell holding the
// delimiter, a double quote, CR or LF is quoted as RFC 4180 says; every other cell stands as it is.
// No columns or no rows: nothing is written and no file is made (NothingToWrite).
// A null delimiter means ",".
Result SaveToDelimitedText(const RowSource& rows, const QString& fileName, QChar delimiter, bool saveHeader);

// A spreadsheet workbook (.xlsx) of one sheet, rows by columns from A1, written in the library's
// constant-memory mode. A cell that is a plain decimal integer (CanonicalInteger) is a number,
// every other cell a string; no cell is ever a formula. Missing cells stay empty; no rows give a
// valid empty sheet.
Result ExportToExcel(const RowSource& rows, const QString& fileName);

// A word-processor document (.docx): one table of rows by columns with single borders, equal
// columns across the page, each column's cells aligned as the column is. No rows (or no columns)
// give a document with one empty paragraph. The document's XML is streamed into the archive.
Result ExportToWord(const RowSource& rows, const QString& fileName);

// True for a text the spreadsheet keeps as a number: an optional "-" and a decimal integer of at
// most 15 digits without leading zeros ("0" itself, not "-0").
bool CanonicalInteger(const QString& text);

// One row as clipboard text: the caption, then a tab and each sub-item, then CR LF.
void AppendClipboardRow(QString& out, const TListItem& item);

// Pasted text as rows of cells: lines end at CR LF, LF or a lone CR (a last line without one
// counts too), cells are split at tabs. An empty text gives no rows.
QList<QStringList> ParsePastedText(const QString& text);

// The text with every character XML 1.0 cannot hold (control characters other than tab, LF and
// CR, U+FFFE, U+FFFF, unpaired surrogates) replaced by U+FFFD.
QString XmlSafe(const QString& text);

} // namespace ListExport
