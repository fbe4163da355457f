#pragma once

// An event-driven socket that never blocks the thread that owns it: a non-blocking IPv4 socket
// watched by a read and a write QSocketNotifier, whose readiness is turned into the component's
// events (session connected, data available, data sent, session closed, ...). Host names are
// looked up on worker threads and the result comes back as a posted event. All events run on the
// owning thread, in the order connect, read, write, accept, close.
//
// IMPLEMENTATION NOTES
// - The socket keeps the edge semantics the component was designed around: after a read event
//   it raises no further one until the owner calls Receive (the read notifier stays off), so a
//   handler that leaves the data does not spin; the same holds for accept events and Accept.
// - Errors go through RaiseException: with an OnError handler connected the handler runs,
//   otherwise ESocketException is thrown to the caller. Inside event dispatch an exception never
//   escapes: it goes to HandleBackGroundException (OnBgException, then close when allowed).
// - Qt slots must not throw; a subclass that wants the background path overrides a Trigger...
//   operation instead.
// - Layers: TCustomWSocket (core), TCustomSocksWSocket (SOCKS 4/4A/5), TCustomLineWSocket (line
//   mode), TCustomSyncWSocket (waiting for a flag), TWSocket.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QEvent>
#include <QFlags>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>

#include "framework/Exceptions.h"
#include "names/WSockBuf.h"
#include "platform/SocketCalls.h"

class QSocketNotifier;

class ESocketException final : public Exception {
public:
    using Exception::Exception;
};

enum TSocketState {
    wsInvalidState,
    wsOpened,
    wsBound,
    wsConnecting,
    wsSocksConnected,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed,
};

enum TSocketSendFlags {
    wsSendNormal = 0,
    wsSendUrgent = 1,
};

enum TSocketLingerOnOff {
    wsLingerOff,
    wsLingerOn,
    wsLingerNoSet,
};

enum TWSocketOption {
    wsoNoReceiveLoop = 0x1,
    wsoTcpNoDelay = 0x2,
};
Q_DECLARE_FLAGS(TWSocketOptions, TWSocketOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TWSocketOptions)

enum TSocksAuthentication {
    socksNoAuthentication,
    socksAuthenticateUsercode,
};

enum TSocksAuthState {
    socksAuthStart,
    socksAuthSuccess,
    socksAuthFailure,
    socksAuthNotRequired,
};

using TSocket = int;
constexpr TSocket INVALID_SOCKET = SocketCalls::kInvalidSocket;
// An IPv4 address and port in network byte order.
using TSockAddrIn = SocketCalls::Endpoint;

// The sync layer's wait ended without its flag (time-out, the application or the socket's thread
// stopping).
constexpr int WSA_WSOCKET_TIMEOUT = 12001;

// Codes of the SOCKS layer's errors (OnSocksError and session connected).
enum TSocksError {
    socksProtocolError = 20001, // "data receive error"
    socksLogicError, // "TWSocket logic error"
    socksVersionError, // "socks version error"
    socksAuthMethodError, // "authentification method not acceptable"
    socksRejectedOrFailed, // "request rejected or failed"
    socksConnectionRefused, // "connection refused"
    socksAuthenticationFailed, // "authentification failed"
    socksUnassignedError, // "unassigned error #"
    socksNetworkUnreachable, // "network unreachable"
    socksHostUnreachable, // "host unreachable"
    socksTtlExpired, // "time to live expired"
    socksUnknownCommand, // "command not supported"
    socksUnknownAddressType, // "address type not supported"
    socksUsercodeAuthFailed, // "socks authentication failed"
    socksTooMuchData, // "too much data availaible"
};

// The description of a socket error code ("Connection refused"; "Not a WinSock error" for a code
// outside the table).
QString WSocketErrorDesc(int errCode);
// "Error " + code + " in function " + funcName + CR LF + the code's description.
QString WSocketErrorText(int errCode, const QString& funcName);
// True for the strict dotted form: optional leading blanks, then four decimal parts of 0-255
// separated by three dots, and nothing else. addr gets the address in network order.
bool WSocketIsDottedIP(const QString& text, quint32* addr = nullptr);

