#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/SystemFacts.h"
#include "stats/StatsPages.h"

// The system information text of the info panel: the program's version and uptimes, the user, the
// NetBIOS workgroup and MAC address, the adapter, the local address and names, four connection
// counters, and the machine (kernel, distribution, processor, memory). Logic only: the caller
// gathers the facts.

struct SystemInfoFacts {
    qint64 programUptimeSeconds = 0;
    qint64 systemUptimeSeconds = 0;
    QString userName;
    // What the NetBIOS lookup of the local address kept: the workgroup, and the MAC address (the
    // adapter's own when nothing answered on UDP port 137, the usual case on Linux); none until
    // that lookup has ended.
    struct NetBIOS {
        QString workgroup;
        QString macAddress;
    };
    std::optional<NetBIOS> netBIOS;
    QString adapter; // the adapter chosen in the statistics window
    QString localIP; // LocalAddress
    QString localHostname; // LocalAddress's name through the name cache
    QString computerName; // LocalHostName
    // The TCP rows "Established connections", "Active opens", "Cumulative number of connections"
    // and the UDP row "Number of entries in UDP listened table", as the statistics show them.
    QString establishedConnections;
    QString tcpActiveOpens;
    QString tcpCumulativeConnections;
    QString udpAddresses;
    SystemFacts::Facts machine;
};

// Fills the four counters from a statistics reading (left empty when the part was not read).
void SetConnectionCounters(SystemInfoFacts& facts, const StatsPages::Snapshot& snapshot);

// The lines of the text: each label padded with blanks to 31 characters, then ": " and the value.
QStringList GetSystemInfoText(const SystemInfoFacts& facts);
