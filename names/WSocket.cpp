// The socket's life, properties, state, error reporting and posted events.
#include "names/WSocket.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

using namespace Qt::StringLiterals;

namespace {

// A network event posted by the socket to itself, for the socket it was posted for.
class SocketEvent final : public QEvent {
public:
    // The event's type is User + 1025, the value of kAsyncSelect, so customEvent sends it to the
    // network-event case; serial is the m_socketSerial current when PostSocketEvent posted it.
    SocketEvent(int event, quint16 error, quint64 serial)
        : QEvent(QEvent::Type(QEvent::User + 1025))
        , event(event)
        , error(error)
        , serial(serial)
    {
    }
    const int event;
    const quint16 error;
    // createNotifiers increments m_socketSerial for each new descriptor, so an event posted for an
    // earlier descriptor no longer matches and is dropped.
    const quint64 serial;
};

} // namespace

TCustomWSocket::TCustomWSocket(QObject* parent)
    : QObject(parent)
{
    // Each socket holds one library share from here until the destructor's Release.
    WSocketLibrary::Acquire();
    // Called from the constructor, this runs TCustomWSocket's own AssignDefaultValue, not a
    // subclass override.
    AssignDefaultValue();
}

TCustomWSocket::~TCustomWSocket()
{
    // No event runs from here on: the look-up's result is dropped, the descriptor closed quietly.
    m_Destroying = true;
    // The look-up is cancelled before the descriptor goes, so its done callback is not run for
    // this object.
    CancelDnsLookup();
    destroyNotifiers();
    if (m_HSocket != INVALID_SOCKET) {
        // A connected stream ends with its data sent, not with a reset.
        if (m_SockKind == SocketCalls::Kind::Stream && m_State == wsConnected)
            SocketCalls::setLinger(m_HSocket, false, 0);
        SocketCalls::closeSocket(m_HSocket);
        m_HSocket = INVALID_SOCKET;
    }
    m_SendQueue.clear();
    WSocketLibrary::Release();
}

// Addr and Port are not touched here, so a closed socket keeps its remote target while the
// protocol, local endpoint, queue and tuning values go back to their defaults.
void TCustomWSocket::AssignDefaultValue()
{
    m_Proto = u"tcp"_s;
    m_ProtoAssigned = true;
    m_ProtoNumber = 6;
    m_SockKind = SocketCalls::Kind::Stream;
    m_LocalPort = u"0"_s;
    m_LocalPortAssigned = true;
    m_LocalAddr = u"0.0.0.0"_s;
    m_LocalAddrAssigned = true;
    m_LingerOnOff = wsLingerOn;
    m_LingerTimeout = 0;
    m_HSocket = INVALID_SOCKET;
    m_State = wsClosed;
    m_SendQueue.clear();
    m_SendPending = false;
    m_Paused = false;
    m_ReadCount = 0;
    m_FlushTimeout = kDefaultFlushTimeout;
    m_BufSize = kDefaultChunkSize;
    m_MultiCastIpTTL = 1;
    m_ListenBacklog = kDefaultListenBacklog;
}

// Throws directly rather than through RaiseException, so an OnError handler does not absorb it; a
// pending Connect look-up counts as open, e.g. SetPort during that look-up throws "Cannot change
// Port if not closed".
void TCustomWSocket::checkClosed(const char* what) const
{
    if (m_State != wsClosed || m_ConnectLookup)
        throw ESocketException(u"Cannot change "_s + QLatin1StringView(what) + u" if not closed"_s);
}

void TCustomWSocket::SetAddr(const QString& value)
{
    checkClosed("Addr");
    m_Addr = value.trimmed();
    m_AddrAssigned = !m_Addr.isEmpty();
}

void TCustomWSocket::SetPort(const QString& value)
{
    checkClosed("Port");
    m_Port = value.trimmed();
    m_PortAssigned = !m_Port.isEmpty();
}

void TCustomWSocket::SetProto(const QString& value)
{
    checkClosed("Proto");
    m_Proto = value.trimmed();
    m_ProtoAssigned = !m_Proto.isEmpty();
}

void TCustomWSocket::SetLocalAddr(const QString& value)
{
    checkClosed("LocalAddr");
    // Blank means any local address; it still counts as assigned.
    m_LocalAddr = value.trimmed().isEmpty() ? u"0.0.0.0"_s : value.trimmed();
    m_LocalAddrAssigned = true;
}

void TCustomWSocket::SetLocalPort(const QString& value)
{
    checkClosed("LocalPort");
    m_LocalPort = value.trimmed().isEmpty() ? u"0"_s : value.trimmed();
    m_LocalPortAssigned = true;
}

void TCustomWSocket::SetSendFlags(int value)
{
    if (value != wsSendNormal && value != wsSendUrgent) {
        // With an OnError handler connected RaiseException returns, so this return keeps the old
        // flags.
        RaiseException(u"Invalid SendFlags"_s);
        return;
    }
    m_SendFlags = TSocketSendFlags(value);
}

