// The floors of export_bench: plain programs that make the exports' bytes from the bench's rows
// (see export_floor.h). They know the bench's table (ASCII texts, column 0 right-aligned, the
// others left-aligned) and nothing of the program.
#include "export_floor.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ExportFloor {

// The eleven captions in table order, shared with the bench's row source; the csv floor writes all
// of them as its header line, the html floor only those at the indexes it is given.
const char* const kCaptions[kColumns] = { "#", "Remote Addr", "Local Port", "Remote Port", "Status", "Time",
    "Recognized", "Protocol", "Local Addr", "Age", "Process" };

namespace {

    // One row's texts, made on request from its index as the bench's row source makes them.
    struct Row {
        // Each text points either at a string literal or at one of the four buffers below, so it
        // stays valid only until the next makeRow on the same Row, and a copied Row would still
        // point into the original's buffers.
        const char* text[kColumns];
        size_t length[kColumns];
        char caption[48];
        char host[48];
        char port[48];
        char age[48];
    };

    // Stores the pointer and length without copying, so the text must outlive the row's use.
    void set(Row& r, int column, const char* text, int length)
    {
        r.text[column] = text;
        r.length[column] = size_t(length);
    }

    void set(Row& r, int column, const char* text)
    {
        set(r, column, text, int(std::strlen(text)));
    }

    // Writes the decimal digits of a number at `at` and a suffix (of at most 16 characters) after
    // them, into a buffer of 48 at `start`; gives the length from `start`.
    int number(char* start, char* at, int value, const char* suffix = "")
    {
        // The digits must end within the first 24 bytes; a suffix of at most 16 characters and its
        // terminator then still fit in 48. Example: the host buffer, with "host-" at offset 0 and
        // row 42, gets "42" at offsets 5 and 6, then ".example.net", and the result is 19.
        at = std::to_chars(at, start + 24, value).ptr;
        const size_t n = std::strlen(suffix);
        // The terminator is copied too: putField looks for special characters with strpbrk, which
        // reads up to the terminator rather than up to the length.
        std::memcpy(at, suffix, n + 1);
        return int(at + n - start);
    }

    void makeRow(int row, Row& r)
    {
        set(r, 0, r.caption, number(r.caption, r.caption, row + 1));
        // Only the five letters are copied; number writes the row number right after them.
        std::memcpy(r.host, "host-", 5);
        set(r, 1, r.host, number(r.host, r.host + 5, row, ".example.net"));
        set(r, 2, r.port, number(r.port, r.port, 30000 + row % 30000));
        set(r, 3, "https (443)");
        set(r, 4, "Established");
        set(r, 5, "9:41:07 am");
        set(r, 6, row % 7 ? "" : "Work, \"VPN\"");
        set(r, 7, "TCP");
        set(r, 8, "192.168.1.20");
        set(r, 9, r.age, number(r.age, r.age, row % 3600, " sec"));
        set(r, 10, "firefox-esr");
    }

    // Used after libraries that open and close the file themselves: the file is reopened only to
    // push its data to disk. False when the open, the sync or the close fails.
    bool syncFile(const char* path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fdatasync(fd) == 0;
        return ::close(fd) == 0 && synced;
    }

    // A stdio file written beside its target and renamed over it when complete, with a write
    // buffer of the size the exports use.
    class StdioFile {
    public:
        explicit StdioFile(const char* path)
            : m_path(path)
            , m_temp(std::string(path) + ".floor")
        {
            // Nothing is written to the target until commit renames the temporary file over it;
            // when the open fails, get() gives null, which each caller checks before writing.
            m_file = std::fopen(m_temp.c_str(), "wb");
            if (m_file)
                std::setvbuf(m_file, nullptr, _IOFBF, 256 * 1024);
        }
        // A file still open here was never committed, so the partial temporary file is closed and
        // deleted and the target keeps what it held before.
        ~StdioFile()
        {
            if (m_file) {
                std::fclose(m_file);
                std::remove(m_temp.c_str());
            }
        }
        StdioFile(const StdioFile&) = delete;
        StdioFile& operator=(const StdioFile&) = delete;

