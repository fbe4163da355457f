// The list's exports without widgets: fixed-width and delimited text byte for byte, the workbook
// and the document read back by the real readers, the failure on a folder that cannot be written,
// the clipboard text and the parsing of pasted text.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "toolkit/export/ListExport.h"
#include "tests/toolkit/export/ExportRows.h"
#include "tests/support/OfficeReader.h"
#include "tests/support/ReadOnlyFolder.h"

using namespace Qt::StringLiterals;
using ListExport::Align;
using ListExport::Result;

namespace {

// Gives the marker "<missing>" when the file cannot be opened, so a file that was never written
// fails the comparison instead of matching an expected empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// True only when the file opens and every byte is written; used to plant old contents that a
// refused or failed export must leave alone.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Each test gets its own temporary folder, and file() resolves names inside it; the loops reuse
// one name, so each case overwrites the previous case's file.
class ListExportTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// ---- Fixed-width text ----

struct FixedCase {
    const char* name;
    std::function<void(ExportRows&)> fill;
    QByteArray expected;
};

// Each column is as wide as its longest cell, each cell is followed by one blank, and each line
// ends in a bare LF; the widest cell here is "ab", so "c" becomes "c" and two blanks.
TEST_F(ListExportTest, FixedWidthTextByteForByte)
{
    const std::vector<FixedCase> cases {
        { "left column of width 2",
            [](ExportRows& r) {
                r.addColumn(u"A"_s);
                r.addRow(u"ab"_s);
                r.addRow(u"c"_s);
            },
            "ab \nc  \n" },
        { "right column of width 3",
            [](ExportRows& r) {
                r.addColumn(u"N"_s, Align::Right);
                r.addRow(u"7"_s);
                r.addRow(u"123"_s);
            },
            "  7 \n123 \n" },
        { "centred column: a blank each side until at least the width",
            [](ExportRows& r) {
                // With width 4, "a" gains a blank on each side twice and reaches five characters,
                // which already fills the column and its separator; "ab" gains one on each side
                // and then the separator, and "abcd" only the separator.
                r.addColumn(u"C"_s, Align::Center);
                r.addRow(u"a"_s);
                r.addRow(u"ab"_s);
                r.addRow(u"abcd"_s);
            },
            "  a  \n ab  \nabcd \n" },
        { "continuation lines under their column (CR LF)",
            [](ExportRows& r) {
                r.addColumn(u"A"_s);
                r.addColumn(u"B"_s, Align::Right);
                // A cell's width counts its whole text, line-break characters included, so column
                // B is 8 wide for "one\r\ntwo"; "one" gets five blanks before it, and "two" goes
                // on its own line under it with column A left blank.
                r.addRow(u"x"_s, { u"one\r\ntwo"_s });
                r.addRow(u"yy"_s, { u"3"_s });
            },
            "x       one \n        two\nyy        3 \n" },
        { "continuation lines at LF and lone CR, two columns deep",
            [](ExportRows& r) {
                r.addColumn(u"A"_s);
                r.addColumn(u"B"_s);
                // Widths are 3 and 5; a continuation line stops after its last piece with no
                // padding, while the first line keeps it, and a column that has run out of lines
                // is filled with blanks, as before "t".
                r.addRow(u"p\nq"_s, { u"r\rs\nt"_s });
            },
            "p   r     \nq   s\n    t\n" },
        { "a row with fewer cells than columns gives empty cells",
            [](ExportRows& r) {
                r.addColumn(u"A"_s);
                r.addColumn(u"B"_s);
                r.addColumn(u"C"_s);
                // Row 1 has no sub-items, so B and C are written as empty fields of full width:
                // two blanks after "1", then two for B and four for C.
                r.addRow(u"1"_s);
                r.addRow(u"22"_s, { u"x"_s, u"yyy"_s });
            },
            "1        \n22 x yyy \n" },
        { "a wide character counts once",
            [](ExportRows& r) {
                r.addColumn(u"A"_s);
                r.addColumn(u"B"_s);
                // The emoji is one code point but two UTF-16 units; counted once, the first cell
                // measures 2 in a field of 4 and gets two blanks, where a count of units would
                // leave one.
                r.addRow(QString::fromUcs4(U"\U0001F600x"), { u"z"_s });
                r.addRow(u"abc"_s, { u"z"_s });
            },
            QString::fromUcs4(U"\U0001F600x  z \nabc z \n").toUtf8() },
        { "no rows: an empty file", [](ExportRows& r) { r.addColumn(u"A"_s); }, "" },
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRows rows;
        c.fill(rows);
        const QString path = file(u"fixed.txt"_s);
        // Fixed-width text reports Written even with no rows and leaves an empty file, unlike
        // delimited text, which refuses with NothingToWrite.
        const Result result = ListExport::SaveToFixedWidthText(rows, path);
        // ASSERT ends the loop at the first case that cannot be written and prints the export's
        // own error.
        ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();
        EXPECT_EQ(readAll(path), c.expected);
    }
}

TEST_F(ListExportTest, FixedWidthColumnsWiderThan255Characters)
{
    // Widths held in one byte would wrap to 44 and run the columns together.
    ExportRows rows;
    rows.addColumn(u"A"_s);
    rows.addColumn(u"B"_s);
    rows.addRow(QString(300, u'a'), { u"z"_s });
    rows.addRow(u"b"_s, { u"y"_s });
    const QString path = file(u"wide.txt"_s);
    ASSERT_TRUE(ListExport::SaveToFixedWidthText(rows, path).ok());
    // The first column takes a 301-character field, so the short second row gets "b" and 300
    // blanks before its "y".
    const QByteArray expected = QByteArray(300, 'a') + " z \nb" + QByteArray(300, ' ') + "y \n";
    EXPECT_EQ(readAll(path), expected);
}

// ---- Delimited text ----

struct DelimitedCase {
    const char* name;
    std::function<void(ExportRows&)> fill;
    // A null QChar leaves the delimiter to the exporter, which writes a comma in every case that
    // passes one; header asks for a caption line of the column names.
    QChar delimiter;
    bool header;
    QByteArray expected;
};

TEST_F(ListExportTest, DelimitedTextByteForByte)
{
    const auto twoColumns = [](ExportRows& r) {
        r.addColumn(u"Host"_s);
        r.addColumn(u"Port"_s);
    };
    const std::vector<DelimitedCase> cases {
        { "rows with CR LF, no caption line",
            [&](ExportRows& r) {
                twoColumns(r);
                r.addRow(u"a"_s, { u"1"_s });
                r.addRow(u"b"_s, { u"2"_s });
            },
            QChar(), false, "a,1\r\nb,2\r\n" },
        { "caption line with SaveHeader",
            [&](ExportRows& r) {
                twoColumns(r);
                r.addRow(u"a"_s, { u"1"_s });
            },
            QChar(), true, "Host,Port\r\na,1\r\n" },
        { "cells with the delimiter, a quote or a line break are quoted; others stand",
            [&](ExportRows& r) {
                r.addColumn(u"A"_s);
                r.addColumn(u"B"_s);
                r.addColumn(u"C"_s);
                r.addColumn(u"D"_s);
                // Only cells holding the delimiter, a quote, CR or LF are quoted, with inner
                // quotes doubled; a leading "=", blanks, a semicolon or an apostrophe stand as
                // they are, and line breaks inside quotes stay raw.
                r.addRow(u"x,y"_s, { u"say \"hi\""_s, u"two\nlines"_s, u"cr\rhere"_s });
                r.addRow(u"=1+2"_s, { u" spaced "_s, u"semi;colon"_s, u"'quote"_s });
            },
            QChar(), false,
            "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\rhere\"\r\n=1+2, spaced ,semi;colon,'quote\r\n" },
        { "another delimiter quotes on it instead",
            [&](ExportRows& r) {
                twoColumns(r);
                // With ';' as the delimiter, "a;b" is quoted and "c,d" stands; the caption line
                // uses the same delimiter.
                r.addRow(u"a;b"_s, { u"c,d"_s });
            },
            u';', true, "Host;Port\r\n\"a;b\";c,d\r\n" },
        { "each sub-item the row has, up to the column count",
            [&](ExportRows& r) {
                twoColumns(r);
                // Unlike fixed-width text, no empty fields are added for missing sub-items, and
                // the sub-item beyond the two columns is dropped.
                r.addRow(u"short"_s);
                r.addRow(u"long"_s, { u"1"_s, u"beyond"_s });
            },
            QChar(), false, "short\r\nlong,1\r\n" },
    };
    for (const DelimitedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRows rows;
        c.fill(rows);
        const QString path = file(u"rows.csv"_s);
        const Result result = ListExport::SaveToDelimitedText(rows, path, c.delimiter, c.header);
        ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();
        EXPECT_EQ(readAll(path), c.expected);
    }
}

// Both refusals happen before the path is touched: no file appears for no rows even with a caption
// line asked for, and a file written beforehand keeps its "old" bytes when there are no columns.
TEST_F(ListExportTest, DelimitedTextOfNoRowsOrNoColumnsMakesNoFile)
{
    ExportRows noRows;
    noRows.addColumn(u"A"_s);
    const QString path = file(u"none.csv"_s);
    EXPECT_EQ(ListExport::SaveToDelimitedText(noRows, path, QChar(), true).status, Result::NothingToWrite);
    EXPECT_FALSE(QFile::exists(path));

    ExportRows noColumns;
    noColumns.addRow(u"a"_s);
    ASSERT_TRUE(writeFile(path, "old"));
    EXPECT_EQ(
        ListExport::SaveToDelimitedText(noColumns, path, QChar(), false).status, Result::NothingToWrite);
    EXPECT_EQ(readAll(path), "old");
}

// ---- Failure ----

TEST_F(ListExportTest, AFolderThatCannotBeWrittenGivesTheErrorAndKeepsTheOldFile)
{
    ExportRows rows;
    rows.addColumn(u"A"_s);
    rows.addRow(u"new"_s);
    const QString folder = file(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    using Export = std::function<Result(const QString&)>;
    // The four exports run against one locked folder, each after a file of its own extension has
    // been planted there.
    const std::vector<std::pair<const char*, Export>> exports {
        { "old.txt", [&](const QString& p) { return ListExport::SaveToFixedWidthText(rows, p); } },
        { "old.csv",
            [&](const QString& p) { return ListExport::SaveToDelimitedText(rows, p, QChar(), false); } },
        { "old.xlsx", [&](const QString& p) { return ListExport::ExportToExcel(rows, p); } },
        { "old.docx", [&](const QString& p) { return ListExport::ExportToWord(rows, p); } },
    };
    for (const auto& [name, run] : exports) {
        SCOPED_TRACE(name);
        const QString path = folder + u'/' + QString::fromLatin1(name);
        ASSERT_TRUE(writeFile(path, "old contents"));
        Result result;
        {
            // The block limits the ReadOnlyFolder's lifetime to the export call itself.
            ReadOnlyFolder locked(folder);
            result = run(path);
        }
        EXPECT_EQ(result.status, Result::Failed);
        EXPECT_TRUE(result.error.startsWith(u"Cannot save \""_s + path + u"\": "_s))
            << result.error.toStdString();
        // The prefix is the path plus 16 characters (13 for the opening text and quote, 3 for the
        // closing quote, colon and blank), so a longer message must carry a reason.
        EXPECT_GT(result.error.size(), path.size() + 16) << "a reason follows the name";
        EXPECT_EQ(readAll(path), "old contents");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QString::fromLatin1(name) })
            << "no temporary file is left behind";
        // Removed so the next export's folder listing sees only its own planted file.
        QFile::remove(path);
    }
}

