#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "core/Connection.h"
#include "core/ConnectionList.h"
#include "core/TextPool.h"
#include "platform/NetTables.h"

class ConnectionEventSink;
class NameSource;
struct SettingsValues;

// What one refresh did to the connection list, by key, in the order the tables gave the rows:
// the connections new to it, the ones gone from it, and the ones found again that changed what
// their row shows from the tables (their state or their remote host name).
struct TableChanges {
    std::vector<TConnKey> added;
    std::vector<TConnKey> removed;
    std::vector<TConnKey> changed;

    bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
};

// The connection table: polls the system's TCP (and UDP) tables into a connection list, raising
// connection events and writing log lines on the way; closes single connections. It owns the table
// source and the read buffers and keeps the connection counts; it reports status texts by signals.
// GUI thread only.
class ConnectionTable final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionTable)

public:
    // settings: the values the refresh follows (read at each refresh); names: the host and port
    // names; events: where connection events and log lines go. None is owned; all must outlive the
    // table. The table owns the list its refresh fills, and that list
    // is the program's ConnectionList() while the table lives (the newest table alive wins).
    ConnectionTable(const SettingsValues& settings, NameSource& names, ConnectionEventSink& events,
        QObject* parent = nullptr);
    ~ConnectionTable() override;

    TConnectionList& list() const { return m_list; }

    // One poll of the tables into the list. Cost: reading the tables plus a hash look-up per row;
    // per-row work beyond that only for rows that are new, changed or gone.
    void RefreshConnections();
    // What the last RefreshConnections added, removed and changed (empty before the first).
    const TableChanges& LastChanges() const { return m_changes; }

    // The table readers: each marks the entries it finds Seen and appends new ones.
    void PollTcpTableEx();
    void PollTcpTable();
    void PollUdpTableEx();
    void PollUdpTable();

    // True when owning processes can be found for the table rows.
    bool HasAdvApi();

    // Closes the TCP connection with key. True when the system accepted the close. error (optional)
    // receives 0 or the errno of the failure (ENOENT when no such connection exists, EPERM without
    // CAP_NET_ADMIN). A key the list holds is closed by the socket the last refresh saw, with one
    // request and no reading of the table; any other key is looked up in a fresh reading.
    bool KillConnection(const TConnKey& key, int* error = nullptr);
    // Closes the TCP connection of each key in turn from one reading of the table; result[i] tells
    // whether keys[i] was closed. progress (optional) runs after each attempt with its index;
    // errors (optional) receives each attempt's errno (0 when closed).
    std::vector<bool> KillConnections(const std::vector<TConnKey>& keys,
        const std::function<void(int index)>& progress, std::vector<int>* errors = nullptr);

    // Rebuilds status panel 6 (pending lookups or connection counts); the bulk lookup window takes
    // the count instead while it is open. Called on the GUI thread each time a lookup ends.
    void UpdatePendingStatus();

    // The table source the refresh reads: the real system unless another was set.
    NetTables::NetTableSource& source();
    // Reads from source (not owned) from now on; nullptr restores the real one.
    void setSource(NetTables::NetTableSource* source);

    // Text of the status bar's first panel at rest: "Last Refresh:   " + the time of the last refresh.
    const QString& StatusBaseText() const { return m_statusBaseText; }
    void setStatusBaseText(const QString& text) { m_statusBaseText = text; }
    // Number of connections after the previous refresh, and the connections the last refresh gained
    // (may be negative).
    int LastConnectionCount() const { return m_lastCount; }
    int NewConnectionCount() const { return m_newCount; }
    void resetCounts() { m_lastCount = m_newCount = 0; }

signals:
    // The status bar's first panel (the window puts its seven blanks before it).
    void statusText(const QString& text);
    // Status panel 6: pending lookups or connection counts.
    void pendingStatusText(const QString& text);
    // The refresh countdown off while the tables are read, on again after.
    void autoRefreshWanted(bool on);
    // A table could not be read in a way the user is to be told about (a message box).
    void errorMessage(const QString& text);

private:
    void pollTcp(bool withOwners);
    void pollUdp(bool withOwners);
    void updateFound(TConnection& found, quint8 state, bool listening, bool logChanges);
    std::unique_ptr<TConnection> newTcpEntry(
        const NetTables::TcpRow& row, const TConnKey& key, bool listening, bool withOwners);
    QString pendingStatus();
    void reportKill(const TConnKey& key, bool ok);
    int closeRow(NetTables::TcpRow row);

    Owned<TConnectionList> m_ownedList;
    TConnectionList& m_list;
    const SettingsValues& m_settings;
    NameSource& m_names;
    ConnectionEventSink& m_events;
    NetTables::NetTableSource* m_source = nullptr;
    std::unique_ptr<NetTables::NetTableSource> m_linuxSource;
    NetTables::TcpTable m_tcp;
    NetTables::UdpTable m_udp;
    QString m_statusBaseText;
    TableChanges m_changes;
    TextPool m_texts; // the rows' addresses, host and process names
    int m_lastCount = 0;
    int m_newCount = 0;
};

// Why a close failed, for the user: the text of a KillConnection error (empty for 0).
QString KillFailureText(int error);

// Short (StateText) and long texts of a state code; other codes leave text unchanged.
void GetStateText(int code, QString& text);
void GetStateDescription(int code, QString& text);
// The dotted text of an address held in network byte order.
QString AddrToText(quint32 address);