        FILE* get() const { return m_file; }

        // Call at most once, on an open file. The close runs even when the flush or sync failed,
        // and the rename happens only when all of them succeeded; write errors from put and
        // blanks, unchecked where they happen, surface here through ferror.
        bool commit()
        {
            bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file) && ::fdatasync(fileno(m_file)) == 0;
            ok = std::fclose(m_file) == 0 && ok;
            m_file = nullptr;
            return ok && std::rename(m_temp.c_str(), m_path.c_str()) == 0;
        }

    private:
        std::string m_path;
        std::string m_temp;
        FILE* m_file = nullptr;
    };

    void put(FILE* f, const char* text, size_t length)
    {
        std::fwrite(text, 1, length, f);
    }

    void put(FILE* f, const char* text)
    {
        std::fputs(text, f);
    }

    void blanks(FILE* f, size_t count)
    {
        // 63 blanks and the terminator, so at most 63 go out per write. Example: 100 blanks are
        // written as 63, then 37.
        static const char kBlanks[64] = "                                                               ";
        while (count > 0) {
            const size_t n = std::min(count, sizeof kBlanks - 1);
            std::fwrite(kBlanks, 1, n, f);
            count -= n;
        }
    }

    // A CSV field, quoted (with its quotes doubled) when it holds a comma, a quote or a line break.
    void putField(FILE* f, const char* text, size_t length)
    {
        // Example: the text Work, "VPN" holds a comma and quotes, so it goes out as "Work,
        // ""VPN""" with each quote doubled; an empty text writes nothing.
        if (!std::strpbrk(text, ",\"\r\n")) {
            put(f, text, length);
            return;
        }
        std::putc('"', f);
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '"')
                std::putc('"', f);
            std::putc(text[i], f);
        }
        std::putc('"', f);
    }

    // HTML text: & < > " as entities, a character beyond ASCII as its numeric reference.
    void putHtml(FILE* f, const char* text, size_t length)
    {
        // run is where the bytes not yet written begin: plain ASCII accumulates and is written in
        // one piece before each entity or reference and at the end.
        size_t run = 0;
        for (size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const char* entity = nullptr;
            switch (c) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            default:
                break;
            }
            if (!entity && c < 0x80)
                continue;
            put(f, text + run, i - run);
            if (entity) {
                put(f, entity);
            } else {
                // A UTF-8 sequence: its code point.
                const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
                // The lead byte gives the count of continuation bytes (3 from 0xF0, 2 from 0xE0,
                // otherwise 1) and keeps its low bits. Example: C3 A9 gives 0xC3 & 0x1F = 3, then
                // (3 << 6) | 0x29 = 233, written as &#233;. A sequence cut short at the end of the
                // text uses only the bytes present.
                unsigned code = c & (0x3Fu >> extra);
                for (int k = 0; k < extra && i + 1 < length; ++k)
                    code = (code << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
                std::fprintf(f, "&#%u;", code);
            }
            run = i + 1;
        }
        put(f, text + run, length - run);
    }

    // A plain decimal integer of at most 15 digits without leading zeros: a number in the sheet.
    bool canonicalInteger(const char* text, size_t length)
    {
        // Reads text[0], so the length must be at least 1; workbook skips empty cells before
        // calling it. At most 15 digits keeps the value exact as a double. Example: "30042" and
        // "1" are numbers; "-0", "007" and "42 sec" stay strings.
        size_t i = text[0] == '-' ? 1 : 0;
        const size_t digits = length - i;
        if (digits < 1 || digits > 15)
            return false;
        if (text[i] == '0')
            return digits == 1 && i == 0;
        for (; i < length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
        }
        return true;
    }

} // namespace