// ---- Spreadsheet ----

QJsonObject cellAt(const QJsonObject& book, int row, int column)
{
    return book[u"cells"_s].toArray().at(row).toArray().at(column).toObject();
}

TEST_F(ListExportTest, WorkbookReadBackHasNumbersStringsAndNoFormula)
{
    ExportRows rows;
    rows.addColumn(u"Text"_s);
    rows.addColumn(u"Number"_s, Align::Right);
    rows.addColumn(u"Other"_s);
    // Markup characters come back as the same text, and the formula is stored as a string, so the
    // reader sees no formula.
    rows.addRow(u"<b>&\"x\"</b>"_s, { u"443"_s, u"=SUM(A1:A2)"_s });
    // The cell type follows the text, not the column: "-12" in a text column becomes a number,
    // while "007" in the right-aligned column stays a string.
    rows.addRow(u"-12"_s, { u"007"_s, u"1.5"_s });
    // The 16-digit value is one digit past the 15 that CanonicalInteger accepts, so it stays a
    // string.
    rows.addRow(u"0"_s, { u"-0"_s, u"1234567890123456"_s });
    // XML cannot hold U+0001, so it reads back as U+FFFD.
    rows.addRow(u"ctl\u0001char"_s); // missing cells stay empty
    const QString path = file(u"book.xlsx"_s);
    const Result result = ListExport::ExportToExcel(rows, path);
    ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();

    const OfficeReader::Answer book = OfficeReader::read(u"xlsx"_s, path);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.data[u"sheets"_s].toInt(), 1);
    EXPECT_EQ(book.data[u"dimension"_s].toString(), u"A1:C4"_s);
    struct Expect {
        int row, column;
        QJsonValue value;
        const char* type;
    };
    const std::vector<Expect> expected {
        { 0, 0, u"<b>&\"x\"</b>"_s, "s" },
        { 0, 1, 443, "n" },
        { 0, 2, u"=SUM(A1:A2)"_s, "s" },
        { 1, 0, -12, "n" },
        { 1, 1, u"007"_s, "s" },
        { 1, 2, u"1.5"_s, "s" },
        { 2, 0, 0, "n" },
        { 2, 1, u"-0"_s, "s" },
        { 2, 2, u"1234567890123456"_s, "s" },
        { 3, 0, u"ctl\uFFFDchar"_s, "s" },
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
        const QJsonObject cell = cellAt(book.data, e.row, e.column);
        EXPECT_EQ(cell[u"v"_s], e.value);
        EXPECT_EQ(cell[u"t"_s].toString(), QString::fromLatin1(e.type));
    }
    // The absent cell is null in the reader's grid, not an empty string.
    EXPECT_TRUE(book.data[u"cells"_s].toArray().at(3).toArray().at(1).isNull());
}

