/*
 * Enumerates the namespace's interfaces into TNetworkCard records and reads, checks and sets their
 * MTUs through an injected link table, with the sysctl tree deciding which cards are listed.
 * FindNICS_Linux must run first: GetMTU, checkMTU and SetMTU resolve names against its cards, then
 * look the interface up again in the kernel for live values. Every step is reported through the
 * trace callback.
 */
#include "tuner/NicList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}
} // namespace

TNicList::TNicList(NetLinks::LinkTable& links, SysctlTree sysctl, Trace trace)
    : m_links(links)
    , m_sysctl(std::move(sysctl))
    , m_trace(std::move(trace))
{
}

QStringList TNicList::FindNICS_Linux()
{
    m_trace(u"FindNICS_Linux;"_s);
    m_cards.clear();
    std::vector<NetLinks::LinkInfo> links;
    // A listing error is only traced; whatever entries the table returned are still processed.
    if (const int err = m_links.list(links); err != 0)
        m_trace(u"interface list: "_s + errnoText(err));
    // Loopback is a poor first choice: the other interfaces come first, each group by ifindex.
    std::stable_sort(
        links.begin(), links.end(), [](const NetLinks::LinkInfo& a, const NetLinks::LinkInfo& b) {
            if (a.loopback != b.loopback)
                return !a.loopback;
            return a.index < b.index;
        });
    QStringList listed;
    // n counts every interface, listed or not, for the trace headings.
    int n = 0;
    for (const NetLinks::LinkInfo& link : links) {
        TNetworkCard card;
        card.Name = link.name;
        card.index = link.index;
        card.loopback = link.loopback;
        card.MTUKey = u"ifindex "_s + QString::number(link.index);
        // IPv4 is attached while net/ipv4/conf/<name> exists (it goes when the MTU drops below 68).
        // The folder is named by parts: an interface name may hold dots.
        card.Listed = m_sysctl.isDirectory(QStringList { u"net"_s, u"ipv4"_s, u"conf"_s, link.name });
        m_trace(u"*** NIC "_s + QString::number(n++) + u"***"_s);
        m_trace(u"DeviceDesc : "_s + card.Name);
        m_trace(u"MTU key    : "_s + card.MTUKey);
        m_trace(card.Listed ? u"LISTED"_s : u"NOT LISTED!"_s);
        // Unlisted cards still go into m_cards, so find and the MTU routines accept them.
        if (card.Listed)
            listed << card.Name;
        m_cards.push_back(std::move(card));
    }
    return listed;
}

const TNetworkCard* TNicList::find(const QString& name) const
{
    // Linear scan over the cards of the last FindNICS_Linux call.
    for (const TNetworkCard& c : m_cards)
        if (c.Name == name)
            return &c;
    return nullptr;
}

std::optional<QString> TNicList::GetMTU(const QString& name)
{
    m_trace(u"GetMTU('"_s + name + u"');"_s);
    const TNetworkCard* card = find(name);
    if (!card) {
        m_trace(u"no adapter of that name"_s);
        return std::nullopt;
    }
    m_trace(u"in "_s + card->MTUKey);
    int err = 0;
    const auto link = m_links.find(name, &err);
    // A missing link and a link without an MTU both give the default "1500"; only an unknown card
    // name gives nullopt.
    if (!link || !link->mtu) {
        m_trace(u"no MTU: "_s + (err ? errnoText(err) : u"none reported"_s));
        return u"1500"_s;
    }
    return QString::number(*link->mtu);
}

QString TNicList::checkMTU(const QString& name, qint64 mtu)
{
    if (!find(name))
        return u"%1: no such adapter"_s.arg(name);
    int err = 0;
    const auto link = m_links.find(name, &err);
    // A failed lookup that sets no errno is reported as ENODEV.
    if (!link)
        return u"%1: %2"_s.arg(name, errnoText(err ? err : ENODEV));
    // The lower bound is the larger of 68 and the interface's own minimum. With minimum 68 and
    // maximum 9000, asking for 60 gives "MTU of <name>: 60 is outside 68..9000".
    const qint64 lo = std::max<qint64>(kIpv4MinMtu, link->minMtu.value_or(kIpv4MinMtu));
    // The kernel reports a maximum of 0 for "no limit" (loopback).
    const qint64 hi = link->maxMtu.value_or(0) > 0 ? *link->maxMtu : qint64(std::numeric_limits<int>::max());
    if (mtu < lo || mtu > hi)
        return u"MTU of %1: %2 is outside %3..%4"_s.arg(name).arg(mtu).arg(lo).arg(hi);
    return {};
}

QString TNicList::SetMTU(const QString& name, qint64 mtu)
{
    m_trace(u"SetMTU;"_s);
    QString problem = checkMTU(name, mtu);
    if (problem.isEmpty()) {
        // Looked up again by name: the write goes to the interface's current ifindex.
        int err = 0;
        const auto link = m_links.find(name, &err);
        // A failed lookup without an errno is reported as ENODEV; a kernel refusal keeps its own
        // errno.
        if (!link)
            err = err ? err : ENODEV;
        else
            err = m_links.setMtu(link->index, int(mtu));
        if (err != 0)
            problem = u"MTU of %1: %2"_s.arg(name, errnoText(err));
    }
    // The outcome is traced either way, and the same text is returned, empty on success.
    m_trace(problem.isEmpty() ? u"SetMTU: %1 set to %2"_s.arg(name).arg(mtu) : u"SetMTU: "_s + problem);
    return problem;
}
