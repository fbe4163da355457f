#include "core/ConnectionTable.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>

#include <QtEndian>

#include "core/ConnectionList.h"
#include "core/ConnectionEvents.h"
#include "core/LogLines.h"
#include "core/ProcessNames.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "platform/Capabilities.h"
#include "core/NameSource.h"

// Implementation notes: a refresh is mark and sweep on the list's key index. Every row costs one hash
// look-up; a row found again only has its state compared and its remote name asked of the name cache
// again (the cache answers from memory). New rows, changed states and gone entries are where the
// events, log lines and text building happen. The tables are read into storage kept between
// refreshes, so a steady refresh allocates next to nothing.

using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;
// How many rows ahead the poll fetches index slots, entries and their texts.
constexpr size_t kPrefetchSlot = 24;
constexpr size_t kPrefetchEntry = 12;
constexpr size_t kPrefetchTexts = 4;
// Room for this many keys of each kind of change is kept from one refresh to the next.
constexpr size_t kKeptChangeKeys = 4096;

TConnKey keyOf(const NetTables::TcpRow& row, bool listening)
{
    return TConnKey { row.remoteAddr, listening ? quint16(0) : row.remotePort, row.localPort, row.localAddr,
        TConnKey::kTcp, quint8(row.mapped ? 1 : 0) };
}

TConnKey keyOfUdp(const NetTables::UdpRow& row)
{
    return TConnKey { 0xFFFFFFFFu, 0xFFFF, row.localPort, row.localAddr, TConnKey::kUdp,
        quint8(row.mapped ? 1 : 0) };
}

QString cut(const QString& text, int capacity)
{
    return text.size() > capacity ? text.left(capacity) : text;
}

void logChange(
    const SettingsValues& settings, ConnectionEventSink& events, const TConnection& c, quint8 newState)
{
    QString oldText;
    QString newText;
    GetStateText(c.State, oldText);
    GetStateText(newState, newText);
    events.addLogLine(
        LogLines::change(settings, c.RemoteHost, c.LocalPort, c.RemotePort, oldText, newText, c.ProcessName));
}

void logNew(const SettingsValues& settings, ConnectionEventSink& events, const TConnection& c)
{
    events.addLogLine(LogLines::newConnection(
        settings, c.RemoteHost, c.LocalPort, c.RemotePort, c.StateText(), c.ProcessName));
}

void logClose(const SettingsValues& settings, ConnectionEventSink& events, const TConnection& c)
{
    events.addLogLine(LogLines::closed(settings, c.RemoteHost, c.LocalPort, c.RemotePort, c.ProcessName));
}

} // namespace

// A row found again: its state (logged when it changed) and its remote name through the cache.
void ConnectionTable::updateFound(TConnection& found, quint8 state, bool listening, bool logChanges)
{
    bool changed = found.State != state;
    if (changed) {
        if (logChanges)
            logChange(m_settings, m_events, found, state);
        found.setState(state);
    }
    found.Seen = true;
    // The name cache is asked again whatever autoresolve says, so a row first shown by its
    // address shows its name once the lookup has ended.
    const QString before = found.RemoteHost; // shares its text: the list replaces it only on a change
    const QString host = listening ? QString() : m_names.resolveHostName(found.RemoteIP);
    if (host != found.RemoteHost) // a lookup ended: every row of the address gets the pool's text
        m_list.SetRemoteHost(&found, m_texts.share(host.left(ConnCap::kHost)));
    if (!found.RemoteHost.isSharedWith(before))
        changed = true;
    found.RemoteResolved = true;
    if (changed)
        m_changes.changed.push_back(found.Key);
}