TEST_F(ListExportTest, WorkbookRangesFollowColumnsAndRows)
{
    struct Case {
        int columns, rows;
        const char* dimension;
    };
    // 27 columns run past Z and end at AA, and a sheet with no rows still reports A1:A1.
    for (const Case& c : { Case { 27, 5, "A1:AA5" }, Case { 3, 10, "A1:C10" }, Case { 3, 0, "A1:A1" } }) {
        SCOPED_TRACE(c.dimension);
        ExportRows rows;
        for (int i = 0; i < c.columns; ++i)
            rows.addColumn(QString::number(i));
        // Rows are built on demand from item.Index; fetches must equal the row count, so the
        // workbook reads each row once.
        rows.make = [&](TListItem& item) {
            item.Caption = u"r"_s + QString::number(item.Index);
            // Sub-item k holds the number k, so the last column of row 0 reads back as the integer
            // columns - 1.
            for (int k = 1; k < c.columns; ++k)
                item.SubItems << QString::number(k);
        };
        rows.count = c.rows;
        const QString path = file(u"range.xlsx"_s);
        ASSERT_TRUE(ListExport::ExportToExcel(rows, path).ok());
        EXPECT_EQ(rows.fetches, c.rows) << "one pass";
        const OfficeReader::Answer book = OfficeReader::read(u"xlsx"_s, path);
        ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
        EXPECT_EQ(book.data[u"dimension"_s].toString(), QString::fromLatin1(c.dimension));
        if (c.rows > 0) {
            EXPECT_EQ(
                cellAt(book.data, c.rows - 1, 0)[u"v"_s].toString(), u"r"_s + QString::number(c.rows - 1));
            EXPECT_EQ(cellAt(book.data, 0, c.columns - 1)[u"v"_s].toInt(), c.columns - 1);
        }
    }
}

