/*
 * Drives one traceroute at a time through three states: Resolving while a detached thread looks up
 * the name, Probing while one echo request per hop is out, and Idle. Every step is a callback: the
 * lookup result comes back through GuiThread::run, replies arrive through the socket's received
 * signal, and the single-shot timer ends a silent hop. Each path lands in hopEnded, which sends
 * the next probe or finishes. The generation counter and the alive flag make a lookup result that
 * outlived its trace or the engine do nothing.
 */
#include "names/TraceEngine.h"

#include <cerrno>
#include <thread>

#include <QDeadlineTimer>
#include <QtEndian>

#include "framework/GuiThread.h"
#include "platform/CancelFlag.h"
#include "platform/HostLookup.h"

namespace {

constexpr int kResolveTimeoutMs = 15000;

QString dotted(quint32 networkOrder)
{
    const quint32 a = qFromBigEndian(networkOrder);
    return QString::number(a >> 24) + QLatin1Char('.') + QString::number((a >> 16) & 0xFF) + QLatin1Char('.')
        + QString::number((a >> 8) & 0xFF) + QLatin1Char('.') + QString::number(a & 0xFF);
}

QString statusOf(const IcmpReply::Reply& reply)
{
    switch (reply.kind) {
    case IcmpReply::Kind::EchoReply:
        return QStringLiteral("EchoReply");
    case IcmpReply::Kind::TimeExceeded:
        return QStringLiteral("TTL=") + QString::number(reply.ttl);
    case IcmpReply::Kind::Unreachable:
        return QString::fromUtf16(TraceEngine::kUnreachableStatus);
    case IcmpReply::Kind::Other:
        break;
    }
    return QStringLiteral("Unknown error.");
}

} // namespace

TraceEngine::TraceEngine(QObject* parent)
    : QObject(parent)
    , m_alive(std::make_shared<bool>(true))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TraceEngine::onTimeout);
}

TraceEngine::~TraceEngine()
{
    // Lets a lookup in progress give up; its callback then finds m_alive expired and returns.
    if (m_resolveCancel)
        m_resolveCancel->cancel();
}

void TraceEngine::start(const QString& host, int maxHops, const IcmpSocket::Kind* forceKind)
{
    if (running())
        abort();
    // A negative maxHops acts as 0, which still sends one probe.
    m_maxHops = qMax(0, maxHops);
    m_hop = 0;
    m_stopRequested = false;
    m_forceKind = forceKind ? std::optional<IcmpSocket::Kind>(*forceKind) : std::nullopt;
    m_state = State::Resolving;
    // Bumped per trace so a lookup from an earlier trace, finishing late, is ignored.
    const quint64 generation = ++m_generation;

    // The resolver can take seconds: it runs on a thread of its own and hands back the address.
    auto cancel = std::make_shared<CancelFlag>();
    m_resolveCancel = cancel;
    std::weak_ptr<bool> alive = m_alive;
    const QString name = host.trimmed();
    std::thread([this, alive, generation, cancel, name] {
        const HostLookup::Result result = HostLookup::resolve(
            name, 0, HostLookup::Family::IPv4, QDeadlineTimer(kResolveTimeoutMs), cancel.get());
        GuiThread::run([this, alive, generation, result, name] {
            if (alive.expired() || generation != m_generation || m_state != State::Resolving)
                return;
            m_resolveCancel.reset();
            std::optional<quint32> address;
            // Only the first address is tried; ipv4Of can still give nothing, which is reported
            // like a failed lookup.
            if (result.status == HostLookup::Result::Status::Ok && !result.addresses.empty())
                address = HostLookup::ipv4Of(result.addresses.front());
            if (!address) {
                fail(QStringLiteral("Cannot resolve ") + name
                    + (result.errorText.isEmpty() ? QString() : QStringLiteral(": ") + result.errorText));
                return;
            }
            beginProbing(*address);
        });
    }).detach();
}

void TraceEngine::stop()
{
    if (running())
        m_stopRequested = true;
}

void TraceEngine::abort()
{
    switch (m_state) {
    case State::Idle:
        return;
    case State::Resolving:
        if (m_resolveCancel)
            m_resolveCancel->cancel();
        m_resolveCancel.reset();
        // m_hop is still 0 here, so finished reports 0 hops.
        finish();
        return;
    case State::Probing:
        m_stopRequested = true;
        m_timer.stop();
        // Calling onTimeout with the stop flag set reports the probe out as timed out and, through
        // hopEnded, finishes instead of sending the next one.
        onTimeout();
        return;
    }
}

void TraceEngine::beginProbing(quint32 targetNetworkOrder)
{
    IcmpSocket::Opened opened = IcmpSocket::open(m_forceKind ? &*m_forceKind : nullptr);
    if (!opened.socket) {
        fail(opened.error);
        return;
    }
    m_socket = std::move(opened.socket);
    // Kept after the trace ends, so socketKind() still answers for the last trace.
    m_kind = m_socket->kind();
    connect(m_socket.get(), &IcmpSocket::received, this, &TraceEngine::onDatagram);
    m_probe.id = m_socket->identifier();
    m_probe.targetNetworkOrder = targetNetworkOrder;
    m_state = State::Probing;
    sendProbe();
}

