#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QString>

// The key of a row: everything that tells two sockets apart in the table. Addresses and ports in
// network byte order exactly as the table row holds them; the protocol; whether the socket came
// from the IPv6 table as an IPv4-mapped one. Kept in memory only (nothing stored depends on its
// form). UDP rows have no remote end: FF FF FF FF, FF FF; listening TCP rows a remote port of 0.
struct TConnKey {
    static constexpr quint8 kNone = 0;
    static constexpr quint8 kTcp = 1;
    static constexpr quint8 kUdp = 2;

    quint32 remoteAddr = 0; // network order
    quint16 remotePort = 0; // network order
    quint16 localPort = 0; // network order
    quint32 localAddr = 0; // network order
    quint8 protocol = kNone;
    quint8 mapped = 0; // 1: an IPv4-mapped socket of the IPv6 table
    quint16 reserved = 0;

    bool operator==(const TConnKey&) const = default;
    // A 64-bit mix of all 16 bytes, for the hash indexes.
    quint64 hash() const noexcept
    {
        quint64 lo;
        quint64 hi;
        std::memcpy(&lo, this, sizeof lo);
        std::memcpy(&hi, reinterpret_cast<const char*>(this) + sizeof lo, sizeof hi);
        return lo ^ ((hi + 0x9E3779B97F4A7C15ull) * 0xC2B2AE3D27D4EB4Full);
    }
    // A marker that equals no key of a real row (remembered when nothing is selected).
    static TConnKey none() { return TConnKey {}; }
};
static_assert(sizeof(TConnKey) == 16);

struct TConnKeyHash {
    size_t operator()(const TConnKey& k) const noexcept { return static_cast<size_t>(k.hash()); }
};

// The texts a TConnection derives from its numbers share these (static storage).
namespace ConnTexts {
// The short text of a state code (1..12 TCP, 19 UDP); empty for any other code.
const QString& stateText(int code);
// "TCP", "UDP" or empty, by the key's protocol.
const QString& protocolText(quint8 protocol);
// The empty text the derived fields give when they are empty.
const QString& empty();
} // namespace ConnTexts

// One row of the connection table: a TCP connection, a listening TCP port or a UDP endpoint.
// Text fields are fixed-capacity in the stored form; setters in the table code cut longer values.
// Texts that follow from other fields are not stored in the row: the state and protocol texts come
// from the numbers they stand for, the resolved names from the shown names (see below), and the
// port names from the port database's cache when a row is shown (RowTexts).
struct TConnection {
    bool Seen = false;
    TConnKey Key;
    int RuleIcon = 0; // -1 no rule, 10 rule met, 0 closed by a rule, 1 a rule's close failed
    QString RemoteHost; // 255
    QString RemoteIP; // 15
    QString LocalHost; // 255
    QString LocalIP; // 15
    int RemotePort = 0; // host order
    int LocalPort = 0; // host order
    quint8 State = 0; // 1..12 TCP, 19 UDP
    // The code whose short text the row shows: a state code without a text (a code the table does
    // not know) leaves the text the row had.
    quint8 StateTextCode = 0;
    // Whether RemoteHost and LocalHost came from the name cache (a row made with autoresolve off
    // shows its addresses until the next refresh resolves the remote one).
    bool RemoteResolved = false;
    bool LocalResolved = false;
    QString Recognized; // 255
    QDateTime FirstSeen; // local time of creation
    qint64 FirstSeenTick = 0; // monotonic ms of creation: true age for rules
    int RuleIndex = -1;
    quint32 ProcessID = 0;
    QString ProcessName; // 255
    // No owning process found (ProcessID 0), but the socket may have one this user may not see (another
    // user's process, without the privileges to read its sockets)
    bool OwnerHidden = false;
    bool InList = true; // false while a filter of the filter bar hides it from the list and exports
    quint64 RuleId = 0; // in-memory id of the rule met (0 none)
    // The socket as the last refresh saw it, so that a close needs no new reading of the table:
    // the local address (network order, as in the key) and the kernel's socket cookie (0 when the
    // table did not give one).
    quint32 LocalAddr = 0;
    // Its index in the list that holds it (kept by TConnectionList; -1 while in none).
    int ListPosition = -1;
    quint64 Cookie = 0;

    // The resolved remote name: RemoteHost once the name cache gave it, empty while the row shows
    // its address (or nothing, for a listening row made with autoresolve off).
    const QString& ResolvedRemoteHost() const { return RemoteResolved ? RemoteHost : ConnTexts::empty(); }
    // The resolved local name: LocalHost when it came from the name cache, else empty.
    const QString& ResolvedLocalHost() const { return LocalResolved ? LocalHost : ConnTexts::empty(); }
    // The short text of the state ("Established", "UDP", ...).
    const QString& StateText() const { return ConnTexts::stateText(StateTextCode); }
    // "TCP" or "UDP".
    const QString& Protocol() const { return ConnTexts::protocolText(Key.protocol); }

    // Sets the state and the state text as a refresh does: a code without a text keeps the text.
    void setState(quint8 code)
    {
        State = code;
        if (!ConnTexts::stateText(code).isEmpty())
            StateTextCode = code;
    }
    // Sets RemoteHost as the name the cache gave (ResolvedRemoteHost then gives it too).
    void setResolvedRemoteHost(const QString& host)
    {
        RemoteHost = host;
        RemoteResolved = true;
    }
};
static_assert(sizeof(void*) != 8 || sizeof(TConnection) <= 248, "an entry per row: keep it small");

// Capacities of the fixed-size texts of TConnection.
namespace ConnCap {
constexpr int kHost = 255;
constexpr int kIp = 15;
constexpr int kPortName = 25;
constexpr int kText = 255;
} // namespace ConnCap