// ---- Document ----

TEST_F(ListExportTest, DocumentReadBackHasTheTableWithAlignmentAndEscapedText)
{
    ExportRows rows;
    rows.addColumn(u"Host"_s);
    rows.addColumn(u"Port"_s, Align::Right);
    rows.addColumn(u"State"_s, Align::Center);
    // CR LF inside a cell reads back as one line break, and alignment follows the column: left,
    // right or centred.
    rows.addRow(u"a<b>&\"c\""_s, { u"443"_s, u"ESTABLISHED"_s });
    rows.addRow(u"two\r\nlines"_s, { u"80"_s }); // the missing cell is empty
    // U+0007 cannot be held by XML and comes back as U+FFFD.
    rows.addRow(u"ctl\u0007"_s, { u""_s, u" x "_s });
    const QString path = file(u"table.docx"_s);
    const Result result = ListExport::ExportToWord(rows, path);
    ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();

    const OfficeReader::Answer doc = OfficeReader::read(u"docx"_s, path);
    ASSERT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
    const QJsonArray tables = doc.data[u"tables"_s].toArray();
    ASSERT_EQ(tables.size(), 1);
    const QJsonArray table = tables.at(0).toArray();
    // Three list rows give three table rows, so the column captions are not written as a row.
    ASSERT_EQ(table.size(), 3);
    const auto cell = [&](int r, int c) { return table.at(r).toArray().at(c).toObject(); };
    EXPECT_EQ(table.at(0).toArray().size(), 3);
    EXPECT_EQ(cell(0, 0)[u"text"_s].toString(), u"a<b>&\"c\""_s);
    EXPECT_EQ(cell(0, 1)[u"text"_s].toString(), u"443"_s);
    EXPECT_EQ(cell(1, 0)[u"text"_s].toString(), u"two\nlines"_s);
    EXPECT_EQ(cell(1, 2)[u"text"_s].toString(), QString());
    EXPECT_EQ(cell(2, 0)[u"text"_s].toString(), u"ctl\uFFFD"_s);
    EXPECT_EQ(cell(2, 2)[u"text"_s].toString(), u" x "_s) << "blanks at the ends are kept";
    EXPECT_TRUE(cell(0, 0)[u"align"_s].toArray().at(0).toString().startsWith(u"LEFT"_s));
    EXPECT_TRUE(cell(0, 1)[u"align"_s].toArray().at(0).toString().startsWith(u"RIGHT"_s))
        << cell(0, 1)[u"align"_s].toArray().at(0).toString().toStdString();
    EXPECT_TRUE(cell(2, 2)[u"align"_s].toArray().at(0).toString().startsWith(u"CENTER"_s));
}