// Two passes over rows made afresh from their indexes: the first finds each column's widest text,
// the second writes, so no row is kept. There is no header line.
bool fixedWidthText(int rows, const char* path)
{
    size_t width[kColumns] = {};
    Row r;
    for (int i = 0; i < rows; ++i) {
        makeRow(i, r);
        for (int c = 0; c < kColumns; ++c)
            width[c] = std::max(width[c], r.length[c]);
    }
    StdioFile out(path);
    FILE* f = out.get();
    if (!f)
        return false;
    for (int i = 0; i < rows; ++i) {
        makeRow(i, r);
        // Column 0 is right-aligned, its padding before it. Example: with 100,000 rows its width
        // is 6, so index 1, caption "2", gets five blanks.
        blanks(f, width[0] - r.length[0]);
        put(f, r.text[0], r.length[0]);
        std::putc(' ', f);
        for (int c = 1; c < kColumns; ++c) {
            put(f, r.text[c], r.length[c]);
            // The other columns are left-aligned with one blank after the widest text, the last
            // column included, so each line ends in at least one blank. Example: "Established" in
            // a column of width 11 gets one blank.
            blanks(f, width[c] - r.length[c] + 1);
        }
        std::putc('\n', f);
    }
    return out.commit();
}

bool delimitedText(int rows, const char* path)
{
    StdioFile out(path);
    FILE* f = out.get();
    if (!f)
        return false;
    for (int c = 0; c < kColumns; ++c) {
        if (c > 0)
            std::putc(',', f);
        putField(f, kCaptions[c], std::strlen(kCaptions[c]));
    }
    // The header line and each row end in CR LF; no caption holds a comma or quote, so none is
    // quoted.
    put(f, "\r\n", 2);
    Row r;
    for (int i = 0; i < rows; ++i) {
        makeRow(i, r);
        for (int c = 0; c < kColumns; ++c) {
            if (c > 0)
                std::putc(',', f);
            putField(f, r.text[c], r.length[c]);
        }
        put(f, "\r\n", 2);
    }
    return out.commit();
}

// head and foot are written byte for byte; the table has only the columns in shown, in that order,
// each caption and cell escaped and each tag ending its own CR LF line.
bool htmlPage(int rows, const std::string& head, const std::vector<int>& shown, const std::string& foot,
    const char* path)
{
    StdioFile out(path);
    FILE* f = out.get();
    if (!f)
        return false;
    put(f, head.data(), head.size());
    put(f,
        "<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" style=\"border-collapse: collapse; "
        "font-family:Tahoma; font-size:8pt\" bordercolor=\"#111111\" width=\"100%\">\r\n<tr>\r\n");
    for (const int c : shown) {
        put(f, "<th bgcolor=\"#D6D6D6\">");
        putHtml(f, kCaptions[c], std::strlen(kCaptions[c]));
        put(f, "</th>\r\n");
    }
    put(f, "</tr>\r\n");
    Row r;
    for (int i = 0; i < rows; ++i) {
        makeRow(i, r);
        put(f, "<tr>\r\n");
        for (const int c : shown) {
            put(f, "<td>", 4);
            putHtml(f, r.text[c], r.length[c]);
            put(f, "</td>\r\n", 7);
        }
        put(f, "</tr>\r\n");
    }
    put(f, "</table>\r\n");
    put(f, foot.data(), foot.size());
    return out.commit();
}