// Byte order and address text, each holding a share of the socket library for its duration.
quint16 WSocket_ntohs(quint16 netshort);
quint32 WSocket_ntohl(quint32 netlong);
quint16 WSocket_htons(quint16 hostshort);
quint32 WSocket_htonl(quint32 hostlong);
QString WSocket_inet_ntoa(quint32 addrNetworkOrder);

// The process-wide socket library: every socket holds a share from creation to destruction, and
// each utility call above for its duration. Linux needs no library loading; the count and the
// load/unload cycles are kept so their life can be followed.
namespace WSocketLibrary {
void Acquire();
void Release();
// Sockets alive plus utility calls running.
int LiveCount();
// How often the library was loaded (first share taken) and unloaded (last share given back).
int LoadCount();
int UnloadCount();
} // namespace WSocketLibrary

class TCustomWSocket : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomWSocket)

public:
    explicit TCustomWSocket(QObject* parent = nullptr);
    ~TCustomWSocket() override;

    // Defaults of a new socket, restored after every close.
    static constexpr int kDefaultChunkSize = 1460;
    static constexpr int kDefaultFlushTimeout = 60;
    static constexpr int kDefaultListenBacklog = 5;

    // BEGIN: properties
    QString Addr() const { return m_Addr; }
    void SetAddr(const QString& value);
    QString Port() const { return m_Port; }
    virtual void SetPort(const QString& value);
    QString Proto() const { return m_Proto; }
    virtual void SetProto(const QString& value);
    QString LocalAddr() const { return m_LocalAddr; }
    void SetLocalAddr(const QString& value);
    QString LocalPort() const { return m_LocalPort; }
    void SetLocalPort(const QString& value);
    QString PeerAddr();
    QString PeerPort();
    QString DnsResult() const { return m_DnsResult; }
    QStringList DnsResultList() const { return m_DnsResultList; }
    TSocketState State() const { return m_State; }
    qint64 ReadCount() const { return m_ReadCount; }
    // Bytes waiting to be received; -1 on an error ("ioctlSocket").
    virtual int RcvdCount();
    int LastError() const { return m_LastError; }
    bool MultiThreaded() const { return m_MultiThreaded; }
    void SetMultiThreaded(bool value) { m_MultiThreaded = value; }
    bool MultiCast() const { return m_MultiCast; }
    void SetMultiCast(bool value) { m_MultiCast = value; }
    QString MultiCastAddrStr() const { return m_MultiCastAddrStr; }
    void SetMultiCastAddrStr(const QString& value) { m_MultiCastAddrStr = value; }
    int MultiCastIpTTL() const { return m_MultiCastIpTTL; }
    void SetMultiCastIpTTL(int value) { m_MultiCastIpTTL = value; }
    bool ReuseAddr() const { return m_ReuseAddr; }
    void SetReuseAddr(bool value) { m_ReuseAddr = value; }
    TWSocketOptions ComponentOptions() const { return m_ComponentOptions; }
    void SetComponentOptions(TWSocketOptions value) { m_ComponentOptions = value; }
    int ListenBacklog() const { return m_ListenBacklog; }
    void SetListenBacklog(int value) { m_ListenBacklog = value; }
    int FlushTimeout() const { return m_FlushTimeout; }
    void SetFlushTimeout(int seconds) { m_FlushTimeout = seconds; }
    TSocketSendFlags SendFlags() const { return m_SendFlags; }
    // 0 (normal) or 1 (urgent); anything else raises "Invalid SendFlags".
    void SetSendFlags(int value);
    TSocketLingerOnOff LingerOnOff() const { return m_LingerOnOff; }
    void SetLingerOnOff(TSocketLingerOnOff value) { m_LingerOnOff = value; }
    int LingerTimeout() const { return m_LingerTimeout; }
    void SetLingerTimeout(int seconds) { m_LingerTimeout = seconds; }
    // The size of the send queue's chunks.
    int BufSize() const { return m_BufSize; }
    void SetBufSize(int value) { m_BufSize = value > 0 ? value : kDefaultChunkSize; }
    TSocket HSocket() const { return m_HSocket; }
    bool AllSent() const { return m_SendQueue.empty(); }
    bool Paused() const { return m_Paused; }
    // END: properties

    // BEGIN: operations
    // Resolves protocol, port and address, opens the socket and connects: a datagram socket at
    // once (session connected fires inside), a stream socket later (session connected on the
    // connect event). A host name is looked up on a worker first.
    virtual void Connect();
    // Closes after a shutdown of both directions.
    virtual void Abort();
    // Closes from the event loop (posted).
    virtual void CloseDelayed();
    // Frees the socket from the event loop (posted).
    virtual void Release();
    virtual void Close();
    // Sends what is queued, waiting up to FlushTimeout seconds while the event loop runs.
    virtual void Flush();
    // Binds to Addr:Port and listens (stream) or waits for datagrams (joining MultiCastAddrStr
    // when MultiCast is set).
    virtual void Listen();
    // Takes a waiting connection: its descriptor, or INVALID_SOCKET.
    virtual TSocket Accept();
    // Reads up to bufferSize bytes: the count (0 at the end of a stream) or -1 with LastError set.
    virtual int Receive(void* buffer, int bufferSize);
    // Everything waiting, as bytes.
    virtual QByteArray ReceiveStr();
    virtual int ReceiveFrom(void* buffer, int bufferSize, TSockAddrIn& from);
    // Queues the bytes and sends what the network takes; the count queued, or -1.
    virtual int Send(const void* data, int len);
    int Send(const QByteArray& data) { return Send(data.constData(), int(data.size())); }
    virtual int SendTo(const TSockAddrIn& dest, const void* data, int len);
    virtual int SendStr(const QByteArray& str);
    // Looks a host name up on a worker: DnsResult and DnsResultList, then OnDnsLookupDone. A
    // dotted address completes at once.
    virtual void DnsLookup(const QString& hostName);
    // Looks the name of a dotted address up on a worker.
    virtual void ReverseDnsLookup(const QString& hostAddr);
    // Drops the result of the look-up in progress.
    virtual void CancelDnsLookup();
    virtual int GetPeerName(TSockAddrIn& name);
    virtual int GetSockName(TSockAddrIn& name);
    // The local address and port the socket is bound to, as text.
    virtual QString GetXAddr();
    virtual QString GetXPort();
    // Takes over a connected descriptor (an accepted connection).
    virtual void Dup(TSocket newHSocket);
    virtual void Shutdown(int how);
    // Switches the socket's events off and on.
    virtual void Pause();
    virtual void Resume();
    // Runs the events waiting for the socket's thread.
    virtual void ProcessMessages();
    // Applies LingerOnOff and LingerTimeout to the open socket.
    virtual void SetLingerOption();
    // Raises "Test exception in WSocket" from the event loop (background-exception path).
    void PostTestException();
    // END: operations