TEST_F(ListExportTest, DocumentOfNoRowsIsOneEmptyParagraph)
{
    ExportRows rows;
    rows.addColumn(u"A"_s);
    const QString path = file(u"empty.docx"_s);
    ASSERT_TRUE(ListExport::ExportToWord(rows, path).ok());
    const OfficeReader::Answer doc = OfficeReader::read(u"docx"_s, path);
    ASSERT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
    EXPECT_TRUE(doc.data[u"tables"_s].toArray().isEmpty());
    EXPECT_EQ(doc.data[u"paragraphs"_s].toArray(), QJsonArray { QString() });
}

TEST_F(ListExportTest, OwnerDataRowsAreFetchedOncePerPassAndNeverKept)
{
    ExportRows rows;
    rows.addColumn(u"#"_s, Align::Right);
    rows.addColumn(u"Host"_s);
    // Row i is built as caption i + 1 and one host name, so row 0 is "1,host0".
    rows.make = [](TListItem& item) {
        item.Caption = QString::number(item.Index + 1);
        item.SubItems = { u"host"_s + QString::number(item.Index) };
    };
    rows.count = 120; // python-docx reads a table in quadratic time
    struct Pass {
        const char* name;
        std::function<Result(const QString&)> run;
        int passes;
    };
    // Fixed-width text fetches every row twice, as its widths depend on all rows before the first
    // line is written; delimited text and the document fetch each row once.
    const std::vector<Pass> passes {
        { "txt", [&](const QString& p) { return ListExport::SaveToFixedWidthText(rows, p); }, 2 },
        { "csv", [&](const QString& p) { return ListExport::SaveToDelimitedText(rows, p, QChar(), false); },
            1 },
        { "docx", [&](const QString& p) { return ListExport::ExportToWord(rows, p); }, 1 },
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        rows.fetches = 0;
        ASSERT_TRUE(pass.run(file(u"owner."_s + QString::fromLatin1(pass.name))).ok());
        EXPECT_EQ(rows.fetches, pass.passes * rows.count);
    }
    const QByteArray csv = readAll(file(u"owner.csv"_s));
    EXPECT_TRUE(csv.startsWith("1,host0\r\n2,host1\r\n"));
    EXPECT_TRUE(csv.endsWith("120,host119\r\n"));
    const QByteArray txt = readAll(file(u"owner.txt"_s));
    // Widths are 3 for "#" (from "120") and 7 for Host (from "host119"), so "1" gets two leading
    // blanks and "host0" three trailing ones.
    EXPECT_TRUE(txt.startsWith("  1 host0   \n"));
    const OfficeReader::Answer doc = OfficeReader::read(u"docx"_s, file(u"owner.docx"_s));
    ASSERT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
    const QJsonArray table = doc.data[u"tables"_s].toArray().at(0).toArray();
    ASSERT_EQ(table.size(), 120);
    EXPECT_EQ(table.at(119).toArray().at(1).toObject()[u"text"_s].toString(), u"host119"_s);
}