// A new row's entry, before it is added.
std::unique_ptr<TConnection> ConnectionTable::newTcpEntry(
    const NetTables::TcpRow& row, const TConnKey& key, bool listening, bool withOwners)
{
    auto entry = std::make_unique<TConnection>();
    entry->RuleIcon = -1; // no rule met until the rules say so
    entry->RuleIndex = -1;
    entry->InList = true;
    entry->Key = key;
    entry->RemoteIP = m_texts.share(AddrToText(row.remoteAddr));
    entry->RemotePort = qFromBigEndian(key.remotePort);
    entry->LocalIP = m_texts.share(AddrToText(row.localAddr));
    entry->LocalPort = qFromBigEndian(row.localPort);
    entry->LocalAddr = row.localAddr;
    entry->Cookie = row.cookie;
    entry->setState(static_cast<quint8>(row.state));
    entry->ProcessID = withOwners ? row.pid : 0;
    entry->OwnerHidden = withOwners && row.ownerHidden;
    entry->ProcessName
        = withOwners ? m_texts.share(cut(OwnerProcessName(entry->ProcessID), ConnCap::kText)) : QString();
    if (m_settings.autoresolve) {
        entry->RemoteHost = listening
            ? QString()
            : m_texts.share(cut(m_names.resolveHostName(entry->RemoteIP), ConnCap::kHost));
        entry->RemoteResolved = true;
        entry->LocalHost = m_texts.share(cut(m_names.resolveHostName(entry->LocalIP), ConnCap::kHost));
        entry->LocalResolved = true;
    } else {
        entry->RemoteHost = listening ? QString() : entry->RemoteIP;
        entry->LocalHost = entry->LocalIP;
    }
    if (entry->RemotePort > 0)
        entry->Recognized = u"???"_s;
    entry->Seen = true;
    return entry;
}

// Shared by both TCP pollers: withOwners selects the extended form.
void ConnectionTable::pollTcp(bool withOwners)
{
    source().readTcp(m_tcp, withOwners);
    if (withOwners)
        RetakeProcessSnapshot();
    if (!m_tcp.ok())
        return; // an empty poll: every TCP entry goes as closed

    const QDateTime now = Clock::now();
    const qint64 tick = Clock::tickCount();
    const bool logChanges = m_settings.lDoLog && m_settings.lLogChanges;
    const bool logNews = m_settings.lDoLog && m_settings.lLogNewConns;

    const size_t count = m_tcp.rows.size();
    const auto keyAt = [](const NetTables::TcpRow& r) { return keyOf(r, r.state == NetTables::kTcpListen); };
    for (size_t i = 0; i < count; ++i) {
        // A found row misses the cache on its index slot, its entry and the entry's texts, one after
        // the other: fetch each stage ahead of time.
        if (i + kPrefetchSlot < count)
            m_list.PrefetchKey(keyAt(m_tcp.rows[i + kPrefetchSlot]));
        if (i + kPrefetchEntry < count)
            m_list.PrefetchEntry(keyAt(m_tcp.rows[i + kPrefetchEntry]));
        if (i + kPrefetchTexts < count)
            m_list.PrefetchEntryTexts(keyAt(m_tcp.rows[i + kPrefetchTexts]));
        const NetTables::TcpRow& row = m_tcp.rows[i];
        const bool listening = row.state == NetTables::kTcpListen;
        if (listening && !m_settings.showlistens)
            continue;
        const TConnKey key = keyOf(row, listening);
        if (TConnection* found = m_list.FindByKey(key)) {
            updateFound(*found, static_cast<quint8>(row.state), listening, logChanges);
            found->LocalAddr = row.localAddr;
            found->Cookie = row.cookie;
            continue;
        }

        auto entry = newTcpEntry(row, key, listening, withOwners);
        entry->FirstSeen = now;
        entry->FirstSeenTick = tick;
        const TConnection& c = *entry;
        m_changes.added.push_back(key);
        m_list.Add(std::move(entry));
        if (withOwners && !c.ResolvedRemoteHost().isEmpty())
            m_events.addConnectionEvent(u"New Connection"_s,
                c.ResolvedRemoteHost() + u" has connected."_s + kCrLf + u"Process: "_s + c.ProcessName);
        if (logNews)
            logNew(m_settings, m_events, c);
    }
}

