#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

// The system's IPv4 TCP and UDP socket tables, optionally with the owning process of each socket.
//
// Rows hold addresses and ports in network byte order, exactly as the connection table keys them.
// The Linux source reads a sock_diag netlink dump of AF_INET sockets plus the IPv4-mapped sockets of
// the AF_INET6 dump (shown as IPv4 rows; pure IPv6 sockets are left out), and falls back to
// <proc>/net/tcp, tcp6, udp and udp6 when netlink is refused.
namespace NetTables {

// TCP state codes used throughout the program.
enum TcpState : quint32 {
    kTcpClosed = 1,
    kTcpListen = 2,
    kTcpSynSent = 3,
    kTcpSynReceived = 4,
    kTcpEstablished = 5,
    kTcpFinWait1 = 6,
    kTcpFinWait2 = 7,
    kTcpCloseWait = 8,
    kTcpClosing = 9,
    kTcpLastAck = 10,
    kTcpTimeWait = 11,
    kTcpDeleteTcb = 12, // only as a request: close the connection
};

struct TcpRow {
    quint32 state = 0; // 1..12 (TcpState)
    quint32 localAddr = 0; // network order
    quint32 remoteAddr = 0; // network order
    quint16 localPort = 0; // network order
    quint16 remotePort = 0; // network order
    quint32 pid = 0; // owning process, 0 when none, unknown or not asked for
    // pid 0, and the owner may be a process this user may not see (another user's, without
    // privileges); false when the socket surely has none (time-wait, orphaned, a kernel socket)
    bool ownerHidden = false;
    bool mapped = false; // an IPv4-mapped socket of the IPv6 table (the two flags fill padding)
    quint64 inode = 0; // socket inode, 0 for time-wait and orphaned sockets
    quint64 cookie = 0; // kernel socket cookie (netlink only), 0 when unknown
};

struct UdpRow {
    quint32 localAddr = 0; // network order
    quint16 localPort = 0; // network order
    quint32 pid = 0; // owning process, 0 when none, unknown or not asked for
    bool ownerHidden = false; // as for TcpRow
    quint64 inode = 0;
    bool mapped = false;
};

// Where a table came from.
enum class Origin {
    None,
    Netlink,
    Proc,
};

// A table read into reusable storage. `error` is 0 or the errno of the failure (the rows are then
// empty); `interrupted` says the kernel changed the table during the dump (rows may be inconsistent).
template <class Row> struct Table {
    std::vector<Row> rows;
    int error = 0;
    bool interrupted = false;
    Origin origin = Origin::None;
    bool ok() const { return error == 0; }
};
using TcpTable = Table<TcpRow>;
using UdpTable = Table<UdpRow>;

// Result of closing a connection: 0 on success, else the errno (EPERM without CAP_NET_ADMIN,
// ENOENT when no such connection exists, EOPNOTSUPP when the kernel cannot destroy sockets).
struct CloseResult {
    int error = 0;
    bool ok() const { return error == 0; }
};

// The table source. One instance per thread; not thread-safe.
class NetTableSource {
public:
    virtual ~NetTableSource() = default;

    // Fills `out` (its row storage is reused between calls). Cost: one netlink dump per family;
    // with owners, a walk of /proc/<pid>/fd only when a socket inode appears that is not cached.
    virtual void readTcp(TcpTable& out, bool withOwners) = 0;
    virtual void readUdp(UdpTable& out, bool withOwners) = 0;
    // Aborts the TCP connection with the row's addresses and ports (the peer sees a reset).
    virtual CloseResult closeTcp(const TcpRow& row) = 0;
    // True when owning processes can be found (the /proc tree is readable).
    virtual bool hasAdvApi() const = 0;

    // Convenience forms that return a fresh table.
    TcpTable tcpTable(bool withOwners)
    {
        TcpTable t;
        readTcp(t, withOwners);
        return t;
    }
    UdpTable udpTable(bool withOwners)
    {
        UdpTable t;
        readUdp(t, withOwners);
        return t;
    }
};

struct LinuxOptions {
    QString procRoot = QStringLiteral("/proc"); // root of the /proc tree (tests point it at a fixture)
    bool useNetlink = true; // false: parse <procRoot>/net/* only
    bool oneTcpDump = true; // TCP of both families in one dump where offered
};

// The real source of this system.
std::unique_ptr<NetTableSource> makeLinuxSource(const LinuxOptions& options = {});

// Text for an errno, for log lines and messages ("Operation not permitted").
QString errorText(int error);

} // namespace NetTables