// ---- Text helpers ----

TEST(ListExportText, CanonicalIntegers)
{
    // Canonical means an optional minus, no leading zero, ASCII digits and at most 15 of them:
    // 999999999999999 passes, while the 16-digit 1000000000000000, "-0", a plus, blanks, a point,
    // an exponent and a hex prefix fail.
    const std::vector<std::pair<const char16_t*, bool>> cases {
        { u"0", true }, { u"7", true }, { u"443", true }, { u"-12", true }, { u"999999999999999", true },
        { u"-999999999999999", true }, { u"1000000000000000", false }, { u"", false }, { u"-", false },
        { u"-0", false }, { u"007", false }, { u"+5", false }, { u"1.5", false }, { u"1e3", false },
        { u" 1", false }, { u"1 ", false }, { u"0x10", false }, { u"\u0661", false }, // Arabic-Indic one
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ListExport::CanonicalInteger(QString::fromUtf16(text)), expected)
            << QString::fromUtf16(text).toStdString();
}

TEST(ListExportText, PastedTextSplitsAtEveryLineEndAndTab)
{
    using Rows = QList<QStringList>;
    // CR LF, a lone LF and a lone CR each end a row, a final line end adds no empty row, an empty
    // line in the middle gives one empty cell, and a tab splits cells, so "\t\n" is one row of two
    // empty cells.
    const std::vector<std::pair<QString, Rows>> cases {
        { u"a\tb\r\nc\td\r\ne\tf\r\n"_s, { { u"a"_s, u"b"_s }, { u"c"_s, u"d"_s }, { u"e"_s, u"f"_s } } },
        { u"a\tb\nc\n"_s, { { u"a"_s, u"b"_s }, { u"c"_s } } },
        { u"a\rb\r"_s, { { u"a"_s }, { u"b"_s } } },
        { u"a\r\nlast"_s, { { u"a"_s }, { u"last"_s } } },
        { u"only"_s, { { u"only"_s } } },
        { u"a\n\nb"_s, { { u"a"_s }, { QString() }, { u"b"_s } } },
        { u"\t\n"_s, { { QString(), QString() } } },
        { QString(), {} },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ListExport::ParsePastedText(text), expected) << text.toStdString();
}

TEST(ListExportText, ClipboardRowsAreTabSeparatedWithCrLf)
{
    TListItem item;
    item.Caption = u"1"_s;
    item.SubItems = { u"host"_s, QString(), u"80"_s };
    QString text;
    // Each call appends the caption and sub-items joined by tabs and ended by CR LF, so an empty
    // sub-item shows as two adjacent tabs.
    ListExport::AppendClipboardRow(text, item);
    item.SubItems.clear();
    ListExport::AppendClipboardRow(text, item);
    EXPECT_EQ(text, u"1\thost\t\t80\r\n1\r\n"_s);
}

TEST(ListExportText, XmlSafeReplacesWhatXmlCannotHold)
{
    // Tab, CR, LF and markup characters pass through, escaping being left to the writer; NUL,
    // other controls, U+FFFE and unpaired surrogates become U+FFFD, while a valid pair stays.
    EXPECT_EQ(ListExport::XmlSafe(u"plain <&> \t\r\n"_s), u"plain <&> \t\r\n"_s);
    EXPECT_EQ(ListExport::XmlSafe(u"a\u0000b\u001Fc\uFFFE"_s), u"a\uFFFDb\uFFFDc\uFFFD"_s);
    const QString pair = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(ListExport::XmlSafe(pair + QChar(0xD800) + u"x"_s), pair + QChar(0xFFFD) + u"x"_s);
    EXPECT_EQ(ListExport::XmlSafe(QString(QChar(0xDC00))), QString(QChar(0xFFFD)));
}

} // namespace