signals:
    void OnDataAvailable(TCustomWSocket* Sender, quint16 Error);
    void OnDataSent(TCustomWSocket* Sender, quint16 Error);
    void OnSendData(TCustomWSocket* Sender, int BytesSent);
    void OnSessionClosed(TCustomWSocket* Sender, quint16 Error);
    void OnSessionAvailable(TCustomWSocket* Sender, quint16 Error);
    void OnSessionConnected(TCustomWSocket* Sender, quint16 Error);
    void OnChangeState(TCustomWSocket* Sender, TSocketState OldState, TSocketState NewState);
    void OnDnsLookupDone(TCustomWSocket* Sender, quint16 Error);
    // An error the socket would otherwise raise; LastError holds its code.
    void OnError(TCustomWSocket* Sender, const QString& Msg);
    // An exception inside event dispatch. CanClose is true on entry; left true, the socket closes.
    // Connect with a direct connection.
    void OnBgException(TCustomWSocket* Sender, const std::exception& E, bool* CanClose);

protected:
    // Posted events, in the order they were posted.
    enum PostedEvent {
        kAsyncSelect = QEvent::User + 1025,
        kCloseDelayed = QEvent::User + 1028,
        kRelease = QEvent::User + 1029,
        kTestException = QEvent::User + 1030,
        kLineRetrigger = QEvent::User + 1044,
        kLookupDone = QEvent::User + 1050,
    };
    // The network events of the socket, as the select messages numbered them.
    static constexpr int FD_READ = 1;
    static constexpr int FD_WRITE = 2;
    static constexpr int FD_ACCEPT = 8;
    static constexpr int FD_CONNECT = 16;
    static constexpr int FD_CLOSE = 32;

    virtual void AssignDefaultValue();
    virtual bool TryToSend();
    virtual void InternalClose(bool bShut, quint16 error);
    // Binds to LocalAddr:LocalPort; false (the error raised) when that fails.
    virtual bool BindSocket();
    virtual int RealSend(const void* data, int len);
    // Reports the failure of a library call (LastError) as "Error n in function label ...".
    virtual void SocketError(const QString& funcName);
    // OnError when a handler is connected, else throws ESocketException.
    virtual void RaiseException(const QString& msg);
    virtual void HandleBackGroundException(const std::exception& e);
    // False when no data-available handler is connected.
    virtual bool TriggerDataAvailable(quint16 error);
    virtual void TriggerSessionAvailable(quint16 error);
    virtual void TriggerSessionConnected(quint16 error);
    virtual void TriggerSessionConnectedSpecial(quint16 error);
    virtual void TriggerSessionClosed(quint16 error);
    virtual void TriggerDataSent(quint16 error);
    virtual void TriggerSendData(int bytesSent);
    virtual void TriggerChangeState(TSocketState oldState, TSocketState newState);
    virtual void TriggerDnsLookupDone(quint16 error);
    virtual void TriggerError(const QString& msg);
    virtual int DoRecv(void* buffer, int bufferSize, bool peek = false);
    virtual int DoRecvFrom(void* buffer, int bufferSize, TSockAddrIn& from);
    virtual void Do_FD_CONNECT(quint16 error);
    virtual void Do_FD_READ(quint16 error);
    virtual void Do_FD_WRITE(quint16 error);
    virtual void Do_FD_ACCEPT(quint16 error);
    virtual void Do_FD_CLOSE(quint16 error);
    // The state a finished connect goes to (the SOCKS layer first negotiates).
    virtual void SetConnectedState();
    // Where Connect goes: the SOCKS layer connects to its server instead.
    virtual QString ConnectAddr() const { return m_Addr; }
    virtual QString ConnectPort() const { return m_Port; }

    void customEvent(QEvent* event) override;
    // Takes the look-up target's lock before any event is read: a look-up's wake-up event is made
    // on a worker under that lock, and Qt's queue orders it by a lock the thread sanitizer cannot
    // see.
    bool event(QEvent* event) override;

    void ChangeState(TSocketState newState);
    // True when a handler is connected to the signal.
    template <typename Signal> bool hasHandler(Signal signal) const
    {
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    }
    // Bytes waiting in the socket itself (FIONREAD); -1 with LastError set on an error.
    int SocketRcvdCount();
    // The next read event may come (after a receive call).
    void ReenableRead();
    // Posts a network event for this socket (kept in order with the other posted events).
    void PostSocketEvent(int event, quint16 error);
    // Runs work with exceptions going to the background-exception path.
    void Dispatch(const std::function<void()>& work);
    void DeleteBufferedData();
    // Starts a host look-up on a worker; done runs on this socket's thread unless cancelled by
    // CancelDnsLookup or a newer look-up.
    using LookupDone
        = std::function<void(int error, const QList<quint32>& addresses, const QByteArray& name)>;
    bool StartLookup(const QString& hostOrAddr, bool reverse, LookupDone done);

    // Resolvers: each throws ESocketException with the WSocketResolve... texts.
    int ResolveProto(const QString& proto, SocketCalls::Kind* kind);
    quint16 ResolvePort(const QString& port, const QString& proto);
    // False when host is a name to look up; throws for an empty or overlong text.
    bool ResolveDottedHost(const QString& host, quint32* addr);

    TSocket m_HSocket = INVALID_SOCKET;
    QString m_Addr;
    QString m_Port;
    QString m_Proto;
    QString m_LocalAddr;
    QString m_LocalPort;
    bool m_AddrAssigned = false;
    bool m_PortAssigned = false;
    bool m_ProtoAssigned = false;
    bool m_LocalAddrAssigned = false;
    bool m_LocalPortAssigned = false;
    TSockAddrIn m_sin; // where the socket connects (sends datagrams)
    int m_ProtoNumber = 6;
    SocketCalls::Kind m_SockKind = SocketCalls::Kind::Stream;
    QString m_DnsResult;
    QStringList m_DnsResultList;
    TSocketState m_State = wsClosed;
    qint64 m_ReadCount = 0;
    int m_LastError = 0;
    bool m_MultiThreaded = false;
    bool m_MultiCast = false;
    QString m_MultiCastAddrStr;
    int m_MultiCastIpTTL = 1;
    bool m_ReuseAddr = false;
    TWSocketOptions m_ComponentOptions;
    int m_ListenBacklog = kDefaultListenBacklog;
    int m_FlushTimeout = kDefaultFlushTimeout;
    TSocketSendFlags m_SendFlags = wsSendNormal;
    TSocketLingerOnOff m_LingerOnOff = wsLingerOn;
    int m_LingerTimeout = 0;
    int m_BufSize = kDefaultChunkSize;
    bool m_Paused = false;
    bool m_CloseInvoked = false;
    bool m_Destroying = false;
    bool m_SendPending = false; // bytes queued since the last data-sent event
    bool m_ConnectLookup = false; // Connect waits for the host look-up
    std::deque<TBuffer> m_SendQueue;
    quint64 m_RecvCalls = 0; // receive calls made, to see whether a handler read anything

