#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "framework/NumberText.h"
#include "platform/NetStats.h"

// The five pages of network statistics as texts: row labels and value texts of each grid, built from
// one reading of the kernel's counters. Logic only (Qt Core); the window shows what this returns.
namespace StatsPages {

enum Page : int {
    kInterfacePage = 0,
    kIpPage = 1,
    kIcmpPage = 2,
    kTcpPage = 3,
    kUdpPage = 4,
    kPageCount = 5,
};

// Rows of each page's grid, the heading row 0 included.
int rowCount(Page page);
// The page's tab caption ("Interface Stats").
QString caption(Page page);
// The label of `row` (column 1) as the pages and files written from the statistics keep it; row 0
// is the heading "Value".
QString label(Page page, int row);
// The label as the statistics window shows it: the kept label, spelt right.
QString shownLabel(Page page, int row);
// The row whose value being set means the grid has been filled once (the changed-cell flash waits for it).
int checkRow(Page page);

// Texts of the heading row: column 0, 1 and 2.
QString headingNumber();
QString headingLabel();
QString headingValue();

// The text shown for a counter Linux does not keep.
QString notAvailable();

// The count form (framework/NumberText.h): decimal digits grouped by three with the locale's group
// separator ("1,234,567"); a negative counter gets a leading "-".
using ::FormatCount;
QString FormatCount(const NetStats::Counter& value);

// What one refresh read. Each part is read only when a page needs it.
struct Snapshot {
    bool protocolsRead = false; // snmp (and netstat) read
    NetStats::ProtoTable protocols;
    bool interfacesRead = false; // /proc/net/dev read
    std::vector<NetStats::InterfaceCounters> interfaces;
    std::optional<NetStats::InterfaceInfo> adapter; // the chosen interface's attributes
    std::optional<int> addressCount;
    std::optional<int> routeCount;
    bool socketsRead = false;
    NetStats::SocketCounts sockets;

    // The chosen interface's line of /proc/net/dev, if it is there.
    const NetStats::InterfaceCounters* counters(const QString& name) const;
};

// What each page needs read.
enum Need : int {
    kNeedProtocols = 1,
    kNeedInterfaces = 2,
    kNeedAdapter = 4,
    kNeedAddressing = 8,
    kNeedSockets = 16,
};
int needsOf(Page page);

// Reads the parts `needs` names into `out` (parts not named are left as they were marked: unread).
void read(const NetStats::Source& source, int needs, const QString& adapter, Snapshot& out);

// The value texts of a page, one per row (row 0 is the heading's "Data"). False when the data the
// page is built from could not be read: the grid is then left as it is.
bool values(Page page, const Snapshot& snapshot, const QString& adapter, QStringList& out);

// "In: n / Out: n" for the main window's status bar; empty when the ICMP counters were not read.
QString icmpStatusText(const Snapshot& snapshot);

// A candidate for the adapter box.
struct AdapterCandidate {
    QString name;
    std::optional<int> type; // ARPHRD_*
    bool up = false; // IFF_UP
};
// The interface to preselect: the one that carries the default route; else the last Ethernet-type
// interface that is up; else the last Ethernet-type one; else the first. -1 for an empty list.
int chooseAdapter(
    const std::vector<AdapterCandidate>& candidates, const std::optional<QString>& defaultRoute);

} // namespace StatsPages
