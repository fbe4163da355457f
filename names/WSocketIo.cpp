// The socket's network events, receiving, the send queue and closing.
#include "names/WSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Send errors after which the connection is gone: the socket closes with that code.
bool closingSendError(int code)
{
    // 10058 is Linux's EPIPE: a write after the peer reset the connection.
    return code == 10022 || code == 10038 || code == 10053 || code == 10054 || code == 10057 || code == 10058;
}

} // namespace

// BEGIN: network events

void TCustomWSocket::onReadReady()
{
    // A read notification that arrives after the handle is gone is ignored.
    if (m_HSocket == INVALID_SOCKET)
        return;
    // No further read event until the owner receives.
    m_wantRead = false;
    // The notifier stays off until ReenableRead runs. DoRecv calls it on every real receive, so an
    // owner that has not read yet gets no flood of read events.
    updateNotifiers();
    // While connecting, readability only means the connect has ended. finishConnect decides the
    // outcome, and reading is re-armed for what follows.
    if (m_State == wsConnecting) {
        // A failed connect is readable as well as writable.
        finishConnect();
        ReenableRead();
        return;
    }
    // On a listening stream socket, readability means a connection is waiting, so it goes to the
    // accept handling instead of a receive.
    if (m_State == wsListening && m_SockKind == SocketCalls::Kind::Stream) {
        Do_FD_ACCEPT(0);
        return;
    }
    if (m_SockKind == SocketCalls::Kind::Stream) {
        // Readable with nothing to read: the peer closed (0) or the connection failed.
        char probe = 0;
        // The one-byte peek leaves the byte in the socket for the owner. It only tells data (1)
        // apart from an orderly close (0) or an error.
        const SocketCalls::Result r = SocketCalls::receiveBytes(m_HSocket, &probe, 1, true);
        if (r.ok() && r.value == 0) {
            Do_FD_CLOSE(0);
            return;
        }
        if (!r.ok()) {
            // 10035 is handled as nothing to read yet: reading is re-armed and no event fires.
            if (r.error == 10035) {
                ReenableRead();
                return;
            }
            Do_FD_CLOSE(quint16(r.error));
            return;
        }
    }
    // Stream sockets get here with data waiting. Datagram sockets skip the probe.
    Do_FD_READ(0);
}

// Clearing m_wantWrite keeps the write notifier quiet until TryToSend asks for it again after a
// blocked send.
void TCustomWSocket::onWriteReady()
{
    if (m_HSocket == INVALID_SOCKET)
        return;
    m_wantWrite = false;
    updateNotifiers();
    if (m_State == wsConnecting) {
        finishConnect();
        return;
    }
    Do_FD_WRITE(0);
}

// Offers data to the handler in a loop. The loop stops when the object is destroyed or its socket
// is closed or replaced, when wsoNoReceiveLoop is set, when an error was recorded, when the
// handler did not receive, or when nothing is pending. A false return from TriggerDataAvailable
// means nobody read, and the bytes are drained and dropped.
void TCustomWSocket::Do_FD_READ(quint16 error)
{
    QPointer<TCustomWSocket> alive(this);
    // A handler may close and open a new socket on this object. A changed serial stops the loop
    // from acting on the new connection.
    const quint64 serial = m_socketSerial;
    for (;;) {
        const quint64 calls = m_RecvCalls;
        // Cleared per pass, so only an error from this pass ends the loop.
        m_LastError = 0;
        if (!TriggerDataAvailable(error)) {
            // Nobody reads: each pass takes and drops up to 1024 bytes.
            char trash[1024];
            const int n = DoRecv(trash, sizeof trash);
            if (!alive)
                return;
            if (n <= 0)
                break;
        }
        if (!alive || m_HSocket == INVALID_SOCKET || serial != m_socketSerial)
            return;
        if ((m_ComponentOptions & wsoNoReceiveLoop) || m_LastError != 0)
            break;
        // A handler that read nothing is not asked again until it receives (no busy loop).
        if (m_RecvCalls == calls)
            break;
        // SocketRcvdCount gives -1 on failure and 0 when empty; both end the loop.
        if (SocketRcvdCount() <= 0)
            break;
    }
}

void TCustomWSocket::Do_FD_WRITE(quint16 error)
{
    // During connect the write event belongs to finishConnect.
    if (m_State == wsConnecting)
        return;
    QPointer<TCustomWSocket> alive(this);
    TryToSend();
    if (!alive || m_HSocket == INVALID_SOCKET)
        return;
    // Data sent fires only when a Send left data pending and the queue has fully drained.
    // DeleteBufferedData clears the flag, so a dropped queue never reports as sent.
    if (m_SendQueue.empty() && m_SendPending) {
        m_SendPending = false;
        TriggerDataSent(error);
    }
}

void TCustomWSocket::Do_FD_CLOSE(quint16 error)
{
    // A zero code keeps whatever error was already recorded.
    if (error != 0)
        m_LastError = error;
    InternalClose(false, error);
}

// END: network events

// BEGIN: receiving

