/*
 * Checks e-mail addresses and builds the text of rule and test e-mails, ending with the byte
 * message handed to the SMTP client. ParseRecipients and MailSenderAddress turn settings and the
 * host name into addresses that IsMailAddress accepts. BuildEmailBody joins the alert texts with
 * CR separators. BuildMailMessage checks every header value and address first, then splits the
 * body into lines and picks 7bit or quoted-printable for all of them. Header values are checked to
 * be printable ASCII before they are written, and this is what makes their Latin-1 conversion
 * lossless.
 */
#include "rules/unSendMail.h"
#include "framework/Product.h"

#include "rules/RuleActions.h"
#include "rules/RuleText.h"
#include "rules/unAlerts.h"
#include "rules/unBanish.h"

using namespace Qt::StringLiterals;

namespace {

// RFC 5322: a line of a message is at most 998 characters; quoted-printable lines at most 76.
constexpr qsizetype kMaxLine = 998;
constexpr qsizetype kMaxQpLine = 76;
constexpr qsizetype kMaxAddress = 254;

// The atext set of a dot-atom: letters, digits and these symbols. "@", quotes, blanks and brackets
// are left out, so they make a local part invalid.
bool isAtomChar(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(QChar(c));
}

// Splits a text at every CR, LF or CRLF; a final line break ends the last line (no empty line after).
QStringList bodyLines(const QString& body)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            // A CR followed by LF is one break, so "a\r\nb\n" gives ["a","b"], while "a\n\nb"
            // keeps the empty middle line: ["a","","b"]. An empty body gives no lines.
            if (c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

bool fitsSevenBit(const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines) {
        if (line.size() > kMaxLine)
            return false;
        for (const char c : line) {
            const auto u = static_cast<unsigned char>(c);
            // Tab is the only control character allowed. A byte of 0x80 or more, meaning any
            // non-ASCII UTF-8, forces quoted-printable for the whole body.
            if (u >= 0x80 || (u < 0x20 && u != '\t') || u == 0x7F)
                return false;
        }
    }
    return true;
}

// One line in quoted-printable (RFC 2045 6.7), with soft line breaks to keep lines at 76.
QByteArray quotedPrintable(const QByteArray& line)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    qsizetype width = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto u = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        char token[3] = { char(u), 0, 0 };
        qsizetype size = 1;
        // Printable ASCII other than "=" passes as it is. A space or tab passes too, unless it
        // ends the line; then it becomes "=20" or "=09", so it is not lost as trailing white
        // space.
        if (!((u >= 33 && u <= 126 && u != '=') || ((u == ' ' || u == '\t') && !last))) {
            token[0] = '=';
            token[1] = hex[u >> 4];
            token[2] = hex[u & 0x0F];
            size = 3;
        }
        // The soft break "=" counts in the line's width.
        if (width + size > kMaxQpLine - 1) {
            // The break goes in before a token that would pass 75 characters, so each encoded line
            // holds at most 75 characters plus "=". For example, at width 74 the 3-character "=C3"
            // moves to a new line. A token at width 0 never breaks.
            out += "=\r\n";
            width = 0;
        }
        out.append(token, size);
        width += size;
    }
    return out;
}

// Printable ASCII only: no CR, LF or other control character can reach the header block.
QString headerFault(const QString& name, const QString& value)
{
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n')
            return u"the "_s + name + u" holds a line break"_s;
        if (u < 0x20 || u > 0x7E)
            return u"the "_s + name + u" holds a character that cannot stand in a mail header"_s;
    }
    // The limit is 918 characters (998 minus 80), checked only after the character test has
    // passed.
    if (value.size() > kMaxLine - 80)
        return u"the "_s + name + u" is too long"_s;
    return {};
}

} // namespace

QString MailSenderAddress(const QString& localHostName)
{
    const BanishName host = CheckBanishHost(localHostName);
    // When the host name is rejected, the domain is left empty, so IsMailAddress fails on the "@"
    // at the end, and the localhost address is used.
    QString address = u"quorvel@"_s + (host.ok() ? host.name : QString());
    if (address.endsWith(u'.'))
        address.chop(1);
    // A trailing dot is chopped first, so "host.example." becomes "host.example" before the check.
    return IsMailAddress(address) ? address : u"quorvel@localhost"_s;
}

