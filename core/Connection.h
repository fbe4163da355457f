#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QString>

// The 8-byte key of a row: remote address (4 bytes), remote port (2), local port (2), each in
// network byte order exactly as the table row holds it. The local address is not part of it.
// UDP rows: FF FF FF FF, FF FF, then the local port.
struct TConnKey {
    quint32 remoteAddr = 0; // network order
    quint16 remotePort = 0; // network order
    quint16 localPort = 0;  // network order

    bool operator==(const TConnKey&) const = default;
    // The key as one 64-bit value (its 8 bytes in memory order), for hashing.
    quint64 packed() const
    {
        quint64 v;
        std::memcpy(&v, this, sizeof v);
        return v;
    }
    // An 8-byte marker that equals no key of a real row (remembered when nothing is selected).
    static TConnKey none() { return TConnKey{0, 0, 0}; }
};
static_assert(sizeof(TConnKey) == 8);

struct TConnKeyHash {
    size_t operator()(const TConnKey& k) const noexcept { return std::hash<quint64>()(k.packed()); }
};

// One row of the connection table: a TCP connection, a listening TCP port or a UDP endpoint.
// Text fields are fixed-capacity in the stored form; setters in the table code cut longer values.
struct TConnection {
    bool Seen = false;
    TConnKey Key;
    int RuleIcon = 0;             // -1 no rule, 10 rule met, 0 closed by a rule, 1 a rule's close failed
    QString RemoteHost;           // 255
    QString ResolvedRemoteHost;   // 255
    QString RemoteIP;             // 15
    QString LocalHost;            // 255
    QString ResolvedLocalHost;    // 255
    QString LocalIP;              // 15
    int RemotePort = 0;           // host order
    QString RemotePortName;       // 25
    int LocalPort = 0;            // host order
    QString LocalPortName;        // 25
    quint8 State = 0;             // 1..12 TCP, 19 UDP
    QString StateText;            // 255
    QString Protocol;             // "TCP" / "UDP"
    QString Recognized;           // 255
    QDateTime FirstSeen;          // local time of creation
    qint64 FirstSeenTick = 0;     // monotonic ms of creation: true age for rules
    int RuleIndex = -1;
    quint32 ProcessID = 0;
    QString ProcessName;          // 255
    bool InList = true;           // false while a filter of the filter bar hides it from the list and exports
    quint64 RuleId = 0;           // in-memory id of the rule met (0 none)
    // The socket as the last refresh saw it, so that a close needs no new reading of the table:
    // the local address (network order; not part of the key) and the kernel's socket cookie
    // (0 when the table did not give one).
    quint32 LocalAddr = 0;
    quint64 Cookie = 0;
};

// Capacities of the fixed-size texts of TConnection.
namespace ConnCap {
constexpr int kHost = 255;
constexpr int kIp = 15;
constexpr int kPortName = 25;
constexpr int kText = 255;
} // namespace ConnCap
