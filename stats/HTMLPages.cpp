/*
 * Turns headers, list tables, network statistics and footers into HTML lines and then joins them
 * into CR LF ended bytes. Every outside text goes through one escaping rule, so the page stays
 * ASCII. A table can be built in three ways. TableToHTML keeps a list of lines through tableLines.
 * TablePageText writes bytes into one buffer through appendTable and appendHTMLText. SaveTablePage
 * uses the same byte path but flushes to a file while rows are still being read. The header and
 * footer lists come from HTMLPageHeader and HTMLPageFooter and are joined by appendLines or
 * PageText.
 */
#include "stats/HTMLPages.h"
#include "framework/Product.h"

#include "toolkit/export/SaveTarget.h"
#include "toolkit/export/Utf8Buffer.h"
#include "core/RowTexts.h"
#include "framework/DateTimeText.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTableStyle = u"cellpadding=\"2\" cellspacing=\"0\" style=\"border-collapse: collapse; "
                            "font-family:Tahoma; font-size:8pt\" bordercolor=\"#111111\""_s;
// Opens each statistics grid at 40% width. NetworkStatsToHTML repeats it after every gap.
const QString kStatsTableLine = u"<table border=\"0\" "_s + kTableStyle + u" width=\"40%\">"_s;
const QString kGap = u"<br></br><br></br><br></br>"_s;

QString cell(const QString& open, const QString& text, const QString& close)
{
    // Only the text is escaped. `open` and `close` are markup and are added as they are.
    return open + HTMLText(text) + close;
}

} // namespace

QString HTMLText(const QString& text)
{
    // Most texts need nothing: give them back as they are (shared, no copy).
    bool plain = true;
    // First pass only looks for a character that needs work. When none is found, the escaping loop
    // and its allocation are skipped.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == u'&' || u == u'<' || u == u'>' || u == u'"') {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString out;
    // Reserves a little over the input length, since each escape grows the text by a few
    // characters.
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            continue;
        case u'<':
            out += u"&lt;"_s;
            continue;
        case u'>':
            out += u"&gt;"_s;
            continue;
        case u'"':
            out += u"&quot;"_s;
            continue;
        default:
            break;
        }
        // ASCII that is not one of the four special characters is copied as it is.
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        char32_t code = c.unicode();
        // A high surrogate followed by a low one becomes one code point, so an emoji gives one
        // reference such as "&#128512;". A lone surrogate of either kind is written as U+FFFD. Any
        // other non-ASCII character gives its own number, e.g. "é" gives "&#233;".
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        else if (c.isSurrogate())
            code = 0xFFFD;
        out += u"&#"_s + QString::number(quint32(code)) + u';';
    }
    return out;
}

QStringList HTMLPageHeader(const QString& title, bool withRefresh, const PageFacts& facts)
{
    QStringList lines { u"<HTML>"_s };
    // The refresh block is the only thing inside HEAD. Without it the page has no HEAD element.
    if (withRefresh) {
        lines << u"<HEAD>"_s
              << u"<meta http-equiv=\"refresh\" content=\""_s + QString::number(facts.refreshSeconds)
                + u"\">"_s
              << u"</HEAD>"_s;
    }
    lines << u"<BODY>"_s << u"<H2>"_s << HTMLText(title) << u"</H2>"_s;
    lines << u"<H3>"_s + HTMLText(facts.hostName) + u" ("_s + HTMLText(facts.address) + u")</H3><br>"_s;
    lines << u"<code>"_s;
    lines << u"Local Time.......... : "_s + HTMLText(DateTimeText::dateTime(facts.now)) + u"<br>"_s;
    lines << u"Quorvel Uptime...... : "_s + AgeText(facts.programUptimeSeconds) + u"<br>"_s;
    lines << u"System Uptime....... : "_s + AgeText(facts.systemUptimeSeconds) + u"<br>"_s;
    lines << u"<br><br>"_s << u"</code>"_s;
    return lines;
}