void ConnectionTable::pollUdp(bool withOwners)
{
    source().readUdp(m_udp, withOwners);
    if (!m_udp.ok()) {
        if (withOwners)
            emit errorMessage(u"Error "_s + QString::number(m_udp.error) + u" in GetUdpConnectionsEx"_s);
        return;
    }
    const QDateTime now = Clock::now();
    const qint64 tick = Clock::tickCount();
    for (const NetTables::UdpRow& row : m_udp.rows) {
        const TConnKey key = keyOfUdp(row);
        if (TConnection* found = m_list.FindByKey(key)) {
            found->Seen = true;
            continue;
        }
        auto entry = std::make_unique<TConnection>();
        entry->RuleIcon = -1;
        entry->InList = true;
        entry->Key = key;
        entry->ProcessID = withOwners ? row.pid : 0;
        entry->OwnerHidden = withOwners && row.ownerHidden;
        entry->ProcessName
            = withOwners ? m_texts.share(cut(OwnerProcessName(entry->ProcessID), ConnCap::kText)) : QString();
        entry->LocalIP = m_texts.share(AddrToText(row.localAddr));
        entry->LocalPort = qFromBigEndian(row.localPort);
        entry->setState(19);
        if (m_settings.autoresolve) {
            entry->LocalHost = m_texts.share(cut(m_names.resolveHostName(entry->LocalIP), ConnCap::kHost));
            entry->LocalResolved = true;
        } else {
            entry->LocalHost = entry->LocalIP;
        }
        entry->RuleIndex = -1;
        entry->FirstSeen = now;
        entry->FirstSeenTick = tick;
        entry->Seen = true;
        m_changes.added.push_back(key);
        m_list.Add(std::move(entry));
    }
}

QString ConnectionTable::pendingStatus()
{
    const int pending = m_names.pendingLookups();
    if (pending > 0)
        return pending == 1 ? u"1 DNS lookup pending"_s
                            : QString::number(pending) + u" DNS lookups pending"_s;
    const int count = m_list.Count();
    m_newCount = count - m_lastCount;
    QString text;
    if (m_newCount <= 0)
        text = QString::number(count) + u" total connections"_s;
    else if (m_newCount == 1)
        text = u"1 new connection"_s;
    else
        text = QString::number(m_newCount) + u" new connections"_s;
    m_lastCount = count;
    return text;
}

// The kill's event and log line, once the close was tried.
void ConnectionTable::reportKill(const TConnKey& key, bool ok)
{
    const QString address = AddrToText(key.remoteAddr);
    if (ok) {
        if (const TConnection* c = m_list.FindByKey(key))
            m_events.addConnectionEvent(u"Killed a connection"_s,
                u"Quorvel killed "_s + address + kCrLf + u"Process: "_s + c->ProcessName);
    }
    if (m_settings.lDoLog && m_settings.lLogKills)
        m_events.addLogLine(LogLines::kill(address, !ok));
}

// Closes row (its state set to "delete TCB" as the close request) and reports the errno.
int ConnectionTable::closeRow(NetTables::TcpRow row)
{
    row.state = NetTables::kTcpDeleteTcb;
    return source().closeTcp(row).error;
}

ConnectionTable::ConnectionTable(
    const SettingsValues& settings, NameSource& names, ConnectionEventSink& events, QObject* parent)
    : QObject(parent)
    , m_list(m_ownedList.get())
    , m_settings(settings)
    , m_names(names)
    , m_events(events)
{
}

ConnectionTable::~ConnectionTable() = default;

NetTables::NetTableSource& ConnectionTable::source()
{
    if (m_source)
        return *m_source;
    if (!m_linuxSource)
        m_linuxSource = NetTables::makeLinuxSource();
    return *m_linuxSource;
}

void ConnectionTable::setSource(NetTables::NetTableSource* source)
{
    m_source = source;
}

bool ConnectionTable::HasAdvApi()
{
    return source().hasAdvApi();
}

void ConnectionTable::PollTcpTableEx()
{
    pollTcp(true);
}

void ConnectionTable::PollTcpTable()
{
    pollTcp(false);
}

void ConnectionTable::PollUdpTableEx()
{
    pollUdp(true);
}

void ConnectionTable::PollUdpTable()
{
    pollUdp(false);
}