bool workbook(int rows, const char* path, const char* tmpdir)
{
    lxw_workbook_options options {};
    // constant_memory writes each row out to a temporary file in tmpdir, so rows must come in
    // increasing order, as the loop gives them; sheet row i is data row i, with no header row.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir);
    lxw_workbook* book = workbook_new_opt(path, &options);
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    Row r;
    for (int i = 0; i < rows && error == LXW_NO_ERROR; ++i) {
        makeRow(i, r);
        for (int c = 0; c < kColumns && error == LXW_NO_ERROR; ++c) {
            // An empty text makes no cell at all, and canonicalInteger needs at least one
            // character.
            if (r.length[c] == 0)
                continue;
            // strtod reads up to the terminator that number wrote. Example: the port "30042"
            // becomes the number 30042, the age "42 sec" a string.
            if (canonicalInteger(r.text[c], r.length[c]))
                error = worksheet_write_number(
                    sheet, lxw_row_t(i), lxw_col_t(c), std::strtod(r.text[c], nullptr), nullptr);
            else
                error = worksheet_write_string(sheet, lxw_row_t(i), lxw_col_t(c), r.text[c], nullptr);
        }
    }
    // Closed even after an error so the book is freed; the file is written here and synced after.
    const lxw_error closed = workbook_close(book);
    return error == LXW_NO_ERROR && closed == LXW_NO_ERROR && syncFile(path);
}

namespace {

    // The smallest package the document needs: default types for rels and xml parts, and the
    // main-document type for word/document.xml, which kRelationships names as rId1.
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

    // word/document.xml, a few rows at a time as libzip reads it.
    class DocumentXml {
    public:
        explicit DocumentXml(int rows)
            : m_rows(rows)
        {
        }

        // Runs on each open of the source, so a second read of the part gives the same bytes from
        // the start.
        void restart()
        {
            m_next = -1;
            m_done = false;
            m_bytes.clear();
            m_offset = 0;
        }

        // Fills the buffer until it holds at least size unread bytes or the document is complete,
        // dropping bytes already handed out before each step so the buffer stays a few rows long.
        // Gives less than size only at the end, and 0 once everything is read, which ends the
        // part.
        zip_int64_t read(char* data, size_t size)
        {
            while (m_bytes.size() - m_offset < size && !m_done) {
                m_bytes.erase(0, m_offset);
                m_offset = 0;
                step();
            }
            const size_t n = std::min(size, m_bytes.size() - m_offset);
            std::memcpy(data, m_bytes.data() + m_offset, n);
            m_offset += n;
            return zip_int64_t(n);
        }

    private:
        void step()
        {
            // m_next of -1 means nothing is written, so the preamble comes first; then 64 rows per
            // step; once m_next reaches m_rows, the closing text, and m_done.
            if (m_next < 0) {
                start();
                m_next = 0;
            } else if (m_next < m_rows) {
                const int end = std::min(m_rows, m_next + 64);
                for (; m_next < end; ++m_next)
                    row(m_next);
            } else {
                // The page size and margins here are those the column widths in start are computed
                // from.
                m_bytes
                    += "</w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
                       "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
                       "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>\n";
                m_done = true;
            }
        }

        void start()
        {
            m_bytes
                += "<?xml version=\"1.0\" standalone=\"yes\"?><w:document "
                   "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:tbl>"
                   "<w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>";
            for (const char* side : { "top", "left", "bottom", "right", "insideH", "insideV" }) {
                m_bytes += "<w:";
                m_bytes += side;
                m_bytes += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
            }
            m_bytes += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
            char column[48];
            // Eleven equal columns filling the width between the margins: (11906 - 2 * 1440) / 11
            // = 820 in integer division.
            std::snprintf(column, sizeof column, "<w:gridCol w:w=\"%d\"/>", (11906 - 2 * 1440) / kColumns);
            for (int c = 0; c < kColumns; ++c)
                m_bytes += column;
            m_bytes += "</w:tblGrid>";
        }

        // Bytes beyond ASCII are copied unchanged, as UTF-8.
        void text(const char* t, size_t length)
        {
            for (size_t i = 0; i < length; ++i) {
                switch (t[i]) {
                case '&':
                    m_bytes += "&amp;";
                    break;
                case '<':
                    m_bytes += "&lt;";
                    break;
                case '>':
                    m_bytes += "&gt;";
                    break;
                case '"':
                    m_bytes += "&quot;";
                    break;
                default:
                    m_bytes += t[i];
                }
            }
        }

