#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/CommandRunner.h"

// The system commands of the DOS Commands menu and the routing table, as the nearest Linux
// commands (argument lists, never a shell), and the two that the program answers itself.
namespace ConsoleCommands {

// The menu's items, in its order.
enum class Item {
    Ping,
    NetView, // the SMB browse list
    NetUser, // the user accounts
    NetLocalgroup, // the groups
    WorkstationStats, // the SMB client's statistics (answered in-process)
    WorkstationConfig, // the machine's identity (answered in-process)
    ServerStats, // the SMB server's status
    ServerConfig, // the SMB server's configuration
    NetstatComponents, // sockets with their processes
    NetstatRoutes, // the routing tables
    Arp, // the neighbour (ARP) table
};
inline constexpr int kItemCount = 11;

// The commands an item runs; empty for Ping (which needs its target) and the in-process items.
QList<CommandRunner::Command> commandsOf(Item item);

// Whether a ping target is a host name or an address: not empty, no leading "-", and only
// letters, digits and ". : _ % -" (IPv6 zone ids use "%").
bool validPingTarget(const QString& target);
// "ping -c 4 -- target", or nothing for a target that is not valid.
std::optional<CommandRunner::Command> pingCommand(const QString& target);

// The SMB client's statistics from <procRoot>/fs/cifs/Stats, or a sentence saying they are not
// available.
QString workstationStatsText(const QString& procRoot = QStringLiteral("/proc"));
// The machine's identity: host name, its canonical name, user, NIS domain, kernel.
QString workstationConfigText();

// The routing tables (IPv4, then IPv6).
QList<CommandRunner::Command> routingTableCommands();

} // namespace ConsoleCommands