void TraceEngine::sendProbe()
{
    // The hop number is the TTL, so the first probe has TTL 1 and reaches only the first router.
    ++m_hop;
    // A quint16: sequence numbers wrap to 0 after 65535 and carry on across traces.
    m_probe.sequence = ++m_nextSequence;
    emit hopStarted(m_hop);
    m_clock.start();
    const int error = m_socket->send(
        m_probe.targetNetworkOrder, m_hop, IcmpReply::echoRequest(m_probe.id, m_probe.sequence));
    if (error == ENETUNREACH || error == EHOSTUNREACH) {
        // No route: the kernel answers for the network.
        hopEnded(Hop { m_hop, QString(), QString::fromUtf16(kUnreachableStatus), {}, {} }, true);
        return;
    }
    // Any other send error reports the hop without ending the trace: the next hop is tried.
    if (error != 0) {
        hopEnded(Hop { m_hop, QString(), QStringLiteral("Unknown error."),
                     QString::number(m_clock.elapsed()) + QStringLiteral(" ms"), QStringLiteral("0 bytes") },
            false);
        return;
    }
    m_timer.start(m_timeoutMs);
}

void TraceEngine::onDatagram(const IcmpSocket::Datagram& d)
{
    // An inactive timer means the hop already ended, so a late or repeated reply is dropped.
    if (m_state != State::Probing || !m_timer.isActive())
        return;
    std::optional<IcmpReply::Reply> reply;
    // A raw socket delivers whole datagrams; otherwise an ICMP error comes as a queued error with
    // type and code, and an echo reply as a plain message. m_probe is passed for matching; when no
    // reply is parsed, the datagram is ignored and the timer keeps running.
    if (m_socket->kind() == IcmpSocket::Kind::Raw)
        reply = IcmpReply::parseRawDatagram(d.bytes, m_probe);
    else if (d.queuedError)
        reply = IcmpReply::parseQueuedError(
            d.bytes, d.errorType, d.errorCode, d.sourceNetworkOrder, d.ttl, m_probe);
    else
        reply = IcmpReply::parseEchoMessage(d.bytes, m_probe, d.sourceNetworkOrder, d.ttl);
    if (reply)
        onReply(*reply);
}

void TraceEngine::onReply(const IcmpReply::Reply& reply)
{
    // Stopped first, so any later datagram for this hop is dropped by onDatagram.
    m_timer.stop();
    emit statusText(QStringLiteral("Trace reply...") + QString::number(m_hop));
    Hop hop { m_hop, dotted(reply.sourceNetworkOrder), statusOf(reply), {}, {} };
    if (reply.kind == IcmpReply::Kind::Unreachable) {
        hopEnded(hop, true);
        return;
    }
    hop.rtt = QString::number(m_clock.elapsed()) + QStringLiteral(" ms");
    hop.bytes = QString::number(reply.icmpBytes) + QStringLiteral(" bytes");
    // Only an echo reply ends the trace; a time-exceeded reply or an unknown kind moves on to the
    // next hop.
    hopEnded(hop, reply.kind == IcmpReply::Kind::EchoReply);
}

void TraceEngine::onTimeout()
{
    if (m_state != State::Probing)
        return;
    emit statusText(QStringLiteral("Trace reply...") + QString::number(m_hop));
    // A time-out ends the trace, unlike a reply from a router.
    hopEnded(Hop { m_hop, QString(), QStringLiteral("Timed out."),
                 QString::number(m_clock.elapsed()) + QStringLiteral(" ms"), QStringLiteral("0 bytes") },
        true);
}

void TraceEngine::hopEnded(const Hop& hop, bool last)
{
    emit hopDone(hop);
    // With maxHops 30, hop 30 ends with 30 > 30 false, so hop 31 goes out and ends the trace: at
    // most maxHops + 1 probes.
    if (last || m_stopRequested || m_hop > m_maxHops) {
        finish();
        return;
    }
    sendProbe();
}

void TraceEngine::finish()
{
    m_timer.stop();
    m_state = State::Idle;
    m_stopRequested = false;
    // Deleted later: this may run inside the socket's own signal.
    if (m_socket) {
        disconnect(m_socket.get(), nullptr, this, nullptr);
        // release() gives up ownership before deleteLater, so the unique_ptr cannot delete the
        // socket inside its own signal.
        m_socket.release()->deleteLater();
    }
    emit finished(m_hop);
}

void TraceEngine::fail(const QString& error)
{
    m_timer.stop();
    m_state = State::Idle;
    m_stopRequested = false;
    // Emits failed, not finished.
    emit failed(error);
}
