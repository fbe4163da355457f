/*
 * Text helpers for whois answers and queries, keeping no state between calls. They decode answer
 * bytes line by line, cut them at a line limit, split them into lines and build the one-line
 * query. They also pull referral server texts out of the lines. parseServer turns a server text
 * into an Endpoint only when the host passes isHostName (built on isHostLabel and isAllDigits) or
 * is a dotted address, and any port is in range.
 */
#include "names/WhoisText.h"

#include <QStringDecoder>

#include "core/ip_misc.h"
#include "core/stools.h"
#include "framework/NumberText.h"

using namespace Qt::StringLiterals;

namespace Whois {

namespace {

    constexpr qsizetype kMaxHostName = 253;
    constexpr qsizetype kMaxLabel = 63;

    // The text of a line up to its first CR, without blanks around it.
    QString upToCr(const QString& text)
    {
        const qsizetype cr = text.indexOf(u'\r');
        return (cr >= 0 ? text.left(cr) : text).trimmed();
    }

    bool isHostLabel(QStringView label)
    {
        // Hyphens may appear only inside a label, and an empty label (as from "a..b" or a leading
        // dot) fails here.
        if (label.isEmpty() || label.size() > kMaxLabel || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                || u == u'-';
            if (!ok)
                return false;
        }
        return true;
    }

    bool isAllDigits(QStringView text)
    {
        for (const QChar c : text) {
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return false;
        }
        return true;
    }

    bool isHostName(QString host)
    {
        // One trailing dot is allowed. "a.." keeps one dot and yields an empty last label, which
        // fails.
        if (host.endsWith(u'.'))
            host.chop(1);
        if (host.isEmpty() || host.size() > kMaxHostName)
            return false;
        const QStringList labels = host.split(u'.');
        for (const QString& label : labels) {
            if (!isHostLabel(label))
                return false;
        }
        // An all-digit final label would be read as a numeric address ("10.1" is 10.0.0.1).
        return !isAllDigits(labels.last());
    }

} // namespace

QString decodeAnswer(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stateless decoding judges this slice alone. On any invalid sequence the whole slice is read
    // as Latin-1, which maps every byte to one character.
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString decodeAnswerLines(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        // Each slice runs up to and including its LF, so the LF stays in the text. The text after
        // the last LF is one final slice.
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        text += decodeAnswer(bytes.sliced(start, end - start));
        start = end;
    }
    return text;
}

QByteArray firstLines(const QByteArray& bytes, int maxLines, bool* cut)
{
    qsizetype end = 0;
    // Trace: "a\nb\nc" with maxLines 2 stops after "b\n" at end 4. The size is 5, so cut is true
    // and "a\nb\n" is returned. With "a\nb\n", end reaches 4, equal to the size, so there is no
    // cut. With maxLines 0, any non-empty input is cut whole.
    for (int line = 0; line < maxLines; ++line) {
        const qsizetype lf = bytes.indexOf('\n', end);
        if (lf < 0) {
            end = bytes.size(); // the last line, without its LF
            break;
        }
        end = lf + 1;
    }
    if (cut)
        *cut = end < bytes.size();
    return bytes.left(end);
}

QString cutAnswerLine(int maxLines)
{
    return u"The rest of the answer was cut: it has more than "_s + FormatCount(quint64(maxLines))
        + u" lines"_s;
}

QByteArray queryLine(const QString& query)
{
    qsizetype end = 0;
    // Stops at the first CR or LF, so "a\nb" is sent as "a\r\n" and a query never carries a second
    // line.
    while (end < query.size() && query[end] != u'\r' && query[end] != u'\n')
        ++end;
    return query.left(end).toUtf8() + "\r\n";
}

QStringList SplitAnswerLines(const QString& answer)
{
    QStringList lines = answer.split(u'\n');
    // A final LF ends the last line; it does not start an empty one (an empty answer keeps its one line).
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> domainReferral(const QStringList& lines)
{
    const QString marker = u"Whois Server: "_s;
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString server = upToCr(line.mid(at + marker.size()));
        // Only the first marker line is looked at; if it names no server, later lines are not
        // tried.
        return server.isEmpty() ? std::nullopt : std::optional<QString>(server);
    }
    return std::nullopt;
}

std::optional<QString> addressReferral(const QStringList& lines)
{
    const QString scheme = u"whois://"_s;
    for (const QString& line : lines) {
        if (!line.contains(u"ReferralServer"_s))
            continue;
        const qsizetype at = line.indexOf(scheme);
        QString server = at >= 0 ? line.mid(at + scheme.size()) : line;
        if (server.startsWith(u"//"_s))
            server.remove(0, 2);
        server = upToCr(server);
        return server.isEmpty() ? std::nullopt : std::optional<QString>(server);
    }
    return std::nullopt;
}

std::optional<Endpoint> parseServer(const QString& serverText)
{
    Endpoint endpoint;
    // The host ends at the first colon. "host:", a port of more than five characters, or one with
    // a non-digit gives nullopt. "host:70000" passes the digit check but fails the range.
    const qsizetype colon = serverText.indexOf(u':');
    endpoint.host = colon >= 0 ? serverText.left(colon) : serverText;
    if (colon >= 0) {
        const QString portText = serverText.mid(colon + 1);
        if (portText.isEmpty() || portText.size() > 5 || !isAllDigits(portText))
            return std::nullopt;
        const uint port = portText.toUInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        endpoint.port = quint16(port);
    }
    if (!DottedToIP(endpoint.host) && !isHostName(endpoint.host))
        return std::nullopt;
    return endpoint;
}

QString serverLabel(const QString& serverText)
{
    return TextBetween(serverText, u"whois."_s, u".net"_s).toUpper();
}

MemoFocus memoFocus(const QStringList& lines, const QString& domain)
{
    // An empty domain skips both cased forms, leaving only "egistrant". Example: a match in
    // lines[5] gives caret 5 and scroll 4; a match in lines[1] gives caret 1 and scroll 0.
    const QString wanted[] = { domain.toUpper(), domain.toLower(), u"egistrant"_s };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const QString& text : wanted) {
            // Only the first occurrence counts, and it must come after the line's first character.
            if (!text.isEmpty() && lines[i].indexOf(text) > 0)
                return { int(i), i >= 2 ? int(i - 1) : 0 };
        }
    }
    // With no match, 10 lines give scroll 9, and an empty list keeps scroll at 0 through qMax.
    return { -1, int(qMax<qsizetype>(lines.size() - 1, 0)) };
}

QList<FocusQueryItem> focusQueryItems(const QStringList& lines)
{
    const QString marker = u"(NET-"_s;
    QList<FocusQueryItem> items;
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        FocusQueryItem item;
        item.name = u"mnuFQ"_s + QString::number(items.size());
        // at - 1 drops the character before "(NET-", and a marker at position 0 gives an empty
        // caption.
        item.caption = line.left(qMax<qsizetype>(at - 1, 0));
        item.hint = TextBetween(line, u"("_s, u")"_s);
        items.append(item);
    }
    return items;
}

} // namespace Whois
