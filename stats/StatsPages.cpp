/*
 * Fills the five network statistics grids with row labels and value texts, taken from one Snapshot
 * of the kernel's counters. needsOf tells which parts a page needs, read fills only those parts,
 * and values then writes each page's texts into a list sized by rowCount. The value writers use
 * fixed row indexes that must match the label lists in labels(). Any counter that is missing is
 * shown as notAvailable(). chooseAdapter picks which interface the interface page starts on.
 */
#include "stats/StatsPages.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace StatsPages {

namespace {

    // Bit of an interface's flags that tells whether the interface is switched on
    // administratively.
    constexpr unsigned kIffUp = 0x1; // IFF_UP

    // Row indexes into these lists are hard-coded in the value writers and in checkRow. Adding or
    // removing a label shifts every later row. Any page other than the first four, kPageCount
    // included, gets the UDP list.
    const QStringList& labels(Page page)
    {
        // 25 rows. Empty strings are spacer rows. Row 23 has no label but is given the interface
        // type in capitals.
        static const QStringList interfaceLabels { u"Value"_s, u"Adapter Name"_s, QString(),
            u"Bytes Received"_s, u"Unicast Packets Received"_s, u"Non-Unicast Packets Received"_s,
            u"Received Discards"_s, u"Received Errors"_s, u"Received Unknown Protocols"_s, QString(),
            QString(), u"Bytes Sent"_s, u"Unicast Packets Sent"_s, u"Non-Unicast Packets Sent"_s,
            u"Sent Discards"_s, u"Sent Errors"_s, u"Output Queue Length"_s, QString(), u"Type"_s, u"MTU"_s,
            u"Speed"_s, u"Admin Status"_s, u"Oper Status"_s, QString(), QString() };
        static const QStringList ipLabels { u"Value"_s, u"IP forwarding enabled"_s, u"Default TTL"_s,
            u"Received datagrams"_s, u"Datagrams with header errors"_s, u"Datagrams with address errors"_s,
            u"Forwarded datagrams"_s, u"Unknown protocol datagrams"_s, u"Discarded datagrams"_s,
            u"Delivered datagrams"_s, u"Outgoing datagram requests"_s, u"Routing discards"_s,
            u"Discarded outgoing datagrams"_s, u"Discarded due to no route"_s, u"Reassemby timeout"_s,
            u"Reassembly required datagrams"_s, u"Successfully reassembled datagrams"_s,
            u"Failed reassembled datagrams"_s, u"Succesfully fragmented datagrams"_s,
            u"Failed fragmented datagrams"_s, u"Fragments created"_s, u"Number of interfaces"_s,
            u"Number of IP addresses"_s, u"Number of routes"_s };
        // 32 rows in total: heading, incoming title and spacer, then 13 kinds at rows 3–15. After
        // that come a spacer, the outgoing title and another spacer, then the same kinds at rows
        // 19–31.
        static const QStringList icmpLabels = [] {
            const QStringList kinds { u"Messages"_s, u"Errors"_s, u"Destination unreachable"_s,
                u"Time-to-live exceeded"_s, u"Parameter problems"_s, u"Source quench"_s, u"Redirection"_s,
                u"Echo requests"_s, u"Echo replies"_s, u"Time-stamp requests"_s, u"Time-stamp replies"_s,
                u"Address-mask requests"_s, u"Address-mask replies"_s };
            QStringList list { u"Value"_s, u"--- Incoming Stats ---"_s, QString() };
            list += kinds;
            list += QStringList { QString(), u"--- Outgoing Stats ---"_s, QString() };
            list += kinds;
            return list;
        }();
        static const QStringList tcpLabels { u"Value"_s, u"RTO algorithm"_s,
            u"Minimum retransmission time-out"_s, u"Maximum retransmission time-out"_s,
            u"Maximum number of connections"_s, u"Active opens"_s, u"Passive opens"_s,
            u"Failed connection attempts"_s, u"Reset established connections"_s, u"Established connections"_s,
            u"Received segments"_s, u"Transmitted segments"_s, u"Retransmitted segments"_s,
            u"Received errors"_s, u"Transmitted segments with reset flag"_s,
            u"Cumulative number of connections"_s };
        static const QStringList udpLabels { u"Value"_s, u"Received datagrams"_s,
            u"Discarded due to invalid port"_s, u"Erroneous datagrams"_s, u"Transmitted datagrams"_s,
            u"Number of entries in UDP listened table"_s };
        switch (page) {
        case kInterfacePage:
            return interfaceLabels;
        case kIpPage:
            return ipLabels;
        case kIcmpPage:
            return icmpLabels;
        case kTcpPage:
            return tcpLabels;
        default:
            return udpLabels;
        }
    }