private:
    struct LookupTarget;
    void lookupFinished(QEvent* event);
    void checkClosed(const char* what) const;
    void openAndConnect(quint32 addr);
    void setupDatagram(quint32 addr);
    void setupStream();
    bool failed(const SocketCalls::Result& r, const QString& label);
    void createNotifiers();
    void destroyNotifiers();
    void updateNotifiers();
    void onReadReady();
    void onWriteReady();
    bool finishConnect();

    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    bool m_wantRead = false;
    bool m_wantWrite = false;
    quint64 m_socketSerial = 0; // tells posted events of an earlier socket from this one's
    QString m_resolvedHost; // the last host name looked up for Connect, and its address
    quint32 m_resolvedAddr = 0;
    std::shared_ptr<LookupTarget> m_lookupTarget;
    quint64 m_lookupSerial = 0;
    LookupDone m_lookupDone;
};

// Connects through a SOCKS server (levels 4, 4A and 5, with optional user-code authentication)
// when SocksServer is set.
class TCustomSocksWSocket : public TCustomWSocket {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomSocksWSocket)

public:
    explicit TCustomSocksWSocket(QObject* parent = nullptr);

    QString SocksLevel() const { return m_SocksLevel; }
    void SetSocksLevel(const QString& value);
    QString SocksServer() const { return m_SocksServer; }
    virtual void SetSocksServer(const QString& value);
    QString SocksPort() const { return m_SocksPort; }
    virtual void SetSocksPort(const QString& value);
    QString SocksUsercode() const { return m_SocksUsercode; }
    void SetSocksUsercode(const QString& value) { m_SocksUsercode = value; }
    // Sent to the server for authentication only; never logged or shown.
    void SetSocksPassword(const QString& value) { m_SocksPassword = value; }
    bool HasSocksPassword() const { return !m_SocksPassword.isEmpty(); }
    TSocksAuthentication SocksAuthentication() const { return m_SocksAuthentication; }
    void SetSocksAuthentication(TSocksAuthentication value) { m_SocksAuthentication = value; }

    void Connect() override;
    void Listen() override;

    // The text of a SOCKS error code.
    static QString SocksErrorText(int error);
    // True while the server's replies are being read.
    bool SocksNegotiating() const { return m_phase != Phase::Off && m_phase != Phase::Done; }

