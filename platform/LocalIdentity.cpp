#include "platform/LocalIdentity.h"

#include <pwd.h>

#include <climits>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <QStringList>

namespace LocalIdentity {

QString userName()
{
    // The account of the real user id; the environment can lie, the password database does not.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

namespace {

    constexpr unsigned kRouteUp = 0x0001; // RTF_UP

    // The first answer `pick` gives for an entry of the kernel's address list (getifaddrs: the
    // interfaces' IPv4 and IPv6 addresses and their link-layer addresses); empty when none.
    template <class Pick> QString findAddress(Pick pick)
    {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0)
            return {};
        std::optional<QString> found;
        for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
            if (entry->ifa_addr)
                found = pick(*entry);
        }
        ::freeifaddrs(list);
        return found.value_or(QString());
    }

    std::optional<quint32> hexField(const QByteArray& field)
    {
        bool ok = false;
        const uint value = field.toUInt(&ok, 16);
        return ok ? std::optional<quint32>(value) : std::nullopt;
    }

} // namespace

QString hostName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buffer);
}

std::optional<QString> defaultRouteInterface(const QByteArray& routeText)
{
    // /proc/net/route, one route a line after the header, fields separated by tabs:
    // (1) Iface (2) Destination (3) Gateway (4) Flags (5) RefCnt (6) Use (7) Metric (8) Mask ...
    // Addresses are hexadecimal in host byte order.
    std::optional<QString> best;
    quint32 bestMetric = 0;
    const QList<QByteArray> lines = routeText.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const auto destination = hexField(fields[1]);
        const auto flags = hexField(fields[3]);
        const auto mask = hexField(fields[7]);
        bool metricOk = false;
        const uint metric = fields[6].toUInt(&metricOk, 10);
        if (!destination || !flags || !mask || !metricOk || fields[0].isEmpty())
            continue;
        if (*destination != 0 || *mask != 0 || !(*flags & kRouteUp))
            continue;
        if (!best || metric < bestMetric) {
            best = QString::fromLocal8Bit(fields[0]);
            bestMetric = metric;
        }
    }
    return best;
}

QString interfaceAddress(const QString& interfaceName)
{
    const QByteArray wanted = interfaceName.toLocal8Bit();
    return findAddress([&wanted](const ifaddrs& entry) -> std::optional<QString> {
        if (entry.ifa_addr->sa_family != AF_INET || wanted != entry.ifa_name)
            return std::nullopt;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry.ifa_addr);
        if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            return std::nullopt;
        return QString::fromLatin1(text);
    });
}

QString localAddress(const QString& procRoot)
{
    QFile file(procRoot + QStringLiteral("/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto interfaceName = defaultRouteInterface(file.readAll());
    return interfaceName ? interfaceAddress(*interfaceName) : QString();
}

QString ownAddress(const QString& procRoot)
{
    if (QString address = localAddress(procRoot); !address.isEmpty())
        return address;
    // No default route: an address of an interface that is up and leads somewhere else than this
    // machine, as the machine's name would resolve to on a network without a gateway.
    QString address = findAddress([](const ifaddrs& entry) -> std::optional<QString> {
        if (entry.ifa_addr->sa_family != AF_INET || !(entry.ifa_flags & IFF_UP)
            || (entry.ifa_flags & IFF_LOOPBACK))
            return std::nullopt;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry.ifa_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            return std::nullopt;
        return QString::fromLatin1(text);
    });
    // None at all: the machine reaches only itself.
    return address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
}

QString interfaceHoldingAddress(const QString& address)
{
    in_addr wanted {};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &wanted) != 1)
        return {};
    return findAddress([&wanted](const ifaddrs& entry) -> std::optional<QString> {
        if (entry.ifa_addr->sa_family != AF_INET
            || reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr != wanted.s_addr)
            return std::nullopt;
        return QString::fromLocal8Bit(entry.ifa_name);
    });
}

QString hardwareAddress(const QString& interfaceName)
{
    // getifaddrs reads the link table over routing netlink, so it sees the interfaces of this
    // process's own network namespace (a /sys mounted for another namespace would not).
    constexpr int kEthernetLength = 6;
    if (interfaceName.isEmpty())
        return {};
    const QByteArray wanted = interfaceName.toLocal8Bit();
    return findAddress([&wanted](const ifaddrs& entry) -> std::optional<QString> {
        if (entry.ifa_addr->sa_family != AF_PACKET || wanted != entry.ifa_name)
            return std::nullopt;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
        if (link->sll_halen != kEthernetLength)
            return QString();
        QStringList pairs;
        for (int i = 0; i < kEthernetLength; ++i)
            pairs.append(QStringLiteral("%1").arg(link->sll_addr[i], 2, 16, QLatin1Char('0')).toUpper());
        return pairs.join(QLatin1Char('-'));
    });
}

} // namespace LocalIdentity