void ConnectionTable::RefreshConnections()
{
    // A first refresh (or a burst of churn) brings an event and a line per new connection: one
    // clock reading and one open log file for them all.
    const ConnectionEventBatch batch(m_events);
    emit autoRefreshWanted(false);
    // What a first refresh reported (a key per connection) is not kept as room for the next ones.
    for (std::vector<TConnKey>* keys : { &m_changes.added, &m_changes.removed, &m_changes.changed }) {
        if (keys->capacity() > kKeptChangeKeys)
            *keys = {};
        else
            keys->clear();
    }
    for (const auto& entry : m_list)
        entry->Seen = false;

    emit statusText(u"Checking TCP..."_s);
    if (m_settings.useAdvApi)
        PollTcpTableEx();
    else
        PollTcpTable();
    if (m_settings.showUDPs) {
        emit statusText(u"Checking UDP..."_s);
        if (m_settings.useAdvApi)
            PollUdpTableEx();
        else
            PollUdpTable();
    }

    // Sweep from the last entry to the first, then drop the gone ones in one pass.
    const bool logCloses = m_settings.lDoLog && m_settings.lLogCloses;
    std::vector<int> gone;
    for (int i = m_list.Count() - 1; i >= 0; --i) {
        const TConnection& c = *m_list.Items(i);
        if (c.Seen)
            continue;
        if (!c.RemoteHost.isEmpty())
            m_events.addConnectionEvent(u"Connection Closed"_s,
                c.ResolvedRemoteHost() + u" has disconnected."_s + kCrLf + u"Connection Duration: "_s
                    + ConnectionAgeText(c) + kCrLf + u"Process: "_s + OwnerProcessName(c.ProcessID));
        if (logCloses)
            logClose(m_settings, m_events, c);
        m_changes.removed.push_back(c.Key);
        gone.push_back(i);
    }
    std::reverse(m_changes.removed.begin(), m_changes.removed.end()); // list order
    m_list.DeleteIndexes(std::move(gone));
    m_texts.sweep();

    emit statusText(u"Sorting..."_s);
    m_statusBaseText = u"Last Refresh:   "_s + Clock::now().time().toString(u"h:mm:ss AP"_s);
    emit statusText(m_statusBaseText);
    emit pendingStatusText(pendingStatus());

    emit autoRefreshWanted(true);
    m_names.applyRecognizedNames(m_list);
    // The keys grew by doubling while the tables were read; until the next refresh they take only
    // the room they fill.
    for (std::vector<TConnKey>* keys : { &m_changes.added, &m_changes.removed, &m_changes.changed }) {
        if (keys->capacity() > kKeptChangeKeys && keys->capacity() > keys->size() + keys->size() / 4)
            keys->shrink_to_fit();
    }
}

void ConnectionTable::UpdatePendingStatus()
{
    if (m_names.countBulkLookupResolved())
        return;
    emit pendingStatusText(pendingStatus());
}

bool ConnectionTable::KillConnection(const TConnKey& key, int* error)
{
    int result = ENOENT;
    const TConnection* entry = m_list.FindByKey(key);
    if (entry && entry->State >= NetTables::kTcpClosed && entry->State <= NetTables::kTcpDeleteTcb) {
        // The socket as the last refresh saw it: one close request, no reading of the table. A
        // socket that was closed since (its cookie gone) is refused, not mistaken for a new one.
        NetTables::TcpRow row;
        row.state = entry->State;
        row.localAddr = entry->LocalAddr;
        row.remoteAddr = key.remoteAddr;
        row.localPort = key.localPort;
        row.remotePort = key.remotePort;
        row.cookie = entry->Cookie;
        result = closeRow(row);
    } else if (!entry) {
        // A key the list does not hold (its local address unknown): find it in the table.
        NetTables::TcpTable table = source().tcpTable(false);
        if (!table.ok()) {
            result = table.error;
        } else {
            for (const NetTables::TcpRow& row : table.rows) {
                if (keyOf(row, row.state == NetTables::kTcpListen) == key) {
                    result = closeRow(row);
                    break;
                }
            }
        }
    }
    reportKill(key, result == 0);
    if (error)
        *error = result;
    return result == 0;
}

QString KillFailureText(int error)
{
    switch (error) {
    case 0:
        return {};
    case EPERM:
    case EACCES:
        // Short enough for the status bar's first panel after "Couldn't kill " and an address.
        return u"needs "_s + Capabilities::capName(Capabilities::Cap::NetAdmin);
    case ENOENT:
        return u"the connection no longer exists"_s;
    case EOPNOTSUPP:
        return u"the system cannot close this connection ("_s + NetTables::errorText(error) + u')';
    default:
        return NetTables::errorText(error);
    }
}

