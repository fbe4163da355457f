#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The local machine's name and address as the program shows them.
namespace LocalIdentity {

// The account name of the real user id from the password database ($USER when it has none).
QString userName();

// The host name from gethostname; empty on failure.
QString hostName();

// The dotted IPv4 address of the interface that carries the default route: the route from
// <procRoot>/net/route, the address from getifaddrs. Empty when there is no default route or
// the interface has no IPv4 address.
QString localAddress(const QString& procRoot = QStringLiteral("/proc"));

// The machine's own IPv4 address, dotted, as the program shows and serves it: the address of the
// default route's interface (localAddress); without a default route, the first IPv4 address of an
// interface that is up and not a loopback; without any, the loopback address "127.0.0.1". Never
// empty.
QString ownAddress(const QString& procRoot = QStringLiteral("/proc"));

// The interface of the IPv4 default route in the text of /proc/net/route: among the lines that
// are up with destination and mask 0, the one with the lowest metric (the first on a tie).
std::optional<QString> defaultRouteInterface(const QByteArray& routeText);

// The first IPv4 address of a network interface, dotted; empty when it has none.
QString interfaceAddress(const QString& interfaceName);

// The interface that holds an IPv4 address (dotted), from getifaddrs; empty when none does.
QString interfaceHoldingAddress(const QString& address);

// The hardware address of an interface as six upper-case hexadecimal pairs joined by "-"
// ("00-1A-2B-3C-4D-5E"), from the kernel's link table of this network namespace (getifaddrs,
// AF_PACKET); empty when the interface has no six-byte hardware address.
QString hardwareAddress(const QString& interfaceName);

} // namespace LocalIdentity
