/*
 * Runs a NetBIOS node status query against an address or host name and turns its text into a
 * workgroup and a MAC address. RunNbtstat resolves the target, sends one request with a random id
 * over UDP and formats the matching reply's name table, or a not-found or not-run text.
 * GetWorkgroup and GetMACAddress pick fields out of that text. LocalNetBIOSFacts falls back to the
 * local interface's hardware address when the MAC is unknown. TNBLookup runs the query on its own
 * thread, posts finished to the GUI thread and then deletes itself; LocalNetBIOS starts at most
 * one lookup and keeps its facts.
 */
#include "names/NBLookupThreadUnit.h"

#include <QRandomGenerator>
#include <QtEndian>

#include "core/ip_misc.h"
#include "core/stools.h"
#include "framework/GuiThread.h"
#include "names/NodeStatus.h"
#include "platform/CancelFlag.h"
#include "platform/HostLookup.h"
#include "platform/LocalIdentity.h"
#include "platform/UdpQuery.h"

using namespace Qt::StringLiterals;

namespace {

// A unicast host address: not 0.0.0.0/8, not multicast (224/4), not reserved or the broadcast
// address (240/4 and 255.255.255.255).
bool isUnicast(quint32 addressNetworkOrder)
{
    const quint32 first = qFromBigEndian(addressNetworkOrder) >> 24;
    return first != 0 && first < 224;
}

// The address to ask: a dotted address as it stands, a name (a text with a letter) resolved.
std::optional<quint32> targetAddress(
    const QString& target, const NbtstatOptions& options, const CancelFlag* cancel)
{
    const QString text = target.trimmed();
    if (!ContainsLetter(text))
        return DottedToIP(text);
    const HostLookup::Result found = HostLookup::resolve(
        text, options.port, HostLookup::Family::IPv4, QDeadlineTimer(options.resolveTimeoutMs), cancel);
    // A failed or empty resolution leaves the target unknown, which RunNbtstat reports as host not
    // found.
    if (found.status != HostLookup::Result::Status::Ok || found.addresses.empty())
        return std::nullopt;
    return HostLookup::ipv4Of(found.addresses.front());
}

} // namespace

QString RunNbtstat(const QString& target, const NbtstatOptions& options, const CancelFlag* cancel)
{
    const auto address = targetAddress(target, options, cancel);
    if (!address || !isUnicast(*address))
        return NodeStatus::formatHostNotFound(LocalIdentity::ownAddress());
    // The exchange's predicate accepts a datagram only when it parses as a reply carrying this
    // random id, so stray or stale datagrams are passed over.
    const auto id = quint16(QRandomGenerator::system()->bounded(0x10000));
    const QByteArray request = NodeStatus::buildRequest(id);
    const UdpQuery::Result result = UdpQuery::exchange(
        *address, options.port, request, options.tries, options.tryTimeoutMs,
        [id](QByteArrayView datagram) { return NodeStatus::parseReply(datagram, id).has_value(); }, cancel);
    switch (result.status) {
    case UdpQuery::Result::Status::Reply:
        // The dereference relies on this reply having already passed the same parse in the
        // predicate.
        return NodeStatus::formatTable(result.localAddress, *NodeStatus::parseReply(result.reply, id));
    case UdpQuery::Result::Status::NoReply:
    case UdpQuery::Result::Status::Refused:
        return NodeStatus::formatHostNotFound(result.localAddress);
    // Both cases fall through to the not-run text below.
    case UdpQuery::Result::Status::Cancelled:
    case UdpQuery::Result::Status::Failed:
        break;
    }
    return NodeStatus::formatNotRun();
}

QString GetWorkgroup(const QString& netBIOSText)
{
    if (netBIOSText.isEmpty())
        return u"UNKNOWN"_s;
    // The workgroup is the text from the fifth character of the marker's line up to the marker.
    // For example, "    MYGROUP  GROUP       R" gives "MYGROUP  " (untrimmed). A line with four or
    // fewer characters before the marker gives an empty string.
    const qsizetype marker = netBIOSText.indexOf(u"GROUP       R"_s);
    if (marker < 0)
        return u"???"_s;
    const qsizetype lineStart
        = qMax(netBIOSText.lastIndexOf(u'\n', marker), netBIOSText.lastIndexOf(u'\r', marker)) + 1;
    const qsizetype from = lineStart + 4;
    return from < marker ? netBIOSText.mid(from, marker - from) : QString();
}

QString GetMACAddress(const QString& netBIOSText)
{
    const QString marker = u"MAC Address = "_s;
    if (netBIOSText.isEmpty())
        return u"UNKNOWN"_s;
    const qsizetype at = netBIOSText.indexOf(marker);
    if (at < 0)
        return u"???"_s;
    const qsizetype from = at + marker.size();
    qsizetype end = from;
    while (end < netBIOSText.size() && netBIOSText.at(end) != u'\r' && netBIOSText.at(end) != u'\n')
        ++end;
    const QString mac = netBIOSText.mid(from, end - from);
    return mac.trimmed().isEmpty() ? u"???"_s : mac;
}

NetBIOSFacts LocalNetBIOSFacts(const QString& ip, const QString& netBIOSText)
{
    NetBIOSFacts facts { netBIOSText, GetWorkgroup(netBIOSText), GetMACAddress(netBIOSText) };
    // An all-zero MAC counts as unknown too. It is replaced only when the local interface holding
    // ip reports a hardware address.
    if (facts.MACAddress == u"???"_s || facts.MACAddress == u"00-00-00-00-00-00"_s) {
        const QString own = LocalIdentity::hardwareAddress(LocalIdentity::interfaceHoldingAddress(ip));
        if (!own.isEmpty())
            facts.MACAddress = own;
    }
    return facts;
}

TNBLookup::TNBLookup(const QString& ip, const NbtstatOptions& options, QObject* parent)
    : QObject(parent)
    , m_ip(ip)
    , m_self(this)
    , m_thread(u"NetBIOS lookup"_s)
{
    // Posting makes finished reach receivers on the GUI thread before the object deletes itself
    // there.
    const auto finish = [this](NetBIOSFacts facts) {
        GuiThread::post(this, [this, facts = std::move(facts)] {
            emit finished(facts);
            deleteLater();
        });
    };
    const bool started = m_thread.start([ip, options, finish](const CancelFlag& cancel) {
        NetBIOSFacts facts = LocalNetBIOSFacts(ip, RunNbtstat(ip, options, &cancel));
        // A cancelled query reports nothing.
        if (!cancel.cancelled())
            finish(std::move(facts));
    });
    // Without a thread the query cannot be made.
    if (!started)
        finish(LocalNetBIOSFacts(ip, NodeStatus::formatNotRun()));
}

TNBLookup::~TNBLookup() = default;

LocalNetBIOS::LocalNetBIOS(const NbtstatOptions& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
}

LocalNetBIOS::~LocalNetBIOS()
{
    // The lookup is a child: it goes with this object, ending its query first.
    m_lookup = nullptr;
}

bool LocalNetBIOS::start(const QString& ip)
{
    // std::exchange returns the old flag, so every call after the first returns false without
    // starting a lookup.
    if (std::exchange(m_started, true))
        return false;
    m_lookup = new TNBLookup(ip, m_options, this);
    connect(m_lookup, &TNBLookup::finished, this, [this](const NetBIOSFacts& facts) {
        m_facts = facts;
        // The lookup deletes itself after emitting, so the pointer is cleared here.
        m_lookup = nullptr;
        emit finished();
    });
    emit started();
    return true;
}