QString TCustomWSocket::PeerAddr()
{
    TSockAddrIn peer;
    // The same "error" text covers no descriptor and a failed query; only the latter sets
    // LastError.
    if (m_HSocket == INVALID_SOCKET || GetPeerName(peer) != 0)
        return u"error"_s;
    return SocketCalls::addressText(peer.addr);
}

QString TCustomWSocket::PeerPort()
{
    TSockAddrIn peer;
    if (m_HSocket == INVALID_SOCKET || GetPeerName(peer) != 0)
        return u"error"_s;
    return QString::number(WSocket_ntohs(peer.port));
}

int TCustomWSocket::GetPeerName(TSockAddrIn& name)
{
    const SocketCalls::Result r = SocketCalls::peerEndpoint(m_HSocket, &name);
    // LastError takes the call's code on success as well as on failure.
    m_LastError = r.error;
    return r.ok() ? 0 : -1;
}

int TCustomWSocket::GetSockName(TSockAddrIn& name)
{
    const SocketCalls::Result r = SocketCalls::localEndpoint(m_HSocket, &name);
    m_LastError = r.error;
    return r.ok() ? 0 : -1;
}

QString TCustomWSocket::GetXAddr()
{
    TSockAddrIn local;
    if (m_HSocket == INVALID_SOCKET || GetSockName(local) != 0)
        return u"error"_s;
    return SocketCalls::addressText(local.addr);
}

QString TCustomWSocket::GetXPort()
{
    TSockAddrIn local;
    if (m_HSocket == INVALID_SOCKET || GetSockName(local) != 0)
        return u"error"_s;
    return QString::number(WSocket_ntohs(local.port));
}

void TCustomWSocket::ChangeState(TSocketState newState)
{
    const TSocketState oldState = m_State;
    // The state is stored before the trigger, so handlers read the new State(); an unchanged state
    // fires nothing.
    m_State = newState;
    if (oldState != newState)
        TriggerChangeState(oldState, newState);
}

// BEGIN: errors

void TCustomWSocket::RaiseException(const QString& msg)
{
    if (hasHandler(&TCustomWSocket::OnError)) {
        // The handler takes the place of the exception, so the caller continues after
        // RaiseException returns.
        TriggerError(msg);
        return;
    }
    throw ESocketException(msg);
}

void TCustomWSocket::SocketError(const QString& funcName)
{
    const int code = m_LastError;
    // A reset or unconnected socket is closed as well (session closed fires).
    if ((code == 10054 || code == 10057) && (m_HSocket != INVALID_SOCKET || m_State != wsClosed)) {
        // A session-closed handler may delete the socket; the guard stops any member access
        // afterwards.
        QPointer<TCustomWSocket> alive(this);
        InternalClose(false, quint16(code));
        if (!alive)
            return;
        // LastError is set back to the original code after the close, so an OnError handler
        // reading LastError sees this code.
        m_LastError = code;
    }
    RaiseException(WSocketErrorText(code, funcName));
}

void TCustomWSocket::HandleBackGroundException(const std::exception& e)
{
    QPointer<TCustomWSocket> alive(this);
    // Stays true unless a handler, connected directly, clears it through the pointer.
    bool canClose = true;
    try {
        emit OnBgException(this, e, &canClose);
    } catch (...) {
        // The handler's own failure is ignored, as is its verdict.
    }
    // Nothing more is done when a handler deleted the socket or asked to keep it open.
    if (!alive || !canClose)
        return;
    try {
        // Close's own exceptions are swallowed so none leaves event dispatch.
        Close();
    } catch (...) {
    }
}

void TCustomWSocket::Dispatch(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        HandleBackGroundException(e);
    } catch (...) {
        HandleBackGroundException(std::runtime_error("unknown exception"));
    }
}

// END: errors

// BEGIN: triggers

bool TCustomWSocket::TriggerDataAvailable(quint16 error)
{
    if (!hasHandler(&TCustomWSocket::OnDataAvailable))
        return false;
    emit OnDataAvailable(this, error);
    return true;
}

void TCustomWSocket::TriggerSessionAvailable(quint16 error)
{
    emit OnSessionAvailable(this, error);
}
void TCustomWSocket::TriggerSessionConnected(quint16 error)
{
    // TCustomSocksWSocket overrides TriggerSessionConnected; the Special variant is the step that
    // emits the signal.
    TriggerSessionConnectedSpecial(error);
}
void TCustomWSocket::TriggerSessionConnectedSpecial(quint16 error)
{
    emit OnSessionConnected(this, error);
}
void TCustomWSocket::TriggerSessionClosed(quint16 error)
{
    emit OnSessionClosed(this, error);
}
void TCustomWSocket::TriggerDataSent(quint16 error)
{
    emit OnDataSent(this, error);
}
void TCustomWSocket::TriggerSendData(int bytesSent)
{
    emit OnSendData(this, bytesSent);
}
void TCustomWSocket::TriggerDnsLookupDone(quint16 error)
{
    emit OnDnsLookupDone(this, error);
}
void TCustomWSocket::TriggerError(const QString& msg)
{
    emit OnError(this, msg);
}

