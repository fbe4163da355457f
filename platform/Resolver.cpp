/*
 * Asks the C library's resolver for an IPv4 address's name, turns the returned name bytes into
 * text, and extracts IPv4 name server addresses from a resolv.conf text or file; the functions
 * keep no shared state.
 */
#include "platform/Resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QStringDecoder>

#include "platform/CancelFlag.h"

namespace Resolver {

std::optional<QByteArray> reverseName(quint32 addressNetworkOrder, QString* why)
{
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addressNetworkOrder;
    char host[NI_MAXHOST] = {};
    const int status = ::getnameinfo(
        reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    // EAI_SYSTEM means the reason is in errno; every other status has its own text from
    // gai_strerror.
    if (status != 0) {
        if (why)
            *why = status == EAI_SYSTEM ? NetWait::errorText(errno)
                                        : QString::fromLocal8Bit(::gai_strerror(status));
        return std::nullopt;
    }
    // A zero status that leaves the buffer empty still counts as no name.
    if (host[0] == '\0') {
        if (why)
            *why = QString::fromLocal8Bit(::gai_strerror(EAI_NONAME));
        return std::nullopt;
    }
    return QByteArray(host, qsizetype(::strnlen(host, sizeof host)));
}

QString decodeHostName(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // One invalid UTF-8 sequence sends the whole name to Latin-1, which maps each byte to one
    // character.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QStringList nameServers(QByteArrayView resolvConfText)
{
    QStringList servers;
    for (const QByteArray& rawLine : resolvConfText.toByteArray().split('\n')) {
        const QByteArray line = rawLine.simplified();
        if (!line.startsWith("nameserver "))
            continue;
        // The address is the line's second word; anything after it is ignored, as the resolver does.
        QByteArray address = line.mid(qsizetype(sizeof "nameserver"));
        // mid() above skipped sizeof "nameserver", 11 with the NUL, which is the length of
        // "nameserver ".
        if (const qsizetype blank = address.indexOf(' '); blank >= 0)
            address.truncate(blank);
        in_addr parsed {};
        // A host name or an IPv6 address fails inet_pton and is dropped.
        if (::inet_pton(AF_INET, address.constData(), &parsed) == 1)
            servers.append(QString::fromLatin1(address));
    }
    return servers;
}

QStringList systemNameServers(const QString& resolvConf)
{
    QFile file(resolvConf);
    // resolv.conf is small; a larger file is not one.
    constexpr qint64 kMaxSize = 1 << 20;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return nameServers(file.read(kMaxSize));
}

} // namespace Resolver
