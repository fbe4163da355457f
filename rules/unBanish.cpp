#include "rules/unBanish.h"

#include <cerrno>

#include <QStringList>
#include <QUrl>

#include "platform/HostsFile.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxName = 253;
constexpr qsizetype kMaxLabel = 63;

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

bool isLabelChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
        || u == u'_';
}

bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// An address, not a name: something with a ":" (IPv6) or dotted numbers (IPv4, also the short
// forms the resolver takes, such as 10.1): a name whose last label is all digits is no host name.
bool looksLikeAddress(const QString& text)
{
    if (text.contains(u':'))
        return true;
    QString name = text;
    if (name.endsWith(u'.'))
        name.chop(1);
    const QStringList labels = name.split(u'.');
    return isDigits(labels.last());
}

// What is wrong with an ASCII host name, or an empty text.
QString nameFault(const QString& name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            return u"it holds a control character or a line break"_s;
        if (u == u' ' || u == u'\t')
            return u"it holds a blank"_s;
        if (u == u'#')
            return u"it holds a \"#\""_s;
        if (u != u'.' && !isLabelChar(c))
            return u"it holds the character \""_s + c
                + u"\"; only letters, digits, \"-\", \"_\" and \".\" may be used"_s;
    }
    QString body = name;
    if (body.endsWith(u'.'))
        body.chop(1);
    if (body.size() > kMaxName)
        return u"it is longer than 253 characters"_s;
    for (const QString& label : body.split(u'.')) {
        if (label.isEmpty())
            return u"it has an empty part between dots"_s;
        if (label.size() > kMaxLabel)
            return u"a part between dots is longer than 63 characters"_s;
        if (label.startsWith(u'-') || label.endsWith(u'-'))
            return u"a part between dots begins or ends with \"-\""_s;
    }
    return {};
}

// The reason for an error number, and what is needed where rights are missing.
QString fileFault(const QString& fileName, const HostsFile::AppendResult& result)
{
    const QString reason = qt_error_string(result.error);
    const QString step = QString::fromLatin1(result.step);
    QString text
        = (step == u"open"_s ? u"Cannot open "_s : u"Cannot write "_s) + fileName + u": "_s + reason + u'.';
    switch (result.error) {
    case EACCES:
    case EPERM:
        text += u" Adding a line to the hosts file needs the right to write it: run Quorvel as root, or give"
                u" your user write access to "_s
            + fileName + u'.';
        break;
    case EROFS:
        text += u" The file is on a read-only file system; it has to be changed where it is mounted from."_s;
        break;
    case ENOENT:
        text += u" There is no hosts file to add the line to."_s;
        break;
    default:
        break;
    }
    return text;
}

} // namespace

BanishName CheckBanishHost(const QString& host)
{
    if (host.isEmpty())
        return { {}, u"Enter a host name."_s };
    // Control characters first: a name with a line break must never be echoed as if it were one.
    for (const QChar c : host) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return {
                {},
                u"This is not a host name that can be banished: it holds a control character or a line break."_s
            };
    }
    const QString shown = u'"' + host + u'"';
    if (looksLikeAddress(host))
        return { {}, shown + u" is an address; only host names can be banished."_s };
    QString name = host;
    if (!isAscii(name)) {
        // An international name goes to the file in the form resolvers look up.
        const QByteArray ace = QUrl::toAce(name, QUrl::AceTransitionalProcessing);
        if (ace.isEmpty())
            return { {}, shown + u" is not a valid host name."_s };
        name = QString::fromLatin1(ace);
    }
    if (const QString fault = nameFault(name); !fault.isEmpty())
        return { {}, shown + u" is not a valid host name: "_s + fault + u'.' };
    return { name, {} };
}

QString BanishLine(const QString& name)
{
    return u"0.0.0.0 "_s + name;
}

QString BanishHost(const QString& fileName, const QString& host)
{
    const BanishName checked = CheckBanishHost(host);
    if (!checked.ok())
        return checked.error;
    const HostsFile::AppendResult result
        = HostsFile::appendLine(fileName, BanishLine(checked.name).toLatin1());
    return result ? QString() : fileFault(fileName, result);
}
