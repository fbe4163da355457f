// The plain-text forms of the list: fixed-width text, delimited text, clipboard rows and the
// parsing of pasted text; and the small text checks the other exports share.
#include "toolkit/export/ListExport.h"
#include "toolkit/export/SaveTarget.h"
#include "toolkit/export/Utf8Buffer.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace ListExport {

namespace {

    // Length in code points: a surrogate pair counts once.
    int codePoints(const QString& text)
    {
        int count = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
                ++i;
            ++count;
        }
        return count;
    }

    // Appends the text set in a width: left unchanged; right with blanks in front until it is at
    // least width long; centred with a blank on each side until it is (it may end one longer).
    // Gives the length (in code points) of what was appended.
    int appendAligned(QString& line, const QString& text, int width, Align align)
    {
        const int length = codePoints(text);
        int pad = 0;
        if (align == Align::Right)
            pad = std::max(0, width - length);
        else if (align == Align::Center)
            pad = length >= width ? 0 : (width - length + 1) / 2;
        if (pad > 0)
            line.resize(line.size() + pad, u' ');
        line += text;
        if (align == Align::Center && pad > 0)
            line.resize(line.size() + pad, u' ');
        return length + (align == Align::Center ? 2 * pad : pad);
    }

    // The lines of a cell: split at CR LF, LF and a lone CR.
    QStringList cellLines(const QString& text)
    {
        QStringList lines;
        qsizetype start = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            if (c != u'\r' && c != u'\n')
                continue;
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        lines.append(text.mid(start));
        return lines;
    }

    bool hasLineBreak(const QString& text)
    {
        return text.contains(u'\n') || text.contains(u'\r');
    }

    void padTo(QString& line, int column)
    {
        const int have = codePoints(line);
        if (have < column)
            line.resize(line.size() + (column - have), u' ');
    }

    QString csvField(const QString& text, QChar delimiter)
    {
        bool quote = false;
        for (const QChar c : text) {
            if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n') {
                quote = true;
                break;
            }
        }
        if (!quote)
            return text;
        return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
    }

    bool invalidInXml(char16_t c)
    {
        return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
    }

    // The bytes handed to the file at a time: the size of the target's own buffer, so that it
    // writes each piece at once.
    constexpr qsizetype kPieceSize = 256 * 1024;

    void fetch(const RowSource& rows, int row, TListItem& item)
    {
        item = TListItem();
        item.Index = row;
        rows.fetchRow(row, item);
    }

    // A cell of the fixed-width text: its length in code points and whether it breaks its line.
    struct CellShape {
        int length = 0;
        bool lineBreak = false;
    };

    CellShape shapeOf(QStringView text)
    {
        CellShape shape;
        const char16_t* s = text.utf16();
        const char16_t* const end = s + text.size();
        for (; s < end; ++s) {
            const char16_t c = *s;
            if (c == u'\r' || c == u'\n')
                shape.lineBreak = true;
            else if (QChar::isHighSurrogate(c) && s + 1 < end && QChar::isLowSurrogate(s[1]))
                ++s;
            ++shape.length;
        }
        return shape;
    }

    // The lines of one row as text: the row line and its continuation lines, each ended by LF.
    // The way for a row with a line break in a cell, or a cell wider than its column.
    void appendRowLines(QString& line, const TListItem& item, const QList<Column>& columns,
        const std::vector<int>& widths, const std::vector<int>& starts)
    {
        QStringList continuation;
        for (int c = 0; c < int(columns.size()); ++c) {
            const int width = widths[size_t(c)];
            const Align align = columns.at(c).alignment;
            QString first = item.cellText(c);
            if (hasLineBreak(first)) {
                const QStringList pieces = cellLines(first);
                first = pieces.first();
                for (qsizetype k = 1; k < pieces.size(); ++k) {
                    if (continuation.size() < k)
                        continuation.append(QString());
                    QString& more = continuation[k - 1];
                    padTo(more, starts[size_t(c)]);
                    appendAligned(more, pieces.at(k), width, align);
                }
            }
            const int length = appendAligned(line, first, width, align);
            if (width >= length)
                line.resize(line.size() + (width - length + 1), u' ');
        }
        line += u'\n';
        for (const QString& more : std::as_const(continuation))
            line += more + u'\n';
    }

    // One row of the fixed-width text straight into bytes, as appendRowLines lays it out, when
    // no cell breaks its line and each fits its column (so a blank follows every cell); false,
    // with nothing written, otherwise.
    bool appendPlainRow(Utf8Buffer& out, const TListItem& item, const QList<Column>& columns,
        const std::vector<int>& widths, std::vector<CellShape>& shapes)
    {
        const int columnCount = int(columns.size());
        for (int c = 0; c < columnCount; ++c) {
            const CellShape shape = shapeOf(item.cellRef(c));
            if (shape.lineBreak || shape.length > widths[size_t(c)])
                return false;
            shapes[size_t(c)] = shape;
        }
        for (int c = 0; c < columnCount; ++c) {
            const int width = widths[size_t(c)];
            const int length = shapes[size_t(c)].length;
            switch (columns.at(c).alignment) {
            case Align::Left:
                out.appendUtf8(item.cellRef(c));
                out.appendBlanks(width - length + 1);
                break;
            case Align::Right:
                out.appendBlanks(width - length);
                out.appendUtf8(item.cellRef(c));
                out.append(' ');
                break;
            case Align::Center: {
                const int pad = length >= width ? 0 : (width - length + 1) / 2;
                out.appendBlanks(pad);
                out.appendUtf8(item.cellRef(c));
                out.appendBlanks(pad);
                const int written = length + 2 * pad;
                if (width >= written)
                    out.appendBlanks(width - written + 1);
                break;
            }
            }
        }
        out.append('\n');
        return true;
    }

    bool needsQuotes(QStringView text, char16_t delimiter)
    {
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n')
                return true;
        }
        return false;
    }

    // A field of the delimited text straight into bytes, quoted as csvField quotes it.
    void appendField(Utf8Buffer& out, QStringView text, char16_t delimiter)
    {
        if (!needsQuotes(text, delimiter)) {
            out.appendUtf8(text);
            return;
        }
        out.append('"');
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'"')
                continue;
            out.appendUtf8(text.sliced(start, i - start));
            out.appendLiteral("\"\"");
            start = i + 1;
        }
        out.appendUtf8(text.sliced(start));
        out.append('"');
    }

} // namespace

