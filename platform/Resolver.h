#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The system resolver's reverse look-up (getnameinfo with NI_NAMEREQD: /etc/hosts, DNS and the
// rest of nsswitch). It may block for seconds.
namespace Resolver {

// The name of an IPv4 address (network byte order) as the resolver gives it, or nullopt when it
// has none; why then gets the resolver's reason ("Name or service not known").
std::optional<QByteArray> reverseName(quint32 addressNetworkOrder, QString* why = nullptr);

// A host name's bytes as text: UTF-8 (a name from /etc/hosts or a DNS label may hold any bytes),
// or Latin-1 when the bytes are not valid UTF-8, so no byte is lost. Nothing is removed here;
// the caller cleans the text before showing it.
QString decodeHostName(QByteArrayView bytes);

// The IPv4 name servers of a resolv.conf text, in file order: the address of each "nameserver"
// line. Comments ("#" or ";" first on a line), other keywords and entries that are not a dotted
// IPv4 address (IPv6 servers, names) are skipped.
QStringList nameServers(QByteArrayView resolvConfText);

// The name servers the C library's resolver uses: nameServers() of the file (resolv.conf(5));
// empty when it cannot be read.
QStringList systemNameServers(const QString& resolvConf = QStringLiteral("/etc/resolv.conf"));

} // namespace Resolver
