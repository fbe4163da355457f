// The exact bytes of every export of one table of awkward cells (tests/toolkit/export/AwkwardRows.h),
// against the files kept in tests/fixtures/exports/: the fixed-width and the delimited text whole;
// of the document and the workbook each part of the archive, in order, with its compression method.
// Whatever the exports are made of inside, a saved file must not change.
#include <zip.h>

#include <functional>
#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "toolkit/export/ListExport.h"
#include "tests/toolkit/export/AwkwardRows.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TestPaths.h"

using namespace Qt::StringLiterals;
using ListExport::Result;

namespace {

QByteArray savedBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing: ") + path.toUtf8() + '>';
}

QByteArray kept(const QString& name)
{
    return savedBytes(TestFixturesDir() + u"/exports/"_s + name);
}

struct Part {
    QString name;
    int method = -1;
    QByteArray bytes;
};

// The parts of a zip archive in the order it holds them; empty when it cannot be read.
std::vector<Part> archiveParts(const QString& path)
{
    std::vector<Part> parts;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return parts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) < 0)
            break;
        Part part { QString::fromUtf8(st.name), int(st.comp_method), QByteArray(qsizetype(st.size), '\0') };
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            break;
        const zip_int64_t n = zip_fread(file, part.bytes.data(), st.size);
        zip_fclose(file);
        if (n != zip_int64_t(st.size))
            break;
        parts.push_back(std::move(part));
    }
    zip_discard(archive);
    return parts;
}

// What a part of an archive must be: its name, its compression method, and whether its bytes are
// kept under the case's folder (not those of a part the library writes the same whatever the rows).
struct ExpectedPart {
    QString name;
    int method = ZIP_CM_DEFLATE;
    bool kept = true;
};

// Each part of the archive against the kept file of its name under `folder`, in the order given.
void expectParts(const std::vector<Part>& parts, const QString& folder,
    const std::vector<ExpectedPart>& expected,
    const std::function<QByteArray(const QString&, QByteArray)>& normalise = {})
{
    ASSERT_EQ(parts.size(), expected.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].name.toStdString());
        EXPECT_EQ(parts[i].name, expected[i].name);
        EXPECT_EQ(parts[i].method, expected[i].method);
        EXPECT_FALSE(parts[i].bytes.isEmpty());
        if (!expected[i].kept)
            continue;
        const QByteArray bytes = normalise ? normalise(parts[i].name, parts[i].bytes) : parts[i].bytes;
        EXPECT_TRUE(SameBytes(bytes, kept(folder + u'/' + parts[i].name)));
    }
}

class ExportBytesTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ExportBytesTest, FixedWidthText)
{
    const ExportRows rows = AwkwardRows();
    const QString path = file(u"awkward.txt"_s);
    const Result result = ListExport::SaveToFixedWidthText(rows, path);
    ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();
    EXPECT_TRUE(SameBytes(savedBytes(path), kept(u"awkward.txt"_s)));
}

TEST_F(ExportBytesTest, DelimitedText)
{
    struct Case {
        const char* kept;
        QChar delimiter;
        bool header;
    };
    for (const Case& c :
        { Case { "awkward.csv", QChar(), true }, Case { "awkward-semicolon.csv", u';', false } }) {
        SCOPED_TRACE(c.kept);
        const ExportRows rows = AwkwardRows();
        const QString path = file(QString::fromLatin1(c.kept));
        const Result result = ListExport::SaveToDelimitedText(rows, path, c.delimiter, c.header);
        ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();
        EXPECT_TRUE(SameBytes(savedBytes(path), kept(QString::fromLatin1(c.kept))));
    }
}

TEST_F(ExportBytesTest, DocumentParts)
{
    struct Case {
        const char* folder;
        int rows;
    };
    // All rows, and none: the document is then one empty paragraph.
    for (const Case& c : { Case { "docx", -1 }, Case { "docx-no-rows", 0 } }) {
        SCOPED_TRACE(c.folder);
        ExportRows rows = AwkwardRows();
        if (c.rows >= 0)
            rows.items.resize(size_t(c.rows));
        const QString path = file(u"awkward.docx"_s);
        const Result result = ListExport::ExportToWord(rows, path);
        ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();
        expectParts(archiveParts(path), QString::fromLatin1(c.folder),
            { { u"[Content_Types].xml"_s }, { u"_rels/.rels"_s }, { u"word/document.xml"_s } });
    }
}

TEST_F(ExportBytesTest, WorkbookParts)
{
    ExportRows rows = AwkwardRows();
    // A cell beyond the 32,767 characters a cell holds, cut before the pair that straddles the end.
    const QString longCell = QString(32766, u'a') + QString::fromUcs4(U"\U0001F600") + u"tail"_s;
    rows.addRow(u"long"_s, { longCell });
    const QString path = file(u"awkward.xlsx"_s);
    const Result result = ListExport::ExportToExcel(rows, path);
    ASSERT_EQ(result.status, Result::Written) << result.error.toStdString();
    // The kept sheet stands for the long cell's text by a mark; the creation time changes.
    const auto normalise = [](const QString& name, QByteArray bytes) {
        if (name == u"xl/worksheets/sheet1.xml"_s)
            return bytes.replace(QByteArray(32766, 'a'), "@LONG@");
        if (name == u"docProps/core.xml"_s) {
            static const QRegularExpression time(u"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"_s);
            return QString::fromUtf8(bytes).replace(time, u"@TIME@"_s).toUtf8();
        }
        return bytes;
    };
    expectParts(archiveParts(path), u"xlsx"_s,
        { { u"[Content_Types].xml"_s }, { u"_rels/.rels"_s }, { u"xl/_rels/workbook.xml.rels"_s },
            { u"xl/worksheets/sheet1.xml"_s }, { u"xl/workbook.xml"_s },
            { u"xl/theme/theme1.xml"_s, ZIP_CM_DEFLATE, false }, { u"xl/styles.xml"_s },
            { u"docProps/core.xml"_s }, { u"docProps/app.xml"_s } },
        normalise);
}

} // namespace