signals:
    void OnSocksConnected(TCustomWSocket* Sender, quint16 Error);
    void OnSocksError(TCustomWSocket* Sender, int Error, const QString& Msg);
    void OnSocksAuthState(TCustomWSocket* Sender, TSocksAuthState AuthState);

protected:
    void AssignDefaultValue() override;
    void SetConnectedState() override;
    void TriggerSessionConnected(quint16 error) override;
    bool TriggerDataAvailable(quint16 error) override;
    void InternalClose(bool bShut, quint16 error) override;
    void Do_FD_CLOSE(quint16 error) override;
    QString ConnectAddr() const override;
    QString ConnectPort() const override;
    virtual void TriggerSocksConnected(quint16 error);
    virtual void TriggerSocksError(int error, const QString& msg);
    virtual void TriggerSocksAuthState(TSocksAuthState authState);

private:
    enum class Phase {
        Off, // no SOCKS negotiation
        Connecting, // connecting to the server
        Resolving, // level 4: looking the destination up
        Request4, // waiting for the level 4 reply
        Methods5, // waiting for the method choice
        Auth5, // waiting for the user-code verdict
        Request5, // waiting for the connect reply
        Done,
    };
    void sendRequest4(quint32 destAddr);
    void sendRequest5();
    void socksFailed(int error, const QString& extra = QString());
    int bytesNeeded() const;
    void handleReply();
    void handleReply4();
    void handleReply5Methods();
    void handleReply5Auth();
    void handleReply5Request();
    void socksSucceeded();

    QString m_SocksLevel;
    QString m_SocksServer;
    QString m_SocksPort;
    QString m_SocksUsercode;
    QString m_SocksPassword;
    TSocksAuthentication m_SocksAuthentication = socksNoAuthentication;
    Phase m_phase = Phase::Off;
    QByteArray m_reply;
};

