#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class CancelFlag;

// One question and one answer over UDP, for a worker thread: the request goes out from a
// connected socket (so the kernel passes on only datagrams from the asked peer, and reports an
// ICMP "port unreachable" as a refusal), is sent again after each silent try, and the first
// datagram that the caller accepts is the answer.
namespace UdpQuery {

struct Result {
    enum class Status {
        Reply,
        NoReply, // every try went unanswered
        Refused, // the peer's host said nothing listens on the port
        Cancelled,
        Failed, // the socket could not be made, connected or written
    };
    Status status = Status::Failed;
    QByteArray reply;
    // The local address the kernel chose for the peer, dotted; empty when not connected.
    QString localAddress;
    int error = 0; // errno of Failed
};

// Asks IPv4 address:port (network byte order address). `accept` sees each datagram that arrives
// and says whether it is the answer (a matching id); others are dropped. cancel may be null.
Result exchange(quint32 addressNetworkOrder, quint16 port, QByteArrayView request, int tries,
    int tryTimeoutMs, const std::function<bool(QByteArrayView)>& accept, const CancelFlag* cancel);

} // namespace UdpQuery
