#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

// IPv4 address and name conversion. Addresses are 32-bit values in network byte order, as the
// connection table rows hold them. HostToIP and IPToHost may block on the resolver: call them
// from worker threads, never on the GUI thread during a refresh.

// The dotted decimal text of the four bytes, most significant (first in network order) first.
QString IPToStr(quint32 addressNetworkOrder);
// A dotted address is converted directly; otherwise the name is resolved and its first IPv4
// address returned. 0xFFFFFFFF (-1) on failure and for an empty text.
quint32 HostToIP(const QString& host);
// The reverse-resolved name of an address, or its dotted text when it has none.
QString IPToHost(quint32 addressNetworkOrder);

// The address of a strict dotted text: four decimal numbers 0..255, nothing else (no blanks,
// no shorthand forms such as "10.1"); nullopt for any other text. Never resolves.
std::optional<quint32> DottedToIP(const QString& text);

// The value HostToIP gives on failure.
constexpr quint32 kInvalidAddress = 0xFFFFFFFFu;