void TCustomWSocket::TriggerChangeState(TSocketState oldState, TSocketState newState)
{
    emit OnChangeState(this, oldState, newState);
}

// END: triggers

// BEGIN: posted events

void TCustomWSocket::PostSocketEvent(int event, quint16 error)
{
    // The event carries the current serial so customEvent can reject it if the descriptor changes
    // before it is delivered.
    QCoreApplication::postEvent(this, new SocketEvent(event, error, m_socketSerial));
}

void TCustomWSocket::CloseDelayed()
{
    // Close runs later through Dispatch, so its exceptions take the background path.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kCloseDelayed)));
}
void TCustomWSocket::Release()
{
    // deleteLater is itself requested from the loop, so the object outlives the current handler
    // and the events posted before this one.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kRelease)));
}

void TCustomWSocket::PostTestException()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kTestException)));
}

void TCustomWSocket::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case kAsyncSelect: {
        const auto* e = static_cast<const SocketEvent*>(event);
        // Meant for an earlier socket, or arriving while events are switched off.
        if (e->serial != m_socketSerial || m_HSocket == INVALID_SOCKET || m_Paused)
            return;
        const int which = e->event;
        const quint16 error = e->error;
        // Only connect, write and close events are handled here; any other event number is
        // ignored.
        Dispatch([&] {
            if (which == FD_CONNECT)
                Do_FD_CONNECT(error);
            else if (which == FD_WRITE)
                Do_FD_WRITE(error);
            else if (which == FD_CLOSE)
                Do_FD_CLOSE(error);
        });
        return;
    }
    case kCloseDelayed:
        Dispatch([this] { Close(); });
        return;
    case kLookupDone:
        lookupFinished(event);
        return;
    case kRelease:
        deleteLater();
        return;
    case kTestException:
        Dispatch([] { throw ESocketException(u"Test exception in WSocket"_s); });
        return;
    default:
        QObject::customEvent(event);
    }
}

// END: posted events

void TCustomWSocket::ProcessMessages()
{
    // The events of the calling thread, which owns the socket (its own loop when MultiThreaded).
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TCustomWSocket::Pause()
{
    // The want flags are kept, so Resume re-enables exactly the notifiers that were active.
    m_Paused = true;
    updateNotifiers();
}

void TCustomWSocket::Resume()
{
    m_Paused = false;
    updateNotifiers();
    // A data-sent event may have been dropped while paused.
    if (m_HSocket != INVALID_SOCKET && m_SendPending && m_SendQueue.empty())
        PostSocketEvent(FD_WRITE, 0);
}

void TCustomWSocket::createNotifiers()
{
    // Old notifiers go first; the serial then advances, which invalidates events posted for the
    // previous descriptor.
    destroyNotifiers();
    ++m_socketSerial;
    m_readNotifier = new QSocketNotifier(qintptr(m_HSocket), QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(qintptr(m_HSocket), QSocketNotifier::Write, this);
    // Both start disabled; they watch the descriptor only after the matching want flag is set and
    // updateNotifiers runs.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    connect(
        m_readNotifier, &QSocketNotifier::activated, this, [this] { Dispatch([this] { onReadReady(); }); });
    connect(
        m_writeNotifier, &QSocketNotifier::activated, this, [this] { Dispatch([this] { onWriteReady(); }); });
    m_wantRead = false;
    m_wantWrite = false;
}

void TCustomWSocket::destroyNotifiers()
{
    // Deleted later: the socket may be closed from a handler that one of them is running.
    for (QSocketNotifier** n : { &m_readNotifier, &m_writeNotifier }) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->disconnect(this);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    m_wantRead = false;
    m_wantWrite = false;
}

void TCustomWSocket::updateNotifiers()
{
    // A notifier is enabled only while it is wanted and the socket is not paused; e.g. Pause with
    // m_wantRead true turns the read notifier off until Resume.
    if (m_readNotifier)
        m_readNotifier->setEnabled(m_wantRead && !m_Paused);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(m_wantWrite && !m_Paused);
}

void TCustomWSocket::ReenableRead()
{
    // Does nothing without a descriptor or when reading is already wanted; otherwise re-arms the
    // read notifier left off after a read event.
    if (m_HSocket == INVALID_SOCKET || m_wantRead)
        return;
    m_wantRead = true;
    updateNotifiers();
}

TWSocket::TWSocket(QObject* parent)
    : TCustomSyncWSocket(parent)
{
}
