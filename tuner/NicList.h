#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/NetLinks.h"
#include "platform/Sysctl.h"

// One network adapter of this machine: an interface of the current network namespace.
struct TNetworkCard {
    bool Listed = false; // IPv4 is attached (net.ipv4.conf.<name> exists): offered in the list
    QString Name; // the kernel's interface name, unique in the namespace
    QString MTUKey; // where its MTU lives, for the trace ("ifindex N")
    int index = 0; // ifindex
    bool loopback = false;
};

// The adapters of one run and the MTU routines. The interface table and the sysctl tree are
// parameters, so tests hand in their own.
class TNicList final {
public:
    using Trace = std::function<void(const QString& line)>;

    TNicList(NetLinks::LinkTable& links, SysctlTree sysctl, Trace trace);

    // Builds the list: non-loopback interfaces in ifindex order, then loopback. Interfaces without
    // IPv4 are kept but not listed. Returns the names of the listed cards in list order.
    QStringList FindNICS_Linux();

    const std::vector<TNetworkCard>& cards() const { return m_cards; }
    // The first card of that exact name, or nullptr.
    const TNetworkCard* find(const QString& name) const;

    // The MTU of the named card as decimal text, read afresh from the kernel; "1500" when the
    // kernel gives none. nullopt when no card has that name (the caller's MTU stays as it was).
    std::optional<QString> GetMTU(const QString& name);

    // Checks an MTU for the named card against the interface's own limits and the IPv4 minimum
    // 68 (below it the kernel takes IPv4 off the interface). Empty when acceptable, else the reason.
    QString checkMTU(const QString& name, qint64 mtu);
    // Checks, then sets the MTU through the kernel. Empty on success, else the reason (the kernel's
    // refusal with its message).
    QString SetMTU(const QString& name, qint64 mtu);

    static constexpr int kIpv4MinMtu = 68;

private:
    NetLinks::LinkTable& m_links;
    SysctlTree m_sysctl;
    Trace m_trace;
    std::vector<TNetworkCard> m_cards;
};
