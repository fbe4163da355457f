#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The Linux capabilities that stand for the privileges the program asks for: reading other
// users' sockets and processes needs CAP_SYS_PTRACE and CAP_DAC_READ_SEARCH, closing
// connections needs CAP_NET_ADMIN.
namespace Capabilities {

enum class Cap : int {
    DacReadSearch = 2, // CAP_DAC_READ_SEARCH
    NetAdmin = 12, // CAP_NET_ADMIN
    SysPtrace = 19, // CAP_SYS_PTRACE
};

// Whether this process holds the capability in its effective set (capget; /proc/self/status
// when that fails).
bool holds(Cap cap);
// The effective set of this process as a bit mask (bit n = capability n).
std::optional<quint64> effectiveSet(const QString& procRoot = QStringLiteral("/proc"));
// The "CapEff:" field of a /proc/<pid>/status text.
std::optional<quint64> parseCapEff(const QByteArray& statusText);

QString capName(Cap cap);

} // namespace Capabilities
