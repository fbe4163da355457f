#pragma once

#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "names/IcmpReply.h"
#include "platform/IcmpSocket.h"

class CancelFlag;

// A traceroute as a state machine on the thread that runs it: one ICMP echo request per hop with
// the hop number as its time-to-live, each waiting at most the probe time-out for its reply. The
// trace ends after an echo reply or a time-out, at once on an unreachable destination, and after
// hop maxHops + 1 at the latest. Nothing blocks: the socket is watched, the time-out is a timer and
// a host name is resolved on a thread of its own.
class TraceEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TraceEngine)

public:
    // One probed hop, with the texts of its row.
    struct Hop {
        int hop = 0;
        QString address; // the replying address, dotted; empty on a time-out
        QString status; // "EchoReply", "TTL=" + ttl, "Timed out.", ...
        QString rtt; // round-trip time + " ms"; empty for an unreachable destination
        QString bytes; // size of the ICMP message received + " bytes"; empty likewise
    };

    static constexpr int kProbeTimeoutMs = 5000;
    // The status of a hop whose destination cannot be reached: the longest status a hop gets.
    static constexpr char16_t kUnreachableStatus[] = u"Destination network unreachable";

    explicit TraceEngine(QObject* parent = nullptr);
    ~TraceEngine() override;

    // Starts a trace to host (a dotted IPv4 address or a name). A trace still running is aborted
    // first. forceKind makes the socket one kind (tests); nullptr takes what the system allows.
    void start(const QString& host, int maxHops, const IcmpSocket::Kind* forceKind = nullptr);
    // Ends the trace after the probe that is out.
    void stop();
    // Ends the trace now: the probe out counts as timed out.
    void abort();
    bool running() const { return m_state != State::Idle; }
    // The kind of socket of the running or last trace.
    std::optional<IcmpSocket::Kind> socketKind() const { return m_kind; }
    void setProbeTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    // A status text for the window's first panel ("Trace reply..." + hop).
    void statusText(const QString& text);
    // A hop's probe is about to go out: its row is emptied.
    void hopStarted(int hop);
    void hopDone(const TraceEngine::Hop& hop);
    // The trace ended after lastHop hops (0 when no probe went out).
    void finished(int lastHop);
    // The trace could not start or go on (no ICMP right, unknown host): error says why. Ends it.
    void failed(const QString& error);

private:
    enum class State {
        Idle,
        Resolving,
        Probing,
    };

    void beginProbing(quint32 targetNetworkOrder);
    void sendProbe();
    void onDatagram(const IcmpSocket::Datagram& d);
    void onReply(const IcmpReply::Reply& reply);
    void onTimeout();
    void hopEnded(const Hop& hop, bool last);
    void finish();
    void fail(const QString& error);

    State m_state = State::Idle;
    std::unique_ptr<IcmpSocket> m_socket;
    std::optional<IcmpSocket::Kind> m_kind;
    std::optional<IcmpSocket::Kind> m_forceKind;
    std::shared_ptr<CancelFlag> m_resolveCancel;
    QTimer m_timer;
    QElapsedTimer m_clock;
    IcmpReply::Probe m_probe;
    quint16 m_nextSequence = 0;
    int m_hop = 0;
    int m_maxHops = 0;
    int m_timeoutMs = kProbeTimeoutMs;
    bool m_stopRequested = false;
    quint64 m_generation = 0;
    // Expires with the engine: what a resolver thread hands back finds it gone.
    std::shared_ptr<bool> m_alive;
};
