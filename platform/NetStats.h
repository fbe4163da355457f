#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

struct nlmsghdr;

// The kernel's network counters: the protocol tables of /proc/net/snmp and /proc/net/netstat, the
// interface table of /proc/net/dev with the interface attributes under /sys/class/net/<if>/, and the
// socket counts of /proc/net/sockstat. Parsers walk a pointer over the text and find every value by
// the name the kernel gives it in the heading, never by its position: kernels add fields.
namespace NetStats {

// A counter as the kernel prints it: unsigned 64-bit, except the few that may be negative
// (Tcp MaxConn is -1, "no limit").
struct Counter {
    quint64 magnitude = 0;
    bool negative = false;
    bool operator==(const Counter&) const = default;
};

// Parses a decimal counter, optionally preceded by '-'. nullopt for an empty, non-digit or
// overflowing token.
std::optional<Counter> parseCounter(std::string_view token);

// The pairs of lines "Section: name name ..." / "Section: value value ..." of /proc/net/snmp and
// /proc/net/netstat, which share that form. The table keeps views into the texts it parsed, so it
// owns them: parse() takes the text by value.
class ProtoTable final {
public:
    // Adds the sections of one file's text. A heading line without a matching value line, or with
    // fewer values than names, keeps the names it has values for; a value that is not a number is
    // left out (it reads as missing).
    void parse(std::string text);
    void clear();

    // The counter `field` of `section` ("Tcp", "MaxConn"); nullopt when the kernel does not print it.
    // Cost: a scan of the section names, then of that section's fields (tens of compares).
    std::optional<Counter> value(std::string_view section, std::string_view field) const;
    // How many sections were parsed.
    size_t sectionCount() const { return m_sections.size(); }

private:
    struct Field {
        std::string_view name;
        Counter value;
    };
    struct Section {
        std::string_view name;
        size_t first = 0;
        size_t count = 0;
    };
    void parseText(std::string_view text);

    std::deque<std::string> m_texts; // a deque: views into them survive later parses
    std::vector<Section> m_sections;
    std::vector<Field> m_fields;
};

// One line of /proc/net/dev. A counter is nullopt when the heading does not name it.
struct InterfaceCounters {
    QString name;
    std::optional<quint64> rxBytes;
    std::optional<quint64> rxPackets;
    std::optional<quint64> rxErrors;
    std::optional<quint64> rxDrops;
    std::optional<quint64> rxMulticast;
    std::optional<quint64> txBytes;
    std::optional<quint64> txPackets;
    std::optional<quint64> txErrors;
    std::optional<quint64> txDrops;
};

// Parses /proc/net/dev: two heading lines, the second naming the receive and the transmit columns
// between '|' marks, then one line per interface ("name: values"). A line that is cut short keeps
// the values it has. Returns false (and nothing) when the heading is not of that form.
bool parseDev(std::string_view text, std::vector<InterfaceCounters>& out);

// The socket counts of /proc/net/sockstat ("TCP: inuse 5 orphan 0 tw 2 ...", "UDP: inuse 3 ...").
struct SocketCounts {
    std::optional<quint64> tcpInUse;
    std::optional<quint64> tcpTimeWait;
    std::optional<quint64> udpInUse;
};
SocketCounts parseSockstat(std::string_view text);

// Counts the routes of /proc/net/route: its lines after the heading that name an interface.
int countRoutes(std::string_view text);

// Interface types of /sys/class/net/<if>/type (ARPHRD_* of linux/if_arp.h) the program names.
enum ArpType : int {
    kArpEther = 1,
    kArpSlip = 256,
    kArpPpp = 512,
    kArpLoopback = 772,
    kArpFddi = 774,
    kArpIeee802Tr = 800,
};

// The attributes of one interface under /sys/class/net/<if>/. What cannot be read is nullopt or empty.
struct InterfaceInfo {
    QString name;
    QString alias; // ifalias, empty when not set
    std::optional<int> type; // ARPHRD_*
    std::optional<int> mtu;
    std::optional<qint64> speedMbps; // "speed"; -1 or unreadable (EINVAL on virtual links) is nullopt
    std::optional<unsigned> flags; // IFF_*
    QString operState; // "up", "down", "unknown", "dormant", "lowerlayerdown", "notpresent", "testing"
    QString address; // the hardware address as the kernel prints it
    std::optional<quint64> rxNoHandler; // statistics/rx_nohandler (kernels >= 4.6)
    std::optional<quint32> queueLength; // the root queueing discipline's current length
};

// The current queue length of interface `ifindex`'s root queueing discipline from one RTM_NEWQDISC
// message of a qdisc dump; nullopt for another interface, a child discipline or a message too short.
std::optional<quint32> parseRootQdiscLength(const nlmsghdr& message, int ifindex);

// The transferred bytes of one interface, as the lights read them.
struct ByteCounters {
    quint64 received = 0;
    quint64 sent = 0;
};

// Where the counters come from. The roots are parameters so tests read fixture trees; the
// address count and the queue length come from the kernel's own interfaces (getifaddrs, routing
// netlink) and can be replaced by a test.
class Source {
public:
    explicit Source(QString procRoot = QStringLiteral("/proc"), QString sysRoot = QStringLiteral("/sys"));
    virtual ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    const QString& procRoot() const { return m_procRoot; }
    const QString& sysRoot() const { return m_sysRoot; }

    // Replaces `out` with the tables of <proc>/net/snmp and <proc>/net/netstat. Returns 0 or the errno
    // of reading snmp (netstat may be missing: it only adds sections).
    int readProtocols(ProtoTable& out) const;
    // Reads <proc>/net/dev. Returns 0, the errno of reading it, or EINVAL for an unknown layout.
    int readInterfaces(std::vector<InterfaceCounters>& out) const;
    // The attributes of one interface; `name` must be a plain interface name (else only the name is set).
    InterfaceInfo readInterfaceInfo(const QString& name) const;
    // Only the type and the flags of an interface (two small reads), for choosing among many.
    InterfaceInfo readInterfaceKind(const QString& name) const;
    // The interface's line of <proc>/net/dev: the counters of this process's network namespace (the
    // one the connection table is read in), whatever namespace <sys> belongs to. The file is kept
    // open from the first call (read from its start each time): call it from one thread at a time.
    std::optional<ByteCounters> readByteCounters(const QString& name) const;
    // <proc>/net/sockstat.
    SocketCounts readSocketCounts() const;
    // The interface of the IPv4 default route (<proc>/net/route), if any.
    std::optional<QString> defaultRouteInterface() const;
    // The number of IPv4 routes in <proc>/net/route; nullopt when it cannot be read.
    std::optional<int> routeCount() const;

    // The number of IPv4 addresses of this machine's interfaces (getifaddrs).
    virtual std::optional<int> ipv4AddressCount() const;
    // The current length of the interface's root queueing discipline (routing netlink, RTM_GETQDISC).
    virtual std::optional<quint32> queueLength(const QString& name) const;

    // An interface name is safe in a path when it is non-empty, at most 15 bytes, not "." or "..",
    // and holds no '/' or control character.
    static bool isSafeName(const QString& name);

private:
    struct KeptDev;
    QString m_procRoot;
    QString m_sysRoot;
    mutable std::unique_ptr<KeptDev> m_dev; // <proc>/net/dev, open once the lights read it
};

} // namespace NetStats
