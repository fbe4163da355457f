// The word-processor form of the list (.docx): a zip archive (libzip) of three parts, the content
// types, the package relationships and word/document.xml, which QXmlStreamWriter writes a few rows
// at a time while libzip reads it (a source callback), so the document's XML is never held whole. The
// archive is built in memory (compressed, a few megabytes at 100,000 rows) and then written
// through SaveTarget.
#include "controls/listview/export/ListExport.h"
#include "controls/listview/export/SaveTarget.h"

#include <zip.h>

#include <cstring>
#include <ctime>

#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace ListExport {

namespace {

    // The namespace bound to the w: prefix of every element in word/document.xml.
    const QString kW = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"_s;

    // A4 with one-inch margins, in twentieths of a point.
    constexpr int kPageWidth = 11906;
    // kTextWidth is 11906 - 2 * 1440 = 9026 twentieths of a point, which the table's columns share
    // equally.
    constexpr int kPageHeight = 16838;
    constexpr int kMargin = 1440;
    constexpr int kTextWidth = kPageWidth - 2 * kMargin;
    // Rows written per step of the XML generator.
    constexpr int kRowsPerStep = 64;

    // Static bytes, so they outlive zip_close as addPart requires. They declare defaults for .rels
    // and .xml parts and mark word/document.xml as the main document.
    const char kContentTypes[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>";
    // Relationship rId1 names word/document.xml as the package's office document.
    const char kRelationships[]
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/>"
          "</Relationships>";

    // word/document.xml, made a few rows at a time on request.
    class DocumentXml final {
    public:
        // Keeps only a reference, so rows must stay alive until zip_close, which is when libzip
        // reads this document through documentSource.
        explicit DocumentXml(const RowSource& rows)
            : m_rows(rows)
        {
        }

        // Runs on every ZIP_SOURCE_OPEN, so a reopened source regenerates the document from the
        // start. Columns and the row count are captured here, and later row fetches are bounded by
        // that count.
        void restart()
        {
            m_columns = m_rows.columns();
            m_count = m_rows.rowCount();
            m_text.clear();
            m_bytes.clear();
            m_xml = std::make_unique<QXmlStreamWriter>(&m_text);
            m_next = -1;
            m_done = false;
            m_offset = 0;
        }

        // Copies up to size bytes of the document to data; 0 at the end.
        qint64 read(char* data, qint64 size)
        {
            // Steps until the buffer holds at least size unread bytes or the document is finished.
            // Bytes already handed out are dropped before each append, so m_bytes holds only the
            // unread tail plus one step's UTF-8 output, never the whole document.
            while (m_bytes.size() - m_offset < size && !m_done) {
                step();
                // The XML is written as text a few rows at a time and handed on as UTF-8.
                if (m_offset > 0) {
                    m_bytes.remove(0, m_offset);
                    m_offset = 0;
                }
                m_bytes += m_text.toUtf8();
                m_text.resize(0);
            }
            // Near the end n shrinks to what remains. Once everything is read it is 0, which
            // libzip takes as end of data.
            const qint64 n = std::min<qint64>(size, m_bytes.size() - m_offset);
            std::memcpy(data, m_bytes.constData() + m_offset, size_t(n));
            m_offset += n;
            return n;
        }

    private:
        // With no rows or no columns, no table is written. The body then holds only the closing
        // paragraph and the section properties.
        bool hasTable() const { return m_count > 0 && !m_columns.isEmpty(); }

        // Works as a state machine. While m_next is -1 it writes the document start. Each later
        // call writes up to kRowsPerStep rows; for example, 150 rows take steps of 64, 64 and 22.
        // The call after that writes the end and sets m_done.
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
            QXmlStreamWriter& x = *m_xml;
            x.writeStartDocument(u"1.0"_s, true);
            x.writeStartElement(u"w:document"_s);
            x.writeAttribute(u"xmlns:w"_s, kW);
            x.writeStartElement(u"w:body"_s);
            if (!hasTable())
                return;
            const int columnCount = int(m_columns.size());
            // An equal share of the text width per column, for example 9026 / 5 = 1805. The max
            // keeps each width at least 1 when there are more columns than twentieths of a point.
            m_cellWidth = QString::number(std::max(1, kTextWidth / columnCount));
            x.writeStartElement(u"w:tbl"_s);
            x.writeStartElement(u"w:tblPr"_s);
            x.writeEmptyElement(u"w:tblW"_s);
            // A type of pct measures in fiftieths of a percent, so 5000 is the full text width.
            x.writeAttribute(u"w:w"_s, u"5000"_s);
            x.writeAttribute(u"w:type"_s, u"pct"_s);
            x.writeStartElement(u"w:tblBorders"_s);
            for (const QString& side :
                { u"top"_s, u"left"_s, u"bottom"_s, u"right"_s, u"insideH"_s, u"insideV"_s }) {
                x.writeEmptyElement(u"w:"_s + side);
                x.writeAttribute(u"w:val"_s, u"single"_s);
                x.writeAttribute(u"w:sz"_s, u"4"_s);
                x.writeAttribute(u"w:space"_s, u"0"_s);
                x.writeAttribute(u"w:color"_s, u"auto"_s);
            }
            x.writeEndElement(); // tblBorders
            x.writeEmptyElement(u"w:tblLayout"_s);
            // Fixed layout makes the word processor take column widths from the grid rather than
            // from the cell contents.
            x.writeAttribute(u"w:type"_s, u"fixed"_s);
            x.writeEndElement(); // tblPr
            x.writeStartElement(u"w:tblGrid"_s);
            for (int c = 0; c < columnCount; ++c) {
                x.writeEmptyElement(u"w:gridCol"_s);
                x.writeAttribute(u"w:w"_s, m_cellWidth);
            }
            x.writeEndElement(); // tblGrid
        }

        // Writes one w:p. Alignment other than Left adds w:jc: right for Right, and center for any
        // other value. An empty text gives a paragraph with no run.
        void writeParagraph(const QString& text, Align align)
        {
            QXmlStreamWriter& x = *m_xml;
            x.writeStartElement(u"w:p"_s);
            if (align != Align::Left) {
                x.writeStartElement(u"w:pPr"_s);
                x.writeEmptyElement(u"w:jc"_s);
                x.writeAttribute(u"w:val"_s, align == Align::Right ? u"right"_s : u"center"_s);
                x.writeEndElement();
            }
            if (!text.isEmpty()) {
                x.writeStartElement(u"w:r"_s);
                x.writeStartElement(u"w:t"_s);
                // Without xml:space="preserve", readers drop leading and trailing blanks from the
                // run's text.
                if (text.front().isSpace() || text.back().isSpace())
                    x.writeAttribute(u"xml:space"_s, u"preserve"_s);
                x.writeCharacters(XmlSafe(text));
                x.writeEndElement();
                x.writeEndElement();
            }
            x.writeEndElement(); // p
        }

        void writeRow(int row)
        {
            QXmlStreamWriter& x = *m_xml;
            // Resets the reused item before each fetch, so fields that fetchRow does not set do
            // not carry over from the previous row. Index is set before fetchRow is called.
            m_item = TListItem();
            m_item.Index = row;
            m_rows.fetchRow(row, m_item);
            x.writeStartElement(u"w:tr"_s);
            for (int c = 0; c < m_columns.size(); ++c) {
                // The cell's width comes from the table grid (fixed layout).
                x.writeStartElement(u"w:tc"_s);
                // A line break in a cell starts a new paragraph, as text inserted into a cell does.
                const QString text = m_item.cellText(c);
                const Align align = m_columns.at(c).alignment;
                // CRLF is collapsed first so it counts as one break, then any lone CR becomes LF.
                // For example, "a\r\nb\rc" gives paragraphs a, b and c, and a trailing newline
                // gives an empty last paragraph.
                if (text.contains(u'\n') || text.contains(u'\r')) {
                    const QStringList lines
                        = QString(text).replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').split(u'\n');
                    for (const QString& line : lines)
                        writeParagraph(line, align);
                } else {
                    writeParagraph(text, align);
                }
                x.writeEndElement(); // tc
            }
            x.writeEndElement(); // tr
        }

        void writeEnd()
        {
            QXmlStreamWriter& x = *m_xml;
            // Closes the table only if writeStart opened one, because both use the same hasTable
            // test.
            if (hasTable())
                x.writeEndElement(); // tbl
            // The body ends with a paragraph (after a table a word processor wants one).
            x.writeEmptyElement(u"w:p"_s);
            // The section properties set the A4 page size and the one-inch margins from the
            // constants above.
            x.writeStartElement(u"w:sectPr"_s);
            x.writeEmptyElement(u"w:pgSz"_s);
            x.writeAttribute(u"w:w"_s, QString::number(kPageWidth));
            x.writeAttribute(u"w:h"_s, QString::number(kPageHeight));
            x.writeEmptyElement(u"w:pgMar"_s);
            for (const QString& side : { u"w:top"_s, u"w:right"_s, u"w:bottom"_s, u"w:left"_s })
                x.writeAttribute(side, QString::number(kMargin));
            x.writeAttribute(u"w:header"_s, u"708"_s);
            x.writeAttribute(u"w:footer"_s, u"708"_s);
            x.writeAttribute(u"w:gutter"_s, u"0"_s);
            x.writeEndElement(); // sectPr
            x.writeEndElement(); // body
            x.writeEndElement(); // document
            x.writeEndDocument();
        }

        const RowSource& m_rows;
        QList<Column> m_columns;
        int m_count = 0;
        QString m_cellWidth;
        TListItem m_item;
        QString m_text;
        QByteArray m_bytes;
        std::unique_ptr<QXmlStreamWriter> m_xml;
        int m_next = -1;
        bool m_done = false;
        qint64 m_offset = 0;
    };