namespace {

// The table's lines, one at a time, to `line`.
template <typename Sink>
void tableLines(const QList<ListExport::ShownColumn>& shown, const ListExport::RowSource& rows, Sink&& line)
{
    // Row count is read once. fetchRow is then called for each index 0..count-1 in order.
    const int count = rows.rowCount();
    line(u"<table border=\"1\" "_s + kTableStyle + u" width=\"100%\">"_s);
    line(u"<tr>"_s);
    for (const ListExport::ShownColumn& column : shown)
        line(cell(u"<th bgcolor=\"#D6D6D6\">"_s, column.caption, u"</th>"_s));
    line(u"</tr>"_s);
    const QString rowStart = u"<tr>"_s;
    const QString rowEnd = u"</tr>"_s;
    // One item is reused and reset for every row, so no field from an earlier row carries over
    // into the next fetch.
    TListItem item;
    for (int r = 0; r < count; ++r) {
        item = TListItem();
        item.Index = r;
        rows.fetchRow(r, item);
        line(rowStart);
        for (const ListExport::ShownColumn& column : shown)
            line(cell(u"<td>"_s, item.cellText(column.index), u"</td>"_s));
        line(rowEnd);
    }
    line(u"</table>"_s);
}

// HTMLText(text) as bytes, straight into `out`: the same characters escaped, the same ASCII.
void appendHTMLText(ListExport::Utf8Buffer& out, QStringView text)
{
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    // `run` marks the start of plain ASCII not yet written. Such runs are handed to the buffer
    // whole rather than one character at a time.
    const char16_t* run = s; // plain ASCII not yet written
    for (; s < end; ++s) {
        const char16_t c = *s;
        if (c < 0x80 && c != u'&' && c != u'<' && c != u'>' && c != u'"')
            continue;
        // Pending plain text must be flushed before the escape, or the output would come out of
        // order.
        out.appendUtf8(QStringView(run, s - run));
        switch (c) {
        case u'&':
            out.appendLiteral("&amp;");
            break;
        case u'<':
            out.appendLiteral("&lt;");
            break;
        case u'>':
            out.appendLiteral("&gt;");
            break;
        case u'"':
            out.appendLiteral("&quot;");
            break;
        default: {
            char32_t code = c;
            // Same surrogate rule as HTMLText. `*++s` moves past the low half, so the `run = s +
            // 1` below resumes after the pair.
            if (QChar::isHighSurrogate(c) && s + 1 < end && QChar::isLowSurrogate(s[1]))
                code = QChar::surrogateToUcs4(c, *++s);
            else if (QChar::isSurrogate(c))
                code = 0xFFFD;
            out.appendLiteral("&#");
            out.appendDecimal(code);
            out.append(';');
        }
        }
        run = s + 1;
    }
    // Writes the tail after the last escaped character. For a text with no escapes, this is the
    // whole text.
    out.appendUtf8(QStringView(run, end - run));
}

void appendLines(ListExport::Utf8Buffer& out, const QStringList& lines)
{
    for (const QString& line : lines) {
        out.appendUtf8(line);
        out.appendLiteral("\r\n");
    }
}

// The table's lines as bytes, each ended by CR LF, the lines tableLines gives; `rowDone` after
// each row (where the bytes may be handed on).
template <typename RowDone>
void appendTable(ListExport::Utf8Buffer& out, const QList<ListExport::ShownColumn>& shown,
    const ListExport::RowSource& rows, RowDone&& rowDone)
{
    // Same opening lines as tableLines, with CR LF appended directly so no list is kept.
    out.appendUtf8(QString(u"<table border=\"1\" "_s + kTableStyle + u" width=\"100%\">\r\n<tr>\r\n"_s));
    for (const ListExport::ShownColumn& column : shown) {
        out.appendLiteral("<th bgcolor=\"#D6D6D6\">");
        appendHTMLText(out, column.caption);
        out.appendLiteral("</th>\r\n");
    }
    out.appendLiteral("</tr>\r\n");
    const int count = rows.rowCount();
    TListItem item;
    for (int r = 0; r < count; ++r) {
        item = TListItem();
        item.Index = r;
        rows.fetchRow(r, item);
        out.appendLiteral("<tr>\r\n");
        for (const ListExport::ShownColumn& column : shown) {
            out.appendLiteral("<td>");
            appendHTMLText(out, item.cellRef(column.index));
            out.appendLiteral("</td>\r\n");
        }
        out.appendLiteral("</tr>\r\n");
        // Called once after each complete row, never in the middle of one. A flush therefore
        // always falls between whole rows.
        rowDone();
    }
    out.appendLiteral("</table>\r\n");
}

// The bytes handed to the file at a time when a page is saved.
constexpr qsizetype kPieceSize = 256 * 1024;

} // namespace

QStringList TableToHTML(const QList<ListExport::ShownColumn>& shown, const ListExport::RowSource& rows)
{
    QStringList lines;
    lines.reserve(3 + shown.size() + qsizetype(rows.rowCount()) * (shown.size() + 2));
    // Each line tableLines produces is appended in order. The header says the byte form must match
    // this list joined by PageText.
    tableLines(shown, rows, [&](const QString& line) { lines.append(line); });
    return lines;
}

