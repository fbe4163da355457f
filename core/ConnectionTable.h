#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "core/Connection.h"
#include "platform/NetTables.h"

// The connection table's refresh: polls the system's TCP (and UDP) tables into ConnectionList,
// raising connection events and writing log lines on the way; closes single connections.
// GUI thread only.

// Text of the status bar's first panel at rest: "Last Refresh:   " + the time of the last refresh.
extern QString StatusBaseText;
// Number of connections after the previous refresh, and the connections the last refresh gained
// (may be negative).
extern int LastConnectionCount;
extern int NewConnectionCount;

// One poll of the tables into ConnectionList. Cost: reading the tables plus a hash look-up per row;
// per-row work beyond that only for rows that are new, changed or gone.
void RefreshConnections();

// The table readers: each marks the entries it finds Seen and appends new ones.
void PollTcpTableEx();
void PollTcpTable();
void PollUdpTableEx();
void PollUdpTable();

// True when owning processes can be found for the table rows.
bool HasAdvApi();

// Closes the TCP connection with key. True when the system accepted the close. error (optional)
// receives 0 or the errno of the failure (ENOENT when no such connection exists).
bool KillConnection(const TConnKey& key, int* error = nullptr);
// Closes the TCP connection of each key in turn from one reading of the table; result[i] tells
// whether keys[i] was closed. progress (optional) runs after each attempt with its index.
std::vector<bool> KillConnections(const std::vector<TConnKey>& keys, const std::function<void(int index)>& progress);

// Short (StateText) and long texts of a state code; other codes leave text unchanged.
void GetStateText(int code, QString& text);
void GetStateDescription(int code, QString& text);
// The dotted text of an address held in network byte order.
QString AddrToText(quint32 address);

// Rebuilds status panel 6 (pending lookups or connection counts); the bulk lookup window takes the
// count instead while it is open. Called on the GUI thread each time a lookup ends.
void UpdatePendingStatus();

// The table source the refresh reads (the real system unless a test installed another).
NetTables::NetTableSource& ConnectionTableSource();
// Installs a source (not owned); nullptr restores the real one.
void SetConnectionTableSource(NetTables::NetTableSource* source);