    // The thirteen ICMP counters of each direction, in the order of the page's rows.
    constexpr const char* kIcmpNames[]
        = { "Msgs", "Errors", "DestUnreachs", "TimeExcds", "ParmProbs", "SrcQuenchs", "Redirects", "Echos",
              "EchoReps", "Timestamps", "TimestampReps", "AddrMasks", "AddrMaskReps" };

    QString countOrNa(const std::optional<quint64>& value)
    {
        // Grouped digits, e.g. 1234567 becomes "1,234,567" in an English locale.
        return value ? FormatCount(*value) : notAvailable();
    }

    QString countOrNa(const std::optional<NetStats::Counter>& value)
    {
        return value ? FormatCount(*value) : notAvailable();
    }

    QString plainOrNa(const std::optional<NetStats::Counter>& value)
    {
        if (!value)
            return notAvailable();
        // Digits without grouping, for settings rather than counts. A negative counter with
        // magnitude 1 gives "-1".
        const QString digits = QString::number(value->magnitude);
        return value->negative ? u'-' + digits : digits;
    }

    // Windows-style interface type for an ARPHRD_* value: code, word and word in capitals.
    struct TypeName {
        int code;
        const char16_t* word;
        const char16_t* capitals;
    };
    // Only these six link types have a name. For any other value the row keeps its empty text, and
    // row 23 gets the raw number.
    std::optional<TypeName> typeName(int arpType)
    {
        switch (arpType) {
        case NetStats::kArpEther:
            return TypeName { 6, u"Ethernet", u"ETHERNET" };
        case NetStats::kArpLoopback:
            return TypeName { 24, u"Loopback", u"LOOPBACK" };
        case NetStats::kArpPpp:
            return TypeName { 23, u"PPP", u"PPP" };
        case NetStats::kArpSlip:
            return TypeName { 28, u"SLIP", u"SLIP" };
        case NetStats::kArpFddi:
            return TypeName { 15, u"FDDI", u"FDDI" };
        case NetStats::kArpIeee802Tr:
            return TypeName { 9, u"Token Ring", u"TOKENRING" };
        default:
            return std::nullopt;
        }
    }

    QString operStatusText(const NetStats::InterfaceInfo& info)
    {
        static const QStringList words { u"Non-Operational"_s, u"Unreachable"_s, u"Disconnected"_s,
            u"Connecting"_s, u"Connected"_s, u"Operational"_s };
        const QString& state = info.operState;
        if (state.isEmpty())
            return notAvailable();
        const bool up = info.flags && (*info.flags & kIffUp);
        int code = -1;
        if (state == u"up")
            code = 5;
        else if (state == u"unknown") // drivers without carrier reporting, loopback among them
            // The kernel counts such a link as up once it is switched on (netif_oper_up); the flags
            // in sysfs never carry IFF_RUNNING, which the kernel derives from the state itself.
            code = up ? 5 : 0;
        else if (state == u"down")
            code = up ? 2 : 0;
        else if (state == u"lowerlayerdown")
            code = 2;
        else if (state == u"dormant")
            code = 3;
        else if (state == u"notpresent")
            code = 0;
        return code >= 0 ? words[code] : u"???"_s;
    }