bool IsMailAddress(const QString& address)
{
    if (address.size() > kMaxAddress)
        return false;
    const qsizetype at = address.lastIndexOf(u'@');
    // at is -1 when there is no "@" and 0 when the local part is empty. Both fail, as does an "@"
    // at the end. Because the last "@" is taken, any earlier "@" falls into the local part and
    // fails the atom test.
    if (at <= 0 || at == address.size() - 1)
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    // Local part: dot-atom (no leading, trailing or double dots).
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(u".."_s))
        return false;
    for (const QChar c : local) {
        if (c != u'.' && !isAtomChar(c.unicode()))
            return false;
    }
    // Domain: host-name labels, as the hosts file takes them, and no trailing dot.
    if (domain.endsWith(u'.'))
        return false;
    for (const QChar c : domain) {
        if (c.unicode() > 0x7F)
            return false;
    }
    // The domain must pass the same check as the hosts-file names, and must also have no
    // underscore.
    const BanishName checked = CheckBanishHost(domain);
    return checked.ok() && !domain.contains(u'_');
}

MailRecipients ParseRecipients(const QString& text)
{
    MailRecipients result;
    QString part;
    const auto take = [&result](const QString& raw) {
        const QString address = raw.trimmed();
        if (address.isEmpty() || !result.ok())
            return;
        if (!IsMailAddress(address)) {
            result.error = u'"' + RuleText::oneLine(address) + u"\" is not an e-mail address"_s;
            return;
        }
        result.addresses.append(address);
    };
    for (const QChar c : text) {
        if (c == u';' || c == u',') {
            take(part);
            part.clear();
        } else {
            part += c;
        }
    }
    take(part);
    if (result.ok() && result.addresses.isEmpty())
        result.error = u"there is no recipient address"_s;
    return result;
}

QString StatusServerUrl(const QString& localAddress, int port)
{
    return u"http://"_s + localAddress + u':' + QString::number(port) + u'/';
}

QString BuildEmailBody(const RuleEmail& mail, const QDateTime& now, const QString& serverUrl)
{
    // Each "\r\r" yields an empty line once bodyLines splits at every CR.
    QString body = RuleText::dateTime(now) + u"\r\r"_s
        + AlertRuleBody(mail.rowIndex, mail.row.RemoteHost, mail.ruleNumber) + u"\r\r"_s
        + u"Actions taken: \r"_s + u"==================\r"_s
        + AlertActionsText(mail.rule, mail.row.RuleIcon, mail.done);
    if (!serverUrl.isEmpty())
        body += u"\rServer up at "_s + serverUrl;
    return body;
}

MailText BuildMailMessage(const QString& from, const QStringList& to, const QString& subject,
    const QString& body, const QDateTime& date)
{
    MailText result;
    const QString toText = to.join(u", "_s);
    const std::pair<QString, QString> headers[]
        = { { u"sender address"_s, from }, { u"recipient list"_s, toText }, { u"subject"_s, subject } };
    for (const auto& [name, value] : headers) {
        // Header values are checked before addresses. A CR or LF in the sender is therefore
        // reported as a line break, not as a bad address.
        if (QString fault = headerFault(name, value); !fault.isEmpty()) {
            result.error = fault;
            return result;
        }
    }
    if (!IsMailAddress(from)) {
        result.error
            = u"the sender address \""_s + RuleText::oneLine(from) + u"\" is not an e-mail address"_s;
        return result;
    }
    for (const QString& address : to) {
        if (!IsMailAddress(address)) {
            result.error = u'"' + RuleText::oneLine(address) + u"\" is not an e-mail address"_s;
            return result;
        }
    }
    // This test comes after the loop, which does nothing on an empty list. An empty join also
    // passes headerFault, so this is the only place an empty list is caught.
    if (to.isEmpty()) {
        result.error = u"there is no recipient address"_s;
        return result;
    }

    QList<QByteArray> lines;
    for (const QString& line : bodyLines(body))
        lines.append(line.toUtf8());
    // One decision covers every line, so a single non-ASCII line or a line over 998 bytes encodes
    // the whole body as quoted-printable.
    const bool sevenBit = fitsSevenBit(lines);

    QByteArray& out = result.data;
    const auto header = [&out](const char* name, const QString& value) {
        out += name;
        out += ": ";
        // Lossless here, since headerFault has already kept every value to printable ASCII.
        out += value.toLatin1();
        out += "\r\n";
    };
    header("From", from);
    header("Sender", from);
    header("To", toText);
    header("Subject", subject);
    // The one header value not checked by headerFault, since it comes from Qt's RFC 2822 date
    // format.
    header("Date", date.toString(Qt::RFC2822Date));
    header("MIME-Version", u"1.0"_s);
    header("Content-Type", u"text/plain; charset=utf-8"_s);
    header("Content-Transfer-Encoding", sevenBit ? u"7bit"_s : u"quoted-printable"_s);
    out += "\r\n";
    for (const QByteArray& line : lines) {
        // Each line gets its own CRLF, so a body of CR-separated lines goes out with CRLF breaks
        // in either encoding.
        out += sevenBit ? line : quotedPrintable(line);
        out += "\r\n";
    }
    return result;
}

QString TestEmailBody()
{
    return u"This is a test email from "_s + Product::title() + u'.';
}