    // The libzip source callback; state is the DocumentXml. OPEN restarts generation and READ
    // hands out bytes. STAT reports only a modification time, since the generated size is not
    // known in advance. CLOSE and FREE do nothing because ExportToWord owns the DocumentXml.
    zip_int64_t documentSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* document = static_cast<DocumentXml*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            document->restart();
            return 0;
        case ZIP_SOURCE_READ:
            // Caps each request at 1 GiB so that the length fits the qint64 size that read takes.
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
            // Reports an error with no error code set.
            const zip_int64_t n = zip_error_to_data(&none, data, length);
            zip_error_fini(&none);
            return n;
        }
        case ZIP_SOURCE_SUPPORTS:
            // The advertised commands must match the cases handled above. Any other command
            // returns -1.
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

// Builds the archive in a libzip memory source, then adds the two static parts and the generated
// document. zip_close is where the document is actually produced and deflated through
// documentSource. The archive is then read back into bytes and written through SaveTarget. Every
// failure returns a Failed result naming fileName.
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
    // ZIP_TRUNCATE starts an empty archive in the memory source. If opening fails, the source is
    // still owned here and is freed.
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!archive) {
        const Result r = SaveTarget::failed(fileName, zipReason(&error));
        zip_source_free(memory);
        zip_error_fini(&error);
        return r;
    }
    zip_error_fini(&error);
    // The extra reference keeps the memory source alive past zip_close or zip_discard, so every
    // later exit path frees it explicitly.
    zip_source_keep(memory); // the archive's bytes stay after zip_close

    // The document lives on this stack frame and must outlive zip_close, which reads it through
    // the function source.
    DocumentXml document(rows);
    bool added = addPart(archive, "[Content_Types].xml", kContentTypes)
        && addPart(archive, "_rels/.rels", kRelationships);
    if (added) {
        zip_source_t* source = zip_source_function(archive, documentSource, &document);
        const zip_int64_t index
            = source ? zip_file_add(archive, "word/document.xml", source, ZIP_FL_ENC_UTF_8) : zip_int64_t(-1);
        added = index >= 0;
        // On success the archive owns the source; otherwise it is freed here.
        if (source && !added)
            zip_source_free(source);
        // The fastest deflate level: a table's repetitive XML shrinks nearly as well, in far less time.
        if (added)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // A failed add or close discards the archive and drops the reference kept on the memory
    // source.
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
    // After close, the memory source's size is normally known, which allows a single reservation.
    if (zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        bytes.reserve(qsizetype(st.size));
    if (zip_source_open(memory) < 0) {
        const Result r = SaveTarget::failed(fileName, zipReason(zip_source_error(memory)));
        zip_source_free(memory);
        return r;
    }
    char buffer[64 * 1024];
    zip_int64_t n = 0;
    // zip_source_read returns 0 at the end and a negative value on error, which readFailed checks.
    while ((n = zip_source_read(memory, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
    const bool readFailed = n < 0;
    const QString readError = readFailed ? zipReason(zip_source_error(memory)) : QString();
    zip_source_close(memory);
    zip_source_free(memory);
    if (readFailed)
        return SaveTarget::failed(fileName, readError);

    SaveTarget out(fileName);
    // An empty reason makes failed use the file's own error string.
    if (!out.open())
        return out.failed(QString());
    out.write(bytes);
    return out.commit();
}

} // namespace ListExport
