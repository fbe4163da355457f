#pragma once

#include <memory>

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The socket a traceroute sends its ICMP echo requests from, non-blocking and watched on the
// thread that opened it (a QSocketNotifier: no call waits).
//
// Implementation notes: the unprivileged ICMP socket (SOCK_DGRAM, IPPROTO_ICMP) is tried first;
// the kernel allows it to the groups of net.ipv4.ping_group_range. It picks the echo identifier
// itself, hands over echo replies without their IPv4 header (their TTL in an IP_TTL control
// message), and reports ICMP errors about our requests on the error queue (IP_RECVERR: a
// sock_extended_err with the ICMP type and code, the router as SO_EE_OFFENDER, and the part of our
// request the error quoted). Without that right a raw ICMP socket is opened when the process holds
// CAP_NET_RAW; it sees whole IPv4 datagrams, so the caller must match them itself.
class IcmpSocket final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IcmpSocket)

public:
    enum class Kind {
        Ping, // unprivileged ICMP socket
        Raw, // raw ICMP socket (CAP_NET_RAW)
    };

    // One thing the socket received.
    struct Datagram {
        // Ping: the ICMP message (an echo reply, or for an error our request as quoted).
        // Raw: the whole IPv4 datagram.
        QByteArray bytes;
        bool queuedError = false; // Ping only: an ICMP error from the error queue
        quint8 errorType = 0;
        quint8 errorCode = 0;
        // The sender (for a queued error the router that sent it), network byte order.
        quint32 sourceNetworkOrder = 0;
        int ttl = -1; // from the IP_TTL control message; -1 when none came
    };

    struct Opened {
        std::unique_ptr<IcmpSocket> socket;
        QString error; // why none could be opened (names the missing right)
    };

    // Opens an unprivileged ICMP socket, else a raw one, else says which right is missing.
    // which forces one kind (tests); nullptr tries both.
    static Opened open(const Kind* which = nullptr);

    ~IcmpSocket() override;

    Kind kind() const { return m_kind; }
    // The identifier our echo requests carry (for Ping the one the kernel gave the socket).
    quint16 identifier() const { return m_id; }

    // Sends an ICMP message (an echo request the caller built, with identifier() and its checksum;
    // a Ping socket fills both in itself) to the IPv4 address with this time-to-live.
    // 0, or the errno of the refused send.
    int send(quint32 targetNetworkOrder, int ttl, const QByteArray& message);

signals:
    // Each datagram read, in order, on the thread of the socket.
    void received(const IcmpSocket::Datagram& datagram);

private:
    IcmpSocket(int fd, Kind kind, quint16 id);
    void readAll();
    bool readErrorQueue();
    bool readOne();

    int m_fd = -1;
    Kind m_kind;
    quint16 m_id = 0;
    QSocketNotifier* m_notifier = nullptr;
};
