/*
 * Reads this process's effective Linux capability set, from the capget system call when the real
 * /proc is meant, otherwise from the CapEff field of a status file. holds tests one bit of that
 * set and capName gives the capability's kernel name.
 */
#include "platform/Capabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QList>

namespace Capabilities {

namespace {

    std::optional<quint64> capgetEffective()
    {
        __user_cap_header_struct header {};
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0; // this thread
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return std::nullopt;
        // Version 3 splits the set into two 32-bit words; bit 12 of the first, CAP_NET_ADMIN,
        // gives the mask 0x1000.
        return quint64(data[0].effective) | (quint64(data[1].effective) << 32);
    }

    std::optional<quint64> statusEffective(const QString& procRoot)
    {
        QFile file(procRoot + QStringLiteral("/self/status"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return parseCapEff(file.readAll());
    }

} // namespace

std::optional<quint64> parseCapEff(const QByteArray& statusText)
{
    // /proc/<pid>/status: "CapEff:\t<16 hex digits>", one field a line.
    for (const QByteArray& line : statusText.split('\n')) {
        if (!line.startsWith("CapEff:"))
            continue;
        // Skips the 7 characters of "CapEff:", so "CapEff:\t0000000000001000" gives 0x1000.
        const QByteArray digits = line.mid(7).trimmed();
        bool ok = false;
        const qulonglong value = digits.toULongLong(&ok, 16);
        // An empty field is refused too; only the first CapEff line is read.
        if (!ok || digits.isEmpty())
            return std::nullopt;
        return quint64(value);
    }
    return std::nullopt;
}

std::optional<quint64> effectiveSet(const QString& procRoot)
{
    // capget reads the real process, so any other root, such as a test directory, is read from its
    // status file.
    if (procRoot == QLatin1String("/proc")) {
        if (auto set = capgetEffective())
            return set;
    }
    return statusEffective(procRoot);
}

bool holds(Cap cap)
{
    const auto set = effectiveSet();
    // A set that cannot be read means the capability is not held.
    return set && (*set & (quint64(1) << int(cap))) != 0;
}

QString capName(Cap cap)
{
    switch (cap) {
    case Cap::DacReadSearch:
        return QStringLiteral("CAP_DAC_READ_SEARCH");
    case Cap::NetAdmin:
        return QStringLiteral("CAP_NET_ADMIN");
    case Cap::SysPtrace:
        return QStringLiteral("CAP_SYS_PTRACE");
    }
    // Reached only for values outside the enum, giving an empty name.
    return {};
}

} // namespace Capabilities