QByteArray TablePageText(const QStringList& header, const QList<ListExport::ShownColumn>& shown,
    const ListExport::RowSource& rows, const QStringList& footer)
{
    // Starting capacity is only an estimate: about 24 bytes per cell and 12 per row, plus 4 KiB
    // for header and footer. For example, 100 rows of 5 columns reserve 100 × 132 + 4096 = 17,296
    // bytes.
    ListExport::Utf8Buffer page(qsizetype(rows.rowCount()) * (shown.size() * 24 + 12) + 4096);
    appendLines(page, header);
    appendTable(page, shown, rows, [] {});
    appendLines(page, footer);
    return page.take();
}

ListExport::Result SaveTablePage(const QString& fileName, const QStringList& header,
    const QList<ListExport::ShownColumn>& shown, const ListExport::RowSource& rows, const QStringList& footer)
{
    ListExport::SaveTarget target(fileName);
    // When the target cannot be opened, no rows are read at all.
    if (!target.open())
        return target.failed(QString());
    ListExport::Utf8Buffer page(kPieceSize + 4096);
    appendLines(page, header);
    appendTable(page, shown, rows, [&] {
        // Flushes only once at least a piece has built up, so the file gets few large writes
        // instead of one per row.
        if (page.size() >= kPieceSize)
            page.writeTo(target);
    });
    appendLines(page, footer);
    // The last partial piece and the footer are written before commit.
    page.writeTo(target);
    return target.commit();
}

QStringList NetworkStatsToHTML(const StatsPages::Snapshot& snapshot, const QString& adapter)
{
    using namespace StatsPages;
    static const std::pair<Page, const char16_t*> grids[] = {
        { kInterfacePage, u"Interface Statistics" },
        { kIpPage, u"IP Statistics" },
        { kIcmpPage, u"ICMP Statistics" },
        { kTcpPage, u"TCP/IP Statistics" },
        { kUdpPage, u"UDP Statistics" },
    };
    // The page begins with a gap and the first table's opening. Later grids first close the
    // previous table.
    QStringList lines { kGap, kStatsTableLine };
    bool first = true;
    for (const auto& [page, caption] : grids) {
        if (!first)
            lines << u"</table>"_s << kGap << kStatsTableLine;
        first = false;
        lines << u"<caption>"_s + QString::fromUtf16(caption) + u"</caption>"_s;
        lines << u"<tr>"_s << u"<th>Value</th>"_s << u"<th>Data</th>"_s << u"</tr>"_s;
        QStringList values;
        // When a grid could not be read, its values are cleared. values.value(r) then returns an
        // empty string for every row, so labels still show with blank data.
        if (!StatsPages::values(page, snapshot, adapter, values))
            values.clear();
        const int rowCount = StatsPages::rowCount(page);
        for (int r = 0; r < rowCount; ++r) {
            const QString label = StatsPages::label(page, r);
            const QString value = values.value(r);
            lines << u"<tr>"_s;
            // Label-less rows of the interface grid get two blank cells. Any value stored on such
            // a row, like the type in capitals, is not printed here.
            if (page == kInterfacePage && label.isEmpty()) {
                lines << u"<td></td>"_s << u"<td></td>"_s;
            } else if (page == kIcmpPage && (r == 1 || r == 17)) {
                lines << cell(u"<td><b>"_s, label, u"</b></td>"_s)
                      << cell(u"<td><b>"_s, value, u"</b></td>"_s);
            } else {
                // Odd rows with a label are shaded. Row 0, the "Value"/"Data" heading, and the
                // blank spacer rows stay plain.
                const QString shade = r % 2 == 1 && !label.isEmpty() ? u"  bgcolor=\"#D6D6D6\""_s : QString();
                lines << cell(u"<td"_s + shade + u'>', label, u"</td>"_s)
                      << cell(u"<td"_s + shade + u'>', value, u"</td>"_s);
            }
            lines << u"</tr>"_s;
        }
    }
    lines << u"</table>"_s;
    return lines;
}

QStringList HTMLPageFooter()
{
    return { u"<br><br>"_s, u"<hr>"_s,
        u"<h6><font face=\"Tahoma\">"_s + Product::title() + u": the connections of this computer</font>"_s,
        u"</h6>"_s, QString() };
}

QByteArray PageText(const QList<QStringList>& parts)
{
    // Counts UTF-16 units plus 2 for CR LF. Each unit of an ASCII line gives exactly one UTF-8
    // byte, so for an all-ASCII page this reserve is exact.
    qsizetype size = 0;
    for (const QStringList& part : parts) {
        for (const QString& line : part)
            size += line.size() + 2;
    }
    QByteArray page;
    page.reserve(size);
    for (const QStringList& part : parts) {
        for (const QString& line : part) {
            page += line.toUtf8();
            page += "\r\n";
        }
    }
    return page;
}