Result SaveToFixedWidthText(const RowSource& rows, const QString& fileName)
{
    const QList<Column> columns = rows.columns();
    const int count = rows.rowCount();
    const int columnCount = int(columns.size());

    // Pass 1: the widths.
    std::vector<int> widths(size_t(columnCount), 0);
    TListItem item;
    for (int r = 0; r < count; ++r) {
        fetch(rows, r, item);
        for (int c = 0; c < columnCount; ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], shapeOf(item.cellRef(c)).length);
    }
    std::vector<int> starts(size_t(columnCount), 0);
    for (int c = 1; c < columnCount; ++c)
        starts[size_t(c)] = starts[size_t(c - 1)] + widths[size_t(c - 1)] + 1;

    SaveTarget out(fileName);
    if (!out.open())
        return out.failed(QString());

    // Pass 2: the lines, most rows straight into bytes; a row with a line break (or with a cell
    // grown since pass 1) as text first.
    Utf8Buffer bytes(kPieceSize + 4096);
    std::vector<CellShape> shapes(static_cast<size_t>(columnCount));
    QString line;
    for (int r = 0; r < count; ++r) {
        fetch(rows, r, item);
        if (!appendPlainRow(bytes, item, columns, widths, shapes)) {
            line.clear();
            appendRowLines(line, item, columns, widths, starts);
            bytes.appendUtf8(line);
        }
        if (bytes.size() >= kPieceSize)
            bytes.writeTo(out);
    }
    bytes.writeTo(out);
    return out.commit();
}

Result SaveToDelimitedText(const RowSource& rows, const QString& fileName, QChar delimiter, bool saveHeader)
{
    const QList<Column> columns = rows.columns();
    const int count = rows.rowCount();
    if (columns.isEmpty() || count <= 0)
        return { Result::NothingToWrite, QString() };
    const QChar delim = delimiter.isNull() ? u',' : delimiter;
    const qsizetype columnCount = columns.size();

    SaveTarget out(fileName);
    if (!out.open())
        return out.failed(QString());
    Utf8Buffer bytes(kPieceSize + 4096);
    // A half of a surrogate pair as the delimiter could pair with a cell's text in UTF-8: such
    // lines are put together as text first.
    const bool asText = delim.isSurrogate();
    QString line;
    const auto appendCell = [&](const QString& text, bool first) {
        if (asText) {
            if (!first)
                line += delim;
            line += csvField(text, delim);
            return;
        }
        if (!first)
            bytes.appendUtf8(QStringView(&delim, 1));
        appendField(bytes, text, delim.unicode());
    };
    const auto endLine = [&] {
        if (asText) {
            line += u"\r\n"_s;
            bytes.appendUtf8(line);
            line.clear();
        } else {
            bytes.appendLiteral("\r\n");
        }
        if (bytes.size() >= kPieceSize)
            bytes.writeTo(out);
    };
    if (saveHeader) {
        for (qsizetype c = 0; c < columnCount; ++c)
            appendCell(columns.at(c).caption, c == 0);
        endLine();
    }
    TListItem item;
    for (int r = 0; r < count; ++r) {
        fetch(rows, r, item);
        appendCell(item.Caption, true);
        const qsizetype subItems = std::min(item.SubItems.size(), columnCount - 1);
        for (qsizetype k = 0; k < subItems; ++k)
            appendCell(item.SubItems.at(k), false);
        endLine();
    }
    bytes.writeTo(out);
    return out.commit();
}

bool CanonicalInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n > 0 && text.at(0) == u'-')
        i = 1;
    const qsizetype digits = n - i;
    if (digits < 1 || digits > 15)
        return false;
    if (text.at(i) == u'0')
        return digits == 1 && i == 0; // "0", never "-0" or "007"
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void AppendClipboardRow(QString& out, const TListItem& item)
{
    out += item.Caption;
    for (const QString& sub : item.SubItems) {
        out += u'\t';
        out += sub;
    }
    out += u"\r\n"_s;
}

QList<QStringList> ParsePastedText(const QString& text)
{
    QList<QStringList> rows;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        const bool end = i == n;
        if (!end && text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        if (end && start == n)
            break; // the text ended with a line end (or is empty): no further row
        rows.append(text.mid(start, i - start).split(u'\t'));
        if (!end && text.at(i) == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    return rows;
}

QString XmlSafe(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (invalidInXml(c.unicode()) || c.isSurrogate())
            break;
    }
    if (i == n)
        return text;
    QString safe = text;
    for (; i < n; ++i) {
        const QChar c = safe.at(i);
        if (c.isHighSurrogate() && i + 1 < n && safe.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (invalidInXml(c.unicode()) || c.isSurrogate())
            safe[i] = QChar(0xFFFD);
    }
    return safe;
}

} // namespace ListExport
