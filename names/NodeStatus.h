#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The NetBIOS node-status query (RFC 1002, 4.2.17 and 4.2.18) and the text it gives: the table
// that "nbtstat -A" prints, with CR LF line ends, so the workgroup and MAC readers of that text
// work on our own answer.
namespace NodeStatus {

// The NetBIOS name service port.
constexpr quint16 kPort = 137;

// The request for the name table of whoever receives it: the wildcard name "*" (padded with NULs
// to 16 bytes, first-level encoded to 32 letters), type NBSTAT (0x21), class IN.
QByteArray buildRequest(quint16 id);

// One entry of the name table.
struct Name {
    QByteArray name; // 15 bytes, as sent (blank padded)
    quint8 suffix = 0; // the 16th byte: the name's type (<00>, <20>, <1E> ...)
    quint16 flags = 0; // NAME_FLAGS: 0x8000 group, 0x1000 deregistered, 0x0800 conflict, 0x0400 active
    bool isGroup() const { return flags & 0x8000; }
};

struct Reply {
    std::vector<Name> names;
    // The unit id (the MAC address) that follows the names; nullopt when the answer ends first.
    std::optional<std::array<quint8, 6>> unitId;
};

// Reads a node-status answer to request `id`. Every count and length is checked against the bytes
// received: nullopt for another id, a request, an error code, a record that is not NBSTAT, a name
// or a record data length past the end, or a name count that the data does not hold.
std::optional<Reply> parseReply(QByteArrayView datagram, quint16 id);

// The name table as nbtstat prints it, for the local address the query went out from:
// the "Node IpAddress" heading, a line per name ("    WORKGROUP      <00>  GROUP       Registered",
// bytes outside printable ASCII shown as "."), then "    MAC Address = 00-11-22-33-44-55".
QString formatTable(const QString& localAddress, const Reply& reply);
// nbtstat's text when nobody answered: the heading, then "    Host not found.".
QString formatHostNotFound(const QString& localAddress);
// The text when the query could not be made at all (no socket, no route).
QString formatNotRun();

} // namespace NodeStatus
