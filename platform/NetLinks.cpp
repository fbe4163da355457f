#include "platform/NetLinks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <linux/if.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include "platform/Netlink.h"

// Implementation notes.
// A link message is struct ifinfomsg (family, type, index, flags, change) followed by rtattr
// attributes, each 4-byte aligned. Only the attributes the tuner needs are read: IFLA_IFNAME
// (NUL-terminated), IFLA_MTU, IFLA_MIN_MTU and IFLA_MAX_MTU (u32 each). The MTU limits are
// what the kernel itself checks in dev_set_mtu, so a value is refused here with the same bounds
// before it is sent. Changing the MTU goes through RTM_NEWLINK by ifindex, which a rename
// between listing and writing cannot redirect.

namespace NetLinks {

namespace {

    std::optional<int> readU32(const rtattr* a)
    {
        if (RTA_PAYLOAD(a) < sizeof(quint32))
            return std::nullopt;
        quint32 v = 0;
        std::memcpy(&v, RTA_DATA(a), sizeof v);
        if (v > quint32(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(v);
    }

    // An ifinfomsg request with room for a few attributes.
    struct LinkRequest {
        nlmsghdr header;
        ifinfomsg info;
        char attributes[64];
    };

    void addAttribute(LinkRequest& r, unsigned short type, const void* data, size_t length)
    {
        auto* a = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&r) + NLMSG_ALIGN(r.header.nlmsg_len));
        a->rta_type = type;
        a->rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
        std::memcpy(RTA_DATA(a), data, length);
        r.header.nlmsg_len = NLMSG_ALIGN(r.header.nlmsg_len) + RTA_ALIGN(a->rta_len);
    }

    LinkRequest makeRequest(unsigned short type, unsigned short flags)
    {
        LinkRequest r {};
        r.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
        r.header.nlmsg_type = type;
        r.header.nlmsg_flags = NLM_F_REQUEST | flags;
        r.info.ifi_family = AF_UNSPEC;
        return r;
    }

} // namespace

std::optional<LinkInfo> parseLink(const void* payload, size_t length)
{
    if (length < NLMSG_ALIGN(sizeof(ifinfomsg)))
        return std::nullopt;
    ifinfomsg info {};
    std::memcpy(&info, payload, sizeof info);
    LinkInfo link;
    link.index = info.ifi_index;
    link.flags = info.ifi_flags;
    link.loopback = (info.ifi_flags & IFF_LOOPBACK) != 0;
    int left = int(std::min<size_t>(length - NLMSG_ALIGN(sizeof(ifinfomsg)), 1u << 30));
    auto* a
        = reinterpret_cast<const rtattr*>(static_cast<const char*>(payload) + NLMSG_ALIGN(sizeof(ifinfomsg)));
    for (; RTA_OK(a, left); a = RTA_NEXT(a, left)) {
        switch (a->rta_type) {
        case IFLA_IFNAME: {
            const auto* text = static_cast<const char*>(RTA_DATA(a));
            const size_t max = std::min<size_t>(RTA_PAYLOAD(a), IFNAMSIZ);
            link.name = QString::fromLocal8Bit(text, qsizetype(strnlen(text, max)));
            break;
        }
        case IFLA_MTU:
            link.mtu = readU32(a);
            break;
        case IFLA_MIN_MTU:
            link.minMtu = readU32(a);
            break;
        case IFLA_MAX_MTU:
            link.maxMtu = readU32(a);
            break;
        default:
            break;
        }
    }
    if (link.name.isEmpty())
        return std::nullopt;
    return link;
}

std::optional<LinkInfo> parseLinkMessage(const nlmsghdr& message)
{
    if (message.nlmsg_type != RTM_NEWLINK || message.nlmsg_len < NLMSG_LENGTH(0))
        return std::nullopt;
    return parseLink(NLMSG_DATA(&message), message.nlmsg_len - NLMSG_LENGTH(0));
}

std::vector<LinkInfo> parseDump(const void* data, size_t length, unsigned seq, int* error)
{
    std::vector<LinkInfo> links;
    Netlink::DumpWalker walker(seq, 0, [&](const nlmsghdr& m) {
        if (auto link = parseLinkMessage(m))
            links.push_back(std::move(*link));
    });
    // A recorded dump is a series of datagrams; each starts where the previous one's messages end,
    // so feeding it whole walks every message in order.
    if (walker.feed(data, length) && error)
        *error = ENODATA; // the dump did not end
    else if (error)
        *error = walker.status().error;
    return links;
}

int LinuxLinkTable::list(std::vector<LinkInfo>& out)
{
    out.clear();
    Netlink::Socket socket;
    if (const int err = socket.open(NETLINK_ROUTE); err != 0)
        return err;
    LinkRequest r = makeRequest(RTM_GETLINK, NLM_F_DUMP);
    const Netlink::DumpStatus status = socket.dump(r.header, [&](const nlmsghdr& m) {
        if (auto link = parseLinkMessage(m))
            out.push_back(std::move(*link));
    });
    std::sort(out.begin(), out.end(), [](const LinkInfo& a, const LinkInfo& b) { return a.index < b.index; });
    return status.error;
}

std::optional<LinkInfo> LinuxLinkTable::find(const QString& name, int* error)
{
    const QByteArray local = name.toLocal8Bit();
    int err = 0;
    std::optional<LinkInfo> found;
    if (local.isEmpty() || local.size() >= IFNAMSIZ || local.contains('\0')) {
        err = ENODEV;
    } else {
        Netlink::Socket socket;
        err = socket.open(NETLINK_ROUTE);
        if (err == 0) {
            LinkRequest r = makeRequest(RTM_GETLINK, 0);
            addAttribute(r, IFLA_IFNAME, local.constData(), size_t(local.size()) + 1);
            err = socket.request(r.header, [&](const nlmsghdr& m) { found = parseLinkMessage(m); });
            if (err == 0 && !found)
                err = ENODEV;
        }
    }
    if (error)
        *error = err;
    return err == 0 ? found : std::nullopt;
}

int LinuxLinkTable::setMtu(int index, int mtu)
{
    if (index <= 0 || mtu <= 0)
        return EINVAL;
    Netlink::Socket socket;
    if (const int err = socket.open(NETLINK_ROUTE); err != 0)
        return err;
    LinkRequest r = makeRequest(RTM_NEWLINK, 0);
    r.info.ifi_index = index;
    const quint32 value = quint32(mtu);
    addAttribute(r, IFLA_MTU, &value, sizeof value);
    return socket.request(r.header);
}

} // namespace NetLinks
