#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

class CancelFlag;

// A blocking TCP client for a worker thread, over a non-blocking socket: every step waits with
// poll() against a time-out and the cancel flag, so no peer and no resolver can hold the thread
// for longer than the caller allows. Sends never raise SIGPIPE.
class TcpClient final {
public:
    enum class Status {
        Ok,
        NotFound, // the host name did not resolve
        Refused,
        TimedOut,
        Cancelled,
        TooLarge, // readToEnd: more than the cap arrived
        Failed,
    };

    // cancel may be null; it must outlive the client.
    explicit TcpClient(const CancelFlag* cancel = nullptr);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves host (a name or a numeric address) and connects to the first of its addresses that
    // accepts, all within timeoutMs and before the deadline. Closes a connection made before.
    Status connectTo(
        const QString& host, quint16 port, int timeoutMs, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    // Sends every byte before the deadline.
    Status sendAll(QByteArrayView data, QDeadlineTimer deadline);
    // Reads until the peer closes. A gap of idleMs without a byte, or the deadline, is TimedOut;
    // more than maxBytes is TooLarge. `out` holds what arrived in every case.
    Status readToEnd(QByteArray& out, int idleMs, qsizetype maxBytes, QDeadlineTimer deadline);
    void disconnect();
    bool isConnected() const { return m_fd >= 0; }

    // The last failure as text for the user ("Connection refused", "Connection timed out").
    const QString& errorText() const { return m_errorText; }

private:
    Status fail(Status status, int error);
    Status connectOne(const QByteArray& address, QDeadlineTimer deadline);
    // Waits for the socket to be ready for `events` (poll flags); anything else closes it.
    Status waitUntil(short events, QDeadlineTimer deadline);

    const CancelFlag* m_cancel;
    int m_fd = -1;
    QString m_errorText;
};