// Line mode: received bytes collect until LineEnd, and data available fires once per line.
class TCustomLineWSocket : public TCustomSocksWSocket {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomLineWSocket)

public:
    static constexpr int kDefaultLineLimit = 65536;

    explicit TCustomLineWSocket(QObject* parent = nullptr);

    bool LineMode() const { return m_LineMode; }
    virtual void SetLineMode(bool value);
    int LineLimit() const { return m_LineLimit; }
    void SetLineLimit(int value) { m_LineLimit = value; }
    QByteArray LineEnd() const { return m_LineEnd; }
    void SetLineEnd(const QByteArray& value) { m_LineEnd = value; }
    bool LineEcho() const { return m_LineEcho; }
    void SetLineEcho(bool value) { m_LineEcho = value; }
    bool LineEdit() const { return m_LineEdit; }
    void SetLineEdit(bool value) { m_LineEdit = value; }

    // In line mode the length of the line ready (0 when none); bytes held back after line mode
    // ended come first.
    int RcvdCount() override;
    int Receive(void* buffer, int bufferSize) override;
    // Sends the text followed by LineEnd.
    virtual int SendLine(const QByteArray& line);

signals:
    // The bytes held exceed LineLimit with no line end. ClearData (false on entry) drops them;
    // left false, no more is read until they are received.
    void OnLineLimitExceeded(TCustomWSocket* Sender, int RcvdLength, bool* ClearData);

protected:
    void AssignDefaultValue() override;
    bool TriggerDataAvailable(quint16 error) override;
    void Do_FD_CLOSE(quint16 error) override;
    void InternalClose(bool bShut, quint16 error) override;
    void customEvent(QEvent* event) override;
    virtual void TriggerLineLimitExceeded(int rcvdLength, bool* clearData);
    // Appends newly received bytes to the line buffer: with LineEdit a backspace (8) removes the
    // character before it on the current line and a tab becomes blanks up to the next multiple
    // of 8.
    virtual void EditLine(const QByteArray& incoming);

private:
    void readIntoBuffer();
    void deliverLines(bool flushPartial);
    int lineLength() const;
    int currentLineStart() const;
    void retrigger();

    bool m_LineMode = false;
    int m_LineLimit = kDefaultLineLimit;
    QByteArray m_LineEnd;
    bool m_LineEcho = false;
    bool m_LineEdit = false;
    QByteArray m_rcvd; // received bytes not yet taken
    int m_lineReady = 0; // what is left of the line being delivered (0: none)
    bool m_limitReported = false; // over the limit, told once, kept by the owner
};

// Waiting for a flag while the socket's events keep running.
class TCustomSyncWSocket : public TCustomLineWSocket {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomSyncWSocket)

public:
    explicit TCustomSyncWSocket(QObject* parent = nullptr);

    // Processes events until doneFlag is true: 0, or WSA_WSOCKET_TIMEOUT when timeoutMs (when
    // positive) passes, the application quits, or (MultiThreaded) the socket's thread is asked
    // to stop.
    virtual int WaitUntilReady(const bool& doneFlag, int timeoutMs = 0);
    // Runs proc, then waits for doneFlag as WaitUntilReady does.
    virtual int Synchronize(const std::function<void()>& proc, const bool& doneFlag, int timeoutMs = 0);
};

class TWSocket final : public TCustomSyncWSocket {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWSocket)

public:
    explicit TWSocket(QObject* parent = nullptr);
};
