#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>

struct nlmsghdr;

// The network interfaces of the current network namespace, as the kernel's routing netlink
// (RTM_GETLINK / RTM_NEWLINK) reports them, and the setting of an interface's MTU.
namespace NetLinks {

struct LinkInfo {
    int index = 0; // ifindex
    QString name; // IFLA_IFNAME
    unsigned flags = 0; // IFF_* of ifinfomsg
    bool loopback = false; // IFF_LOOPBACK
    std::optional<int> mtu; // IFLA_MTU
    std::optional<int> minMtu; // IFLA_MIN_MTU (kernels >= 4.18)
    std::optional<int> maxMtu; // IFLA_MAX_MTU
};

// Parses one RTM_NEWLINK payload (struct ifinfomsg followed by attributes). An attribute is read
// only when present and long enough; nullopt when the header is cut or the name is missing.
std::optional<LinkInfo> parseLink(const void* payload, size_t length);
// The same for a whole message; nullopt for any other message type.
std::optional<LinkInfo> parseLinkMessage(const nlmsghdr& message);
// Parses a recorded dump (netlink datagrams as the kernel sent them, one after the other) of
// sequence `seq`. `error` gets 0 or the errno the dump ended with.
std::vector<LinkInfo> parseDump(const void* data, size_t length, unsigned seq, int* error = nullptr);

// The interface table, as an interface so tests can hand the tuner their own interfaces.
class LinkTable {
public:
    virtual ~LinkTable() = default;
    // All interfaces in ifindex order. Returns 0 or the errno of the failed dump.
    virtual int list(std::vector<LinkInfo>& out) = 0;
    // One interface by its name, read afresh. nullopt (and *error set) when there is none.
    virtual std::optional<LinkInfo> find(const QString& name, int* error = nullptr) = 0;
    // Sets the MTU of interface `index`. Returns 0 or the errno the kernel reported.
    virtual int setMtu(int index, int mtu) = 0;
};

// The kernel's table of the network namespace this process (thread) is in.
class LinuxLinkTable final : public LinkTable {
public:
    int list(std::vector<LinkInfo>& out) override;
    std::optional<LinkInfo> find(const QString& name, int* error = nullptr) override;
    int setMtu(int index, int mtu) override;
};

} // namespace NetLinks
