#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The system resolver's reverse look-up (getnameinfo with NI_NAMEREQD: /etc/hosts, DNS and the
// rest of nsswitch). It may block for seconds.
namespace Resolver {

// The name of an IPv4 address (network byte order) as the resolver gives it, or nullopt when it
// has none.
std::optional<QByteArray> reverseName(quint32 addressNetworkOrder);

// A host name's bytes as text: UTF-8 (a name from /etc/hosts or a DNS label may hold any bytes),
// or Latin-1 when the bytes are not valid UTF-8, so no byte is lost. Nothing is removed here;
// the caller cleans the text before showing it.
QString decodeHostName(QByteArrayView bytes);

} // namespace Resolver
