// The word-processor form of the list (.docx): a zip archive (libzip) of three parts, the content
// types, the package relationships and word/document.xml, which is written as bytes a few rows at
// a time while libzip reads it (a source callback), so the document's XML is never held whole. The
// archive is built in memory (compressed, a few megabytes at 100,000 rows) and then written
// through SaveTarget.
#include "toolkit/export/ListExport.h"
#include "toolkit/export/SaveTarget.h"
#include "toolkit/export/Utf8Buffer.h"

#include <zip.h>

#include <cstring>
#include <ctime>

using namespace Qt::StringLiterals;

namespace ListExport {

namespace {

    const char kW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

    // A4 with one-inch margins, in twentieths of a point.
    constexpr int kPageWidth = 11906;
    constexpr int kPageHeight = 16838;
    constexpr int kMargin = 1440;
    constexpr int kTextWidth = kPageWidth - 2 * kMargin;
    // Rows written per step of the XML generator.
    constexpr int kRowsPerStep = 64;

    const char kContentTypes[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>";
    const char kRelationships[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/>"
          "</Relationships>";

    // word/document.xml, made a few rows at a time on request, straight into bytes: the document
    // QXmlStreamWriter made of these elements, byte for byte (its declaration without an
    // encoding, an element with no content closed as "<w:p/>", a line end after the last).
    class DocumentXml final {
    public:
        explicit DocumentXml(const RowSource& rows)
            : m_rows(rows)
        {
        }

        void restart()
        {
            m_columns = m_rows.columns();
            m_count = m_rows.rowCount();
            m_bytes.clear();
            m_offset = 0;
            m_next = -1;
            m_done = false;
        }

        // Copies up to size bytes of the document to data; 0 at the end.
        qint64 read(char* data, qint64 size)
        {
            while (m_bytes.size() - m_offset < size && !m_done) {
                if (m_offset > 0) {
                    m_bytes.removeFront(m_offset);
                    m_offset = 0;
                }
                step();
            }
            const qint64 n = std::min<qint64>(size, m_bytes.size() - m_offset);
            std::memcpy(data, m_bytes.data() + m_offset, size_t(n));
            m_offset += n;
            return n;
        }

    private:
        bool hasTable() const { return m_count > 0 && !m_columns.isEmpty(); }

        void step()
        {
            if (m_next < 0) {
                writeStart();
                m_next = 0;
                return;
            }
            if (hasTable() && m_next < m_count) {
                const int end = std::min(m_count, m_next + kRowsPerStep);
                for (; m_next < end; ++m_next)
                    writeRow(m_next);
                return;
            }
            writeEnd();
            m_done = true;
        }

        void writeStart()
        {
            Utf8Buffer& x = m_bytes;
            x.appendLiteral("<?xml version=\"1.0\" standalone=\"yes\"?><w:document xmlns:w=\"");
            x.appendLiteral(kW);
            x.appendLiteral("\"><w:body>");
            if (!hasTable())
                return;
            x.appendLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>");
            for (const char* side : { "top", "left", "bottom", "right", "insideH", "insideV" }) {
                x.appendLiteral("<w:");
                x.append(side, qsizetype(std::strlen(side)));
                x.appendLiteral(" w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>");
            }
            x.appendLiteral("</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>");
            const int cellWidth = std::max(1, kTextWidth / int(m_columns.size()));
            for (qsizetype c = 0; c < m_columns.size(); ++c) {
                x.appendLiteral("<w:gridCol w:w=\"");
                x.appendDecimal(quint64(cellWidth));
                x.appendLiteral("\"/>");
            }
            x.appendLiteral("</w:tblGrid>");
        }

        void writeParagraph(QStringView text, Align align)
        {
            Utf8Buffer& x = m_bytes;
            if (align == Align::Left && text.isEmpty()) {
                x.appendLiteral("<w:p/>");
                return;
            }
            x.appendLiteral("<w:p>");
            if (align == Align::Right)
                x.appendLiteral("<w:pPr><w:jc w:val=\"right\"/></w:pPr>");
            else if (align == Align::Center)
                x.appendLiteral("<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
            if (!text.isEmpty()) {
                if (text.front().isSpace() || text.back().isSpace())
                    x.appendLiteral("<w:r><w:t xml:space=\"preserve\">");
                else
                    x.appendLiteral("<w:r><w:t>");
                x.appendXmlText(text);
                x.appendLiteral("</w:t></w:r>");
            }
            x.appendLiteral("</w:p>");
        }

        void writeRow(int row)
        {
            m_item = TListItem();
            m_item.Index = row;
            m_rows.fetchRow(row, m_item);
            m_bytes.appendLiteral("<w:tr>");
            for (int c = 0; c < m_columns.size(); ++c) {
                // The cell's width comes from the table grid (fixed layout).
                m_bytes.appendLiteral("<w:tc>");
                const QString& text = m_item.cellRef(c);
                const Align align = m_columns.at(c).alignment;
                // A line break in a cell (CR LF, LF or a lone CR) starts a new paragraph, as text
                // inserted into a cell does.
                qsizetype start = 0;
                const qsizetype n = text.size();
                for (qsizetype i = 0; i < n; ++i) {
                    const QChar ch = text.at(i);
                    if (ch != u'\r' && ch != u'\n')
                        continue;
                    writeParagraph(QStringView(text).sliced(start, i - start), align);
                    if (ch == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                        ++i;
                    start = i + 1;
                }
                writeParagraph(QStringView(text).sliced(start), align);
                m_bytes.appendLiteral("</w:tc>");
            }
            m_bytes.appendLiteral("</w:tr>");
        }

        void writeEnd()
        {
            Utf8Buffer& x = m_bytes;
            if (hasTable())
                x.appendLiteral("</w:tbl>");
            // The body ends with a paragraph (after a table a word processor wants one).
            x.appendLiteral("<w:p/><w:sectPr><w:pgSz w:w=\"");
            x.appendDecimal(kPageWidth);
            x.appendLiteral("\" w:h=\"");
            x.appendDecimal(kPageHeight);
            x.appendLiteral("\"/><w:pgMar");
            for (const char* side : { " w:top=\"", " w:right=\"", " w:bottom=\"", " w:left=\"" }) {
                x.append(side, qsizetype(std::strlen(side)));
                x.appendDecimal(kMargin);
                x.append('"');
            }
            x.appendLiteral(
                " w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>\n");
        }

        const RowSource& m_rows;
        QList<Column> m_columns;
        int m_count = 0;
        TListItem m_item;
        Utf8Buffer m_bytes { 128 * 1024 };
        qint64 m_offset = 0;
        int m_next = -1;
        bool m_done = false;
    };

    zip_int64_t documentSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* document = static_cast<DocumentXml*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            document->restart();
            return 0;
        case ZIP_SOURCE_READ:
            return document->read(static_cast<char*>(data), qint64(std::min<zip_uint64_t>(length, 1u << 30)));
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->mtime = std::time(nullptr);
            st->valid |= ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: {
            zip_error_t none;
            zip_error_init(&none);
            const zip_int64_t n = zip_error_to_data(&none, data, length);
            zip_error_fini(&none);
            return n;
        }
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }

    QString zipReason(zip_error_t* error)
    {
        return QString::fromUtf8(zip_error_strerror(error));
    }

    // Adds a part from bytes that outlive the archive's close.
    bool addPart(zip_t* archive, const char* name, const char* bytes)
    {
        zip_source_t* source = zip_source_buffer(archive, bytes, std::strlen(bytes), 0);
        if (!source)
            return false;
        if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
        return true;
    }

} // namespace

Result ExportToWord(const RowSource& rows, const QString& fileName)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory) {
        const Result r = SaveTarget::failed(fileName, zipReason(&error));
        zip_error_fini(&error);
        return r;
    }
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!archive) {
        const Result r = SaveTarget::failed(fileName, zipReason(&error));
        zip_source_free(memory);
        zip_error_fini(&error);
        return r;
    }
    zip_error_fini(&error);
    zip_source_keep(memory); // the archive's bytes stay after zip_close