    void interfaceValues(
        const NetStats::InterfaceCounters& c, const NetStats::InterfaceInfo& info, QStringList& out)
    {
        // The alias is appended in parentheses, e.g. "eth0 (uplink)".
        out[1] = info.alias.isEmpty() ? c.name : c.name + u" (" + info.alias + u')';
        out[3] = countOrNa(c.rxBytes);
        // Linux counts multicast apart but not broadcast: unicast is what remains of all packets.
        if (c.rxPackets && c.rxMulticast)
            out[4] = FormatCount(*c.rxPackets >= *c.rxMulticast ? *c.rxPackets - *c.rxMulticast : 0);
        else
            out[4] = countOrNa(c.rxPackets);
        out[5] = countOrNa(c.rxMulticast);
        out[6] = countOrNa(c.rxDrops);
        out[7] = countOrNa(c.rxErrors);
        out[8] = countOrNa(info.rxNoHandler);
        out[11] = countOrNa(c.txBytes);
        out[12] = countOrNa(c.txPackets);
        out[13] = notAvailable(); // the kernel keeps no per-interface count of sent multicast or broadcast
        out[14] = countOrNa(c.txDrops);
        out[15] = countOrNa(c.txErrors);
        out[16] = info.queueLength ? QString::number(*info.queueLength) : notAvailable();
        if (!info.type) {
            out[18] = notAvailable();
        } else if (const auto name = typeName(*info.type)) {
            out[18] = QString::fromUtf16(name->word);
            out[23] = QString::fromUtf16(name->capitals);
        } else {
            out[23] = QString::number(*info.type);
        }
        out[19] = info.mtu ? QString::number(*info.mtu) : notAvailable();
        // Mbps converted to bits per second, so 1000 becomes 1000000000. An unknown speed is shown
        // as "0", not n/a.
        out[20] = QString::number(info.speedMbps ? *info.speedMbps * 1000000 : 0);
        out[21] = !info.flags ? notAvailable() : (*info.flags & kIffUp) ? u"Up"_s : u"Down"_s;
        out[22] = operStatusText(info);
    }

    void ipValues(const Snapshot& s, QStringList& out)
    {
        const auto& t = s.protocols;
        const auto ip = [&t](const char* field) { return t.value("Ip", field); };
        const auto forwarding = ip("Forwarding");
        // "Yes" only for exactly 1, not negative. Any other value, such as 2, gives "No".
        out[1] = !forwarding                                        ? notAvailable()
            : (forwarding->magnitude == 1 && !forwarding->negative) ? u"Yes"_s
                                                                    : u"No"_s;
        out[2] = plainOrNa(ip("DefaultTTL"));
        const char* counters[]
            = { "InReceives", "InHdrErrors", "InAddrErrors", "ForwDatagrams", "InUnknownProtos", "InDiscards",
                  "InDelivers", "OutRequests", nullptr, "OutDiscards", "OutNoRoutes", "ReasmTimeout",
                  "ReasmReqds", "ReasmOKs", "ReasmFails", "FragOKs", "FragFails", "FragCreates" };
        // The 18 names fill rows 3–20 in order. The null entry lands on row 11, "Routing
        // discards".
        int row = 3;
        for (const char* name : counters)
            out[row++] = name ? countOrNa(ip(name)) : notAvailable(); // no routing-discard counter on Linux
        // The interface count comes from the /proc/net/dev list, so it is n/a when that list was
        // not read.
        out[21] = s.interfacesRead ? FormatCount(s.interfaces.size()) : notAvailable();
        out[22] = s.addressCount ? FormatCount(quint64(*s.addressCount)) : notAvailable();
        out[23] = s.routeCount ? FormatCount(quint64(*s.routeCount)) : notAvailable();
    }

    void icmpValues(const Snapshot& s, QStringList& out)
    {
        for (int i = 0; i < 13; ++i) {
            // Counter names are built from a direction prefix, e.g. "In" + "Echos" gives
            // "InEchos".
            out[3 + i] = countOrNa(s.protocols.value("Icmp", std::string("In") + kIcmpNames[i]));
            out[19 + i] = countOrNa(s.protocols.value("Icmp", std::string("Out") + kIcmpNames[i]));
        }
    }

