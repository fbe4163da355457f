#pragma once

#include <string_view>

#include <QString>

#include "platform/NetTables.h"

// The /proc/net/tcp, tcp6, udp and udp6 tables, read when netlink is refused.
namespace ProcNet {

// Parses one data line of a tcp or tcp6 table (not the heading). Returns false for a line that is
// malformed or not an IPv4 socket; IPv4-mapped tcp6 sockets become IPv4 rows.
bool parseTcpLine(std::string_view line, NetTables::TcpRow& row);
// The same for udp and udp6.
bool parseUdpLine(std::string_view line, NetTables::UdpRow& row);

// Appends the rows of <procRoot>/net/<name> ("tcp", "tcp6", "udp", "udp6") to `out`, reading the
// file in chunks through `buffer` (reused). Returns 0 or the errno of opening or reading the file.
int readTcpFile(const QString& procRoot, const char* name, std::vector<NetTables::TcpRow>& out,
    std::vector<char>& buffer);
int readUdpFile(const QString& procRoot, const char* name, std::vector<NetTables::UdpRow>& out,
    std::vector<char>& buffer);

} // namespace ProcNet