int TCustomWSocket::DoRecv(void* buffer, int bufferSize, bool peek)
{
    // With no handle the call fails with 10057 without touching the system.
    if (m_HSocket == INVALID_SOCKET) {
        m_LastError = 10057;
        return -1;
    }
    const SocketCalls::Result r
        = SocketCalls::receiveBytes(m_HSocket, buffer, size_t(qMax(bufferSize, 0)), peek);
    // A peek is not counted as a receive and does not re-arm reading. It therefore cannot make
    // Do_FD_READ believe the handler consumed data.
    if (!peek) {
        ++m_RecvCalls;
        ReenableRead();
    }
    if (!r.ok()) {
        m_LastError = r.error;
        return -1;
    }
    return r.value;
}

int TCustomWSocket::DoRecvFrom(void* buffer, int bufferSize, TSockAddrIn& from)
{
    if (m_HSocket == INVALID_SOCKET) {
        m_LastError = 10057;
        return -1;
    }
    const SocketCalls::Result r
        = SocketCalls::receiveBytesFrom(m_HSocket, buffer, size_t(qMax(bufferSize, 0)), &from);
    // Counted and re-armed even when the receive fails, so a handler that tried to read still
    // counts as having read.
    ++m_RecvCalls;
    ReenableRead();
    if (!r.ok()) {
        m_LastError = r.error;
        return -1;
    }
    return r.value;
}

int TCustomWSocket::Receive(void* buffer, int bufferSize)
{
    const int n = DoRecv(buffer, bufferSize);
    // Only bytes actually read are added; -1 and 0 leave the counter alone.
    if (n > 0)
        m_ReadCount += n;
    return n;
}

int TCustomWSocket::ReceiveFrom(void* buffer, int bufferSize, TSockAddrIn& from)
{
    const int n = DoRecvFrom(buffer, bufferSize, from);
    if (n > 0)
        m_ReadCount += n;
    return n;
}

QByteArray TCustomWSocket::ReceiveStr()
{
    const int count = RcvdCount();
    if (count <= 0)
        return {};
    // Sized to the pending count, then cut to what Receive returned. For example, 100 pending but
    // 60 read gives 60 bytes, and -1 gives an empty array.
    QByteArray bytes(count, Qt::Uninitialized);
    const int n = Receive(bytes.data(), count);
    bytes.resize(qMax(n, 0));
    return bytes;
}

int TCustomWSocket::SocketRcvdCount()
{
    if (m_HSocket == INVALID_SOCKET)
        return 0;
    // No handle reports 0. A failed query reports -1 after SocketError.
    const SocketCalls::Result r = SocketCalls::pendingBytes(m_HSocket);
    if (!r.ok()) {
        m_LastError = r.error;
        SocketError(u"ioctlSocket"_s);
        return -1;
    }
    return r.value;
}

int TCustomWSocket::RcvdCount()
{
    // Virtual, so a derived socket can report its own held bytes instead; the line socket reports
    // its ready line.
    return SocketRcvdCount();
}

// END: receiving

// BEGIN: sending

int TCustomWSocket::Send(const void* data, int len)
{
    // wsSocksConnected is accepted too, because the SOCKS negotiation sends its requests in that
    // state.
    if (m_State != wsConnected && m_State != wsSocksConnected) {
        m_LastError = 10057;
        SocketError(u"Send"_s);
        return -1;
    }
    if (len <= 0)
        return 0;
    const char* p = static_cast<const char*>(data);
    int left = len;
    // Data is copied into a queue of buffers of m_BufSize each, and a new one starts when the last
    // is full. The loop relies on Write returning how many bytes fit.
    while (left > 0) {
        if (m_SendQueue.empty() || m_SendQueue.back().Free() == 0)
            m_SendQueue.emplace_back(m_BufSize);
        const int n = m_SendQueue.back().Write(p, left);
        p += n;
        left -= n;
    }
    m_SendPending = true;
    // TryToSend runs send-data handlers that may destroy this object. When everything went out at
    // once no write notification follows, so the posted event lets Do_FD_WRITE fire data sent from
    // the event loop rather than inside Send.
    QPointer<TCustomWSocket> alive(this);
    // All sent at once: a posted write event still brings data sent.
    if (TryToSend() && alive && m_HSocket != INVALID_SOCKET)
        PostSocketEvent(FD_WRITE, 0);
    // The full length is returned even if part is still queued: the bytes were accepted, not yet
    // sent.
    return len;
}

int TCustomWSocket::SendStr(const QByteArray& str)
{
    return Send(str.constData(), int(str.size()));
}

int TCustomWSocket::SendTo(const TSockAddrIn& dest, const void* data, int len)
{
    // SendTo bypasses the send queue and sends directly with a single call.
    if (m_HSocket == INVALID_SOCKET) {
        m_LastError = 10057;
        return -1;
    }
    const SocketCalls::Result r
        = SocketCalls::sendBytesTo(m_HSocket, data, size_t(qMax(len, 0)), dest, m_SendFlags == wsSendUrgent);
    if (!r.ok()) {
        m_LastError = r.error;
        return -1;
    }
    return r.value;
}