    DocumentXml document(rows);
    bool added = addPart(archive, "[Content_Types].xml", kContentTypes)
        && addPart(archive, "_rels/.rels", kRelationships);
    if (added) {
        zip_source_t* source = zip_source_function(archive, documentSource, &document);
        const zip_int64_t index
            = source ? zip_file_add(archive, "word/document.xml", source, ZIP_FL_ENC_UTF_8) : zip_int64_t(-1);
        added = index >= 0;
        if (source && !added)
            zip_source_free(source);
        // The fastest deflate level: a table's repetitive XML shrinks nearly as well, in far less time.
        if (added)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    if (!added || zip_close(archive) < 0) {
        const Result r = SaveTarget::failed(fileName, QString::fromUtf8(zip_strerror(archive)));
        zip_discard(archive);
        zip_source_free(memory);
        return r;
    }

    // Read the archive back out of the memory source.
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        bytes.reserve(qsizetype(st.size));
    if (zip_source_open(memory) < 0) {
        const Result r = SaveTarget::failed(fileName, zipReason(zip_source_error(memory)));
        zip_source_free(memory);
        return r;
    }
    char buffer[64 * 1024];
    zip_int64_t n = 0;
    while ((n = zip_source_read(memory, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
    const bool readFailed = n < 0;
    const QString readError = readFailed ? zipReason(zip_source_error(memory)) : QString();
    zip_source_close(memory);
    zip_source_free(memory);
    if (readFailed)
        return SaveTarget::failed(fileName, readError);

    SaveTarget out(fileName);
    if (!out.open())
        return out.failed(QString());
    out.write(bytes);
    return out.commit();
}

} // namespace ListExport