std::vector<bool> ConnectionTable::KillConnections(
    const std::vector<TConnKey>& keys, const std::function<void(int)>& progress, std::vector<int>* errors)
{
    // One reading of the table for all keys. Each key takes the first of its rows still open, as a
    // fresh reading per key would: a row that was closed is gone, one that refused stays first.
    NetTables::TcpTable table = source().tcpTable(false);
    std::unordered_map<TConnKey, std::vector<const NetTables::TcpRow*>, TConnKeyHash> rowsOf;
    if (table.ok()) {
        rowsOf.reserve(table.rows.size());
        for (const NetTables::TcpRow& row : table.rows)
            rowsOf[keyOf(row, row.state == NetTables::kTcpListen)].push_back(&row);
    }
    std::unordered_map<TConnKey, size_t, TConnKeyHash> closedOf;
    std::vector<bool> results(keys.size(), false);
    if (errors)
        errors->assign(keys.size(), 0);
    for (size_t i = 0; i < keys.size(); ++i) {
        int error = table.ok() ? ENOENT : table.error;
        auto it = rowsOf.find(keys[i]);
        if (it != rowsOf.end()) {
            size_t& next = closedOf[keys[i]];
            if (next < it->second.size()) {
                error = closeRow(*it->second[next]);
                if (error == 0)
                    ++next;
            }
        }
        const bool ok = error == 0;
        reportKill(keys[i], ok);
        results[i] = ok;
        if (errors)
            (*errors)[i] = error;
        if (progress)
            progress(static_cast<int>(i));
    }
    return results;
}

namespace ConnTexts {

const QString& stateText(int code)
{
    // Literals: every row's text shares their static storage.
    static const QString kTexts[] = { u""_s, u"Closed"_s, u"Listening"_s, u"Syn sent"_s, u"Syn received"_s,
        u"Established"_s, u"Fin wait1"_s, u"Fin wait2"_s, u"Close wait"_s, u"Closing"_s, u"Last ack"_s,
        u"Time wait"_s, u"Delete TCB"_s };
    static const QString kUdp = u"UDP"_s;
    if (code >= 1 && code <= 12)
        return kTexts[code];
    return code == 19 ? kUdp : kTexts[0];
}

const QString& protocolText(quint8 protocol)
{
    static const QString kTcp = u"TCP"_s;
    static const QString kUdp = u"UDP"_s;
    if (protocol == TConnKey::kTcp)
        return kTcp;
    return protocol == TConnKey::kUdp ? kUdp : empty();
}

const QString& empty()
{
    static const QString kEmpty;
    return kEmpty;
}

} // namespace ConnTexts

void GetStateText(int code, QString& text)
{
    if (code >= 1 && code <= 12)
        text = ConnTexts::stateText(code);
}

void GetStateDescription(int code, QString& text)
{
    static const char16_t* const kTexts[] = {
        u"Closed. The socket is not being used.",
        u"Listening for incoming connections. This is an open TCP port.",
        u"Actively trying to establish connection.",
        u"Initial synchronization of the connection under way.",
        u"Connection has been established.",
        u"Socket closed; shutting down connection.",
        u"Socket closed; waiting for shutdown from remote.",
        u"Remote shut down; waiting for the socket to close.",
        u"Closed, then remote shutdown; awaiting acknowledgement.",
        u"Remote shut down, then closed; awaiting acknowledgement.",
        u"Wait after close for remote shutdown retransmission.",
        u"Delete TCB",
    };
    if (code >= 1 && code <= 12)
        text = QString::fromUtf16(kTexts[code - 1]);
    else if (code == 19)
        text = u"Listening for UDP broadcast transmissions."_s;
}

QString AddrToText(quint32 address)
{
    uchar b[4];
    qToUnaligned(address, b); // the bytes as they lie in memory: network order
    QString text;
    text.reserve(15);
    for (int i = 0; i < 4; ++i) {
        if (i)
            text += u'.';
        text += QString::number(b[i]);
    }
    return text;
}