// There is no handle check here; TryToSend checks before calling.
int TCustomWSocket::RealSend(const void* data, int len)
{
    const SocketCalls::Result r
        = SocketCalls::sendBytes(m_HSocket, data, size_t(qMax(len, 0)), m_SendFlags == wsSendUrgent);
    if (!r.ok()) {
        m_LastError = r.error;
        return -1;
    }
    return r.value;
}

// Returns true only when the whole queue went out. It returns false when the send blocked, an
// error occurred, or a handler closed, reopened or destroyed the socket.
bool TCustomWSocket::TryToSend()
{
    if (m_HSocket == INVALID_SOCKET)
        return false;
    QPointer<TCustomWSocket> alive(this);
    const quint64 serial = m_socketSerial;
    while (!m_SendQueue.empty()) {
        TBuffer& buf = m_SendQueue.front();
        int len = 0;
        const char* data = buf.Peek(len);
        // An emptied buffer is dropped and the next one is tried.
        if (len <= 0) {
            m_SendQueue.pop_front();
            continue;
        }
        const int n = RealSend(data, len);
        if (n < 0) {
            const int code = m_LastError;
            // Blocked: the rest stays queued and the write notifier is re-armed, so onWriteReady
            // continues later.
            if (code == 10035) {
                // The next write event goes on.
                m_wantWrite = true;
                updateNotifiers();
            } else if (closingSendError(code)) {
                // These codes mean the connection is gone, so the session closes with that code.
                InternalClose(false, quint16(code));
            } else {
                // Any other error is reported and the queue is kept.
                SocketError(u"TryToSend failed"_s);
            }
            return false;
        }
        // A partial send removes only n bytes; the remainder is sent first on the next pass.
        buf.Remove(n);
        TriggerSendData(n);
        if (!alive || m_HSocket == INVALID_SOCKET || serial != m_socketSerial)
            return false;
    }
    return true;
}

void TCustomWSocket::DeleteBufferedData()
{
    m_SendQueue.clear();
    m_SendPending = false;
}

// Blocks until the queue drains, the socket closes, or m_FlushTimeout (in seconds, since the
// elapsed time is in milliseconds) runs out. Events are processed meanwhile, so any handler may
// run inside Flush.
void TCustomWSocket::Flush()
{
    QPointer<TCustomWSocket> alive(this);
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 limit = qint64(m_FlushTimeout) * 1000;
    while (alive && m_HSocket != INVALID_SOCKET && !m_SendQueue.empty()) {
        if (TryToSend() || !alive)
            break;
        const qint64 left = limit - elapsed.elapsed();
        if (left <= 0)
            break;
        // The events keep running (the write event sends more) while the queue drains.
        QTimer wake;
        wake.setSingleShot(true);
        // The timer, at most 50 ms, makes processEvents return in time to recheck the deadline.
        wake.start(int(qMin<qint64>(left, 50)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// END: sending

// BEGIN: closing

void TCustomWSocket::Close()
{
    InternalClose(false, 0);
}

void TCustomWSocket::Abort()
{
    // Unlike Close, this shuts down both directions before closing the handle.
    InternalClose(true, 0);
}

// The DNS lookup is canceled even on an already closed socket. Notifiers are destroyed before
// closesocket, so no events arrive for a dead handle. Session closed fires once per session and
// never during destruction. A failed closesocket is reported last, and 10093 is ignored.
void TCustomWSocket::InternalClose(bool bShut, quint16 error)
{
    CancelDnsLookup();
    m_ConnectLookup = false;
    if (m_HSocket == INVALID_SOCKET && m_State == wsClosed)
        return;
    DeleteBufferedData();
    SocketCalls::Result closed;
    if (m_HSocket != INVALID_SOCKET) {
        // A connected stream ends with its data sent, not with a reset: linger off first.
        if (m_SockKind == SocketCalls::Kind::Stream
            && (m_State == wsConnected || m_State == wsSocksConnected))
            SocketCalls::setLinger(m_HSocket, false, 0);
        if (bShut)
            SocketCalls::shutdownSocket(m_HSocket, 2);
        destroyNotifiers();
        closed = SocketCalls::closeSocket(m_HSocket);
        m_HSocket = INVALID_SOCKET;
    }
    QPointer<TCustomWSocket> alive(this);
    ChangeState(wsClosed);
    if (!alive)
        return;
    if (!m_CloseInvoked && !m_Destroying) {
        m_CloseInvoked = true;
        TriggerSessionClosed(error);
        if (!alive)
            return;
    }
    // The handler may have connected again; the defaults are for a socket left closed.
    if (m_HSocket == INVALID_SOCKET && m_State == wsClosed && !m_ConnectLookup)
        AssignDefaultValue();
    if (!closed.ok() && closed.error != 10093) {
        m_LastError = closed.error;
        SocketError(u"Disconnect (closesocket)"_s);
    }
}

// END: closing
