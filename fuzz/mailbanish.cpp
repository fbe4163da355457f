// Fuzzes the two places where outside text (a host name from the resolver, typed addresses) is
// written to something another program parses: the hosts-file line of banish and the e-mail
// message. Whatever the text, a banish line that is accepted is "0.0.0.0 " and one word of host-name
// characters, and an accepted message has exactly its eight header lines, each ended by CRLF, before
// the blank line, and no bare CR or LF anywhere.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "rules/unBanish.h"
#include "rules/unSendMail.h"

namespace {

void checkBanish(const QString& text)
{
    const BanishName checked = CheckBanishHost(text);
    if (!checked.ok())
        return;
    const QString line = BanishLine(checked.name);
    if (!line.startsWith(QStringLiteral("0.0.0.0 ")) || line.size() > 8 + 254)
        std::abort();
    for (const QChar c : line.mid(8)) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'_' || c == u'.';
        if (!allowed)
            std::abort();
    }
}

void checkMessage(const QString& subject, const QString& to, const QString& body)
{
    const MailRecipients recipients = ParseRecipients(to);
    if (!recipients.ok())
        return;
    const MailText text = BuildMailMessage(QStringLiteral("q@h.example"), recipients.addresses, subject, body,
        QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    if (!text.ok())
        return;
    const QByteArray& data = text.data;
    // Every CR is followed by LF and every LF preceded by CR.
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n'))
            std::abort();
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
            std::abort();
    }
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0 || data.left(end + 2).count("\r\n") != 8 || !data.endsWith("\r\n"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkBanish(text);
    // The input split in three at the first two NULs: subject, recipients, body.
    const QStringList parts = text.split(QChar(0));
    checkMessage(parts.value(0), parts.value(1, QStringLiteral("a@example.org")), parts.value(2, text));
    return 0;
}