    void tcpValues(const Snapshot& s, QStringList& out)
    {
        const auto tcp = [&s](const char* field) { return s.protocols.value("Tcp", field); };
        static const QStringList algorithms { u"Other"_s, u"Constant time-out"_s,
            u"MIL-STD-1778 Appendix B"_s, u"Van Jacobson's Algorithm"_s };
        const auto rto = tcp("RtoAlgorithm");
        // Values 1–4 name the algorithm, with 1 giving "Other". Anything else, including a missing
        // value, goes through plainOrNa.
        if (rto && !rto->negative && rto->magnitude >= 1 && rto->magnitude <= 4)
            out[1] = algorithms[int(rto->magnitude) - 1];
        else
            out[1] = plainOrNa(rto);
        out[2] = plainOrNa(tcp("RtoMin"));
        out[3] = plainOrNa(tcp("RtoMax"));
        out[4] = plainOrNa(tcp("MaxConn")); // -1 on Linux: no fixed limit
        const char* counters[] = { "ActiveOpens", "PassiveOpens", "AttemptFails", "EstabResets", "CurrEstab",
            "InSegs", "OutSegs", "RetransSegs", "InErrs", "OutRsts" };
        int row = 5;
        for (const char* name : counters)
            out[row++] = countOrNa(tcp(name));
        const auto& k = s.sockets;
        // Open connections plus those in TIME_WAIT. The sum is shown only when both counts were
        // read.
        out[15] = k.tcpInUse && k.tcpTimeWait ? FormatCount(*k.tcpInUse + *k.tcpTimeWait) : notAvailable();
    }

    void udpValues(const Snapshot& s, QStringList& out)
    {
        const char* counters[] = { "InDatagrams", "NoPorts", "InErrors", "OutDatagrams" };
        int row = 1;
        for (const char* name : counters)
            out[row++] = countOrNa(s.protocols.value("Udp", name));
        // Row 5 comes from the socket counts, not the protocol table, which is why the UDP page
        // also needs kNeedSockets.
        out[5] = countOrNa(s.sockets.udpInUse);
    }

} // namespace

int rowCount(Page page)
{
    return int(labels(page).size());
}

QString caption(Page page)
{
    static const QStringList captions { u"Interface Stats"_s, u"IP Stats"_s, u"ICMP Stats"_s,
        u"TCP/IP Stats"_s, u"UDP Stats"_s };
    // Out-of-range pages such as kPageCount get an empty caption from value().
    return captions.value(page);
}

QString label(Page page, int row)
{
    return labels(page).value(row);
}

QString shownLabel(Page page, int row)
{
    // Two kept labels are misspelt; the saved and served pages keep them as they always were.
    const QString kept = label(page, row);
    if (kept == u"Reassemby timeout"_s)
        return u"Reassembly timeout"_s;
    if (kept == u"Succesfully fragmented datagrams"_s)
        return u"Successfully fragmented datagrams"_s;
    return kept;
}

// For IP, TCP and UDP this is the grid's last row. For the interface and ICMP pages it is row 15.
int checkRow(Page page)
{
    switch (page) {
    case kIpPage:
        return 23;
    case kUdpPage:
        return 5;
    default:
        return 15;
    }
}

QString headingNumber()
{
    return u"#"_s;
}
QString headingLabel()
{
    return u"Value"_s;
}
QString headingValue()
{
    return u"Data"_s;
}
QString notAvailable()
{
    return u"n/a"_s;
}

QString FormatCount(const NetStats::Counter& value)
{
    // Example: a negative counter with magnitude 1234 gives "-1,234".
    return value.negative ? u'-' + FormatCount(value.magnitude) : FormatCount(value.magnitude);
}

// Linear search that returns the first interface with that name. The pointer points into
// `interfaces` and is only valid while that vector is not changed.
const NetStats::InterfaceCounters* Snapshot::counters(const QString& name) const
{
    for (const auto& c : interfaces)
        if (c.name == name)
            return &c;
    return nullptr;
}

