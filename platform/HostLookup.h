#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

class CancelFlag;

// The system resolver's forward look-up (getaddrinfo: /etc/hosts, DNS and the rest of nsswitch)
// with a deadline and a cancel flag. getaddrinfo cannot be interrupted, so a name is resolved on
// a short-lived thread of its own while the caller waits; a caller that stops waiting leaves that
// thread to end on its own, touching nothing of the caller's. Dotted addresses need no thread.
namespace HostLookup {

enum class Family {
    Any,
    IPv4,
};

struct Result {
    enum class Status {
        Ok,
        NotFound,
        TimedOut,
        Cancelled,
    };
    Status status = Status::NotFound;
    // Each a struct sockaddr_in or sockaddr_in6 with the port set, in the resolver's order.
    std::vector<QByteArray> addresses;
    // Why nothing was found ("Name or service not known"); empty on success.
    QString errorText;
};

// The stream-socket addresses of host (a name or a numeric address) for port.
Result resolve(
    const QString& host, quint16 port, Family family, QDeadlineTimer deadline, const CancelFlag* cancel);

// The IPv4 address (network byte order) of an entry of Result::addresses; nullopt for IPv6.
std::optional<quint32> ipv4Of(const QByteArray& address);

// The numeric text of an entry of Result::addresses ("10.0.0.1", "2001:db8::1").
QString textOf(const QByteArray& address);

} // namespace HostLookup
