/*
 * Provides the commands and texts behind the console menu items. commandsOf maps an item to the
 * program runs for CommandRunner, pingCommand checks a target before building its ping, and the
 * workstation items are answered directly from /proc, the resolver and system calls rather than by
 * running a program.
 */
#include "platform/ConsoleCommands.h"

#include <QFile>
#include <QRegularExpression>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/LocalIdentity.h"

using namespace Qt::StringLiterals;

namespace ConsoleCommands {

namespace {

    CommandRunner::Command command(
        const QString& program, const QStringList& arguments, const QString& package)
    {
        return { program, arguments, package };
    }

    // Looks the host up with AI_CANONNAME and takes the canonical name of the first result; empty
    // when the lookup fails.
    QString canonicalName(const QString& host)
    {
        if (host.isEmpty())
            return {};
        addrinfo hints {};
        hints.ai_flags = AI_CANONNAME;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
            return {};
        const QString name = found->ai_canonname ? QString::fromLocal8Bit(found->ai_canonname) : QString();
        ::freeaddrinfo(found);
        return name;
    }

} // namespace

QList<CommandRunner::Command> commandsOf(Item item)
{
    switch (item) {
    case Item::NetView:
        return { command(u"smbtree"_s, { u"-N"_s }, u"smbclient"_s) };
    case Item::NetUser:
        return { command(u"getent"_s, { u"passwd"_s }, u"libc-bin"_s) };
    case Item::NetLocalgroup:
        return { command(u"getent"_s, { u"group"_s }, u"libc-bin"_s) };
    case Item::ServerStats:
        return { command(u"smbstatus"_s, {}, u"samba"_s) };
    case Item::ServerConfig:
        return { command(u"testparm"_s, { u"-s"_s }, u"samba-common-bin"_s) };
    case Item::NetstatComponents:
        return { command(u"ss"_s, { u"-tuap"_s }, u"iproute2"_s) };
    case Item::NetstatRoutes:
        return routingTableCommands();
    case Item::Arp:
        return { command(u"ip"_s, { u"neigh"_s, u"show"_s }, u"iproute2"_s) };
    // These items have no fixed program list: ping needs a target and the workstation items are
    // read directly.
    case Item::Ping:
    case Item::WorkstationStats:
    case Item::WorkstationConfig:
        break;
    }
    // Only reached for the items above, giving an empty list.
    return {};
}

bool validPingTarget(const QString& target)
{
    static const QRegularExpression allowed(u"^[A-Za-z0-9.:_%-]+$"_s);
    // The character class covers host names, IPv4 and IPv6 addresses with a "%" scope; a leading
    // '-' is refused so the target cannot read as an option.
    return !target.isEmpty() && !target.startsWith(u'-') && allowed.match(target).hasMatch();
}

std::optional<CommandRunner::Command> pingCommand(const QString& target)
{
    if (!validPingTarget(target))
        return std::nullopt;
    // "-c 4" sends four packets, and "--" ends the options before the target.
    return command(u"ping"_s, { u"-c"_s, u"4"_s, u"--"_s, target }, u"iputils-ping"_s);
}

QString workstationStatsText(const QString& procRoot)
{
    QFile stats(procRoot + u"/fs/cifs/Stats"_s);
    if (!stats.open(QIODevice::ReadOnly))
        return u"SMB client statistics are not available (cifs module not loaded)."_s;
    // A proc file: its size is not known in advance, and it is small.
    return QString::fromLocal8Bit(stats.read(1024 * 1024));
}

QString workstationConfigText()
{
    const QString host = LocalIdentity::hostName();
    QString text;
    text += u"Computer name                  %1\n"_s.arg(host);
    text += u"Full computer name             %1\n"_s.arg(canonicalName(host));
    text += u"User name                      %1\n"_s.arg(LocalIdentity::userName());
    char domain[256] = {};
    QString nis;
    // One byte is held back, so the zero-filled buffer always keeps its terminating NUL.
    if (::getdomainname(domain, sizeof domain - 1) == 0)
        nis = QString::fromLocal8Bit(domain);
    // "(none)" means no domain is set, shown as an empty field.
    if (nis == u"(none)"_s)
        nis.clear();
    text += u"NIS domain                     %1\n"_s.arg(nis);
    utsname u {};
    // If uname fails, the kernel line is left out.
    if (::uname(&u) == 0)
        text += u"Kernel                         %1 %2 %3\n"_s.arg(QString::fromLocal8Bit(u.sysname),
            QString::fromLocal8Bit(u.release), QString::fromLocal8Bit(u.machine));
    return text;
}

QList<CommandRunner::Command> routingTableCommands()
{
    // Two commands, IPv4 routes then IPv6 routes, run one after the other.
    return { command(u"ip"_s, { u"route"_s, u"show"_s }, u"iproute2"_s),
        command(u"ip"_s, { u"-6"_s, u"route"_s, u"show"_s }, u"iproute2"_s) };
}

} // namespace ConsoleCommands
