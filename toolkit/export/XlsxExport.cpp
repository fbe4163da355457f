// The spreadsheet form of the list (.xlsx), written by libxlsxwriter in its constant-memory mode:
// each row goes to the sheet's XML as it is read. The library writes the workbook to a file of
// its own in a private temporary folder; that file is then copied into the target through
// SaveTarget, so the target changes only when the whole workbook was made.
#include "toolkit/export/ListExport.h"
#include "toolkit/export/SaveTarget.h"
#include "toolkit/export/Utf8Buffer.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace ListExport {

namespace {

    // The longest text a cell holds (Excel's limit, in UTF-16 units).
    constexpr qsizetype kMaxCellText = 32767;

    // The text of a string cell, NUL-terminated, into `out` (used again for every cell): what XML
    // cannot hold replaced, cut to the longest text a cell holds (not inside a surrogate pair).
    const char* cellUtf8(Utf8Buffer& out, const QString& text)
    {
        QString safe = XmlSafe(text); // the same string, not a copy, when nothing is replaced
        if (safe.size() > kMaxCellText) {
            safe.truncate(kMaxCellText);
            if (safe.back().isHighSurrogate())
                safe.chop(1);
        }
        out.clear();
        out.appendUtf8(safe);
        out.append('\0');
        return out.data();
    }

    // The value of a text CanonicalInteger accepts (at most 15 digits: exact as a double).
    double integerValue(const QString& text)
    {
        qint64 value = 0;
        const bool negative = text.front() == u'-';
        for (qsizetype i = negative ? 1 : 0; i < text.size(); ++i)
            value = value * 10 + (text.at(i).unicode() - u'0');
        return double(negative ? -value : value);
    }

    QString reason(lxw_error error)
    {
        return QString::fromUtf8(lxw_strerror(error));
    }

} // namespace

Result ExportToExcel(const RowSource& rows, const QString& fileName)
{
    const QList<Column> columns = rows.columns();
    const int count = rows.rowCount();
    if (count > LXW_ROW_MAX)
        return SaveTarget::failed(fileName, u"a worksheet holds at most 1,048,576 rows"_s);
    if (columns.size() > LXW_COL_MAX)
        return SaveTarget::failed(fileName, u"a worksheet holds at most 16,384 columns"_s);

    QTemporaryDir work;
    if (!work.isValid())
        return SaveTarget::failed(fileName, u"no temporary folder: "_s + work.errorString());
    QByteArray workPath = QFile::encodeName(work.path());
    const QString bookPath = work.filePath(u"book.xlsx"_s);
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = workPath.data();
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(bookPath).constData(), &options);
    if (!book)
        return SaveTarget::failed(fileName, u"the workbook could not be created"_s);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) {
        workbook_close(book);
        return SaveTarget::failed(fileName, u"the worksheet could not be created"_s);
    }

    lxw_error error = LXW_NO_ERROR;
    Utf8Buffer utf8(4096);
    TListItem item;
    const int columnCount = int(columns.size());
    for (int r = 0; r < count && error == LXW_NO_ERROR; ++r) {
        item = TListItem();
        item.Index = r;
        rows.fetchRow(r, item);
        for (int c = 0; c < columnCount && error == LXW_NO_ERROR; ++c) {
            const QString text = item.cellText(c);
            if (text.isEmpty())
                continue;
            const auto row = lxw_row_t(r);
            const auto col = lxw_col_t(c);
            if (CanonicalInteger(text))
                error = worksheet_write_number(sheet, row, col, integerValue(text), nullptr);
            else
                error = worksheet_write_string(sheet, row, col, cellUtf8(utf8, text), nullptr);
        }
    }
    const lxw_error closed = workbook_close(book); // also frees the workbook
    if (error != LXW_NO_ERROR)
        return SaveTarget::failed(fileName, reason(error));
    if (closed != LXW_NO_ERROR)
        return SaveTarget::failed(fileName, reason(closed));

    QFile made(bookPath);
    if (!made.open(QIODevice::ReadOnly))
        return SaveTarget::failed(fileName, made.errorString());
    SaveTarget out(fileName);
    if (!out.open())
        return out.failed(QString());
    while (!made.atEnd()) {
        const QByteArray chunk = made.read(1024 * 1024);
        if (chunk.isEmpty() && made.error() != QFileDevice::NoError)
            return out.failed(made.errorString());
        out.write(chunk);
    }
    return out.commit();
}

} // namespace ListExport