// A bit mask of Need flags. For example, the TCP and UDP pages both give 1 | 16 = 17.
int needsOf(Page page)
{
    switch (page) {
    case kInterfacePage:
        return kNeedInterfaces | kNeedAdapter;
    case kIpPage:
        return kNeedProtocols | kNeedInterfaces | kNeedAddressing;
    case kIcmpPage:
        return kNeedProtocols;
    default:
        return kNeedProtocols | kNeedSockets;
    }
}

void read(const NetStats::Source& source, int needs, const QString& adapter, Snapshot& out)
{
    // A part counts as read only when it was asked for and its reader returned 0. Data left over
    // in `protocols` or `interfaces` from an earlier call is therefore ignored through the flag.
    out.protocolsRead = (needs & kNeedProtocols) && source.readProtocols(out.protocols) == 0;
    out.interfacesRead = (needs & kNeedInterfaces) && source.readInterfaces(out.interfaces) == 0;
    // The adapter, address count and route count are reset every time, so values from an earlier
    // refresh never survive.
    out.adapter.reset();
    if ((needs & kNeedAdapter) && !adapter.isEmpty())
        out.adapter = source.readInterfaceInfo(adapter);
    out.addressCount.reset();
    out.routeCount.reset();
    if (needs & kNeedAddressing) {
        out.addressCount = source.ipv4AddressCount();
        out.routeCount = source.routeCount();
    }
    // Socket counts have no failure result. Asking for them marks them read, and not asking resets
    // them to defaults.
    out.socketsRead = (needs & kNeedSockets) != 0;
    out.sockets = out.socketsRead ? source.readSocketCounts() : NetStats::SocketCounts {};
}

bool values(Page page, const Snapshot& snapshot, const QString& adapter, QStringList& out)
{
    // On every return, `out` has one entry per label and "Data" in row 0. After a false return the
    // other entries stay empty.
    out = QStringList(rowCount(page));
    out[0] = headingValue();
    switch (page) {
    case kInterfacePage: {
        const auto* counters = snapshot.interfacesRead ? snapshot.counters(adapter) : nullptr;
        // The interface page needs both the /proc/net/dev line and the adapter's attributes, which
        // are read as separate parts.
        if (!counters || !snapshot.adapter)
            return false;
        interfaceValues(*counters, *snapshot.adapter, out);
        return true;
    }
    case kIpPage:
        if (!snapshot.protocolsRead)
            return false;
        ipValues(snapshot, out);
        return true;
    case kIcmpPage:
        if (!snapshot.protocolsRead)
            return false;
        icmpValues(snapshot, out);
        return true;
    case kTcpPage:
        if (!snapshot.protocolsRead)
            return false;
        tcpValues(snapshot, out);
        return true;
    default:
        if (!snapshot.protocolsRead)
            return false;
        udpValues(snapshot, out);
        return true;
    }
}

QString icmpStatusText(const Snapshot& snapshot)
{
    if (!snapshot.protocolsRead)
        return {};
    // Uses plain digits, e.g. "In: 12 / Out: 7". Missing counters become n/a.
    return u"In: "_s + plainOrNa(snapshot.protocols.value("Icmp", "InMsgs")) + u" / Out: "_s
        + plainOrNa(snapshot.protocols.value("Icmp", "OutMsgs"));
}

int chooseAdapter(const std::vector<AdapterCandidate>& candidates, const std::optional<QString>& defaultRoute)
{
    if (candidates.empty())
        return -1;
    const int n = int(candidates.size());
    // The interface carrying the default route wins whenever it is in the list, whatever its type
    // or state.
    if (defaultRoute)
        for (int i = 0; i < n; ++i)
            if (candidates[i].name == *defaultRoute)
                return i;
    // Searches from the end. For example, with [lo, eth0 down, eth1 up] and no default route,
    // index 2 (eth1) is chosen.
    for (int i = n - 1; i >= 0; --i)
        if (candidates[i].type == NetStats::kArpEther && candidates[i].up)
            return i;
    for (int i = n - 1; i >= 0; --i)
        if (candidates[i].type == NetStats::kArpEther)
            return i;
    return 0;
}

} // namespace StatsPages