        void row(int i)
        {
            makeRow(i, m_row);
            m_bytes += "<w:tr>";
            for (int c = 0; c < kColumns; ++c) {
                const char* t = m_row.text[c];
                const size_t length = m_row.length[c];
                const bool right = c == 0;
                // Column 0 always gets its right-justified paragraph; another empty cell gets a
                // bare paragraph, which a table cell needs.
                if (!right && length == 0) {
                    m_bytes += "<w:tc><w:p/></w:tc>";
                    continue;
                }
                m_bytes += right ? "<w:tc><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>" : "<w:tc><w:p>";
                if (length > 0) {
                    // A leading or trailing blank gets xml:space="preserve" so that the blank is
                    // kept.
                    const bool blankEnd = std::isspace(static_cast<unsigned char>(t[0]))
                        || std::isspace(static_cast<unsigned char>(t[length - 1]));
                    m_bytes += blankEnd ? "<w:r><w:t xml:space=\"preserve\">" : "<w:r><w:t>";
                    text(t, length);
                    m_bytes += "</w:t></w:r>";
                }
                m_bytes += "</w:p></w:tc>";
            }
            m_bytes += "</w:tr>";
        }

        int m_rows;
        // -1 before the preamble, then the next row to write; m_rows once all rows are out.
        int m_next = -1;
        bool m_done = false;
        std::string m_bytes;
        // Bytes of m_bytes already handed to libzip.
        size_t m_offset = 0;
        Row m_row;
    };

    // libzip's callback for the document part; state is the DocumentXml owned by document(). STAT
    // reports no size, only the time of the call, so the archive's times differ from run to run
    // while its bytes do not.
    zip_int64_t documentSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* document = static_cast<DocumentXml*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            document->restart();
            return 0;
        case ZIP_SOURCE_READ:
            return document->read(static_cast<char*>(data), size_t(length));
        case ZIP_SOURCE_CLOSE:
        // The DocumentXml is a local of document(), so closing or freeing the source releases
        // nothing.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->mtime = std::time(nullptr);
            st->valid |= ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        // Reports a cleared error.
        case ZIP_SOURCE_ERROR: {
            zip_error_t none;
            zip_error_init(&none);
            const zip_int64_t n = zip_error_to_data(&none, data, length);
            zip_error_fini(&none);
            return n;
        }
        // Advertises only these six commands, the list ending with -1; any other command answers
        // -1.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }

    bool addBuffer(zip_t* archive, const char* name, const char* bytes)
    {
        // The bytes are neither copied nor freed (last argument 0), so they must live until
        // zip_close; both are static arrays.
        zip_source_t* source = zip_source_buffer(archive, bytes, std::strlen(bytes), 0);
        if (source && zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) >= 0)
            return true;
        // On success the archive owns the source; it is freed here only when it was not added.
        zip_source_free(source);
        return false;
    }

} // namespace

bool document(int rows, const char* path)
{
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even when path already holds one.
    zip_t* archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    // libzip reads the function source during zip_close, so xml must stay alive until then; as a
    // local of this function, it does.
    DocumentXml xml(rows);
    bool added = addBuffer(archive, "[Content_Types].xml", kContentTypes)
        && addBuffer(archive, "_rels/.rels", kRelationships);
    if (added) {
        zip_source_t* source = zip_source_function(archive, documentSource, &xml);
        const zip_int64_t index
            = source ? zip_file_add(archive, "word/document.xml", source, ZIP_FL_ENC_UTF_8) : -1;
        // Only the document part gets deflate at level 1; the two small parts keep libzip's
        // default.
        added = index >= 0 && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) == 0;
        if (source && index < 0)
            zip_source_free(source);
    }
    // After a failed zip_close the archive is still open and must be discarded.
    if (!added || zip_close(archive) < 0) {
        zip_discard(archive);
        return false;
    }
    return syncFile(path);
}

} // namespace ExportFloor
