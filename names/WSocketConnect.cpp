// Resolving the socket's protocol, port and address, connecting, listening and adopting sockets.
#include "names/WSocket.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// True only for a non-empty run of ASCII digits, so ResolveProto reads "17" as a number but sends
// "tcp" or "1a" to the name look-up.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The protocol's name for a service look-up.
QByteArray protocolName(const QString& proto)
{
    // A numeric protocol becomes the name a service look-up needs: "6" gives "tcp" and "17" gives
    // "udp". Any other text, such as "tcp" itself, passes through as Latin-1.
    if (proto == u"6"_s)
        return "tcp";
    if (proto == u"17"_s)
        return "udp";
    return proto.toLatin1();
}

// Errors a stream connect reports at once on Linux but asynchronously on the design's platform.
bool laterConnectError(int code)
{
    // Per the error table these are network down, unreachable, timed out, refused, host down and
    // no route. setupStream turns them into a posted FD_CONNECT, so the failure reaches
    // Do_FD_CONNECT later instead of at once.
    return code == 10050 || code == 10051 || code == 10060 || code == 10061 || code == 10064 || code == 10065;
}

} // namespace

// BEGIN: resolving

int TCustomWSocket::ResolveProto(const QString& proto, SocketCalls::Kind* kind)
{
    // Trimmed first, so " tcp " and "tcp" resolve alike. Empty text, or text of 32 or more
    // characters, is refused before any look-up.
    const QString p = proto.trimmed();
    if (p.isEmpty() || p.size() >= 32)
        throw ESocketException(u"WSocketResolveProto: Invalid Protocol."_s);
    int number = 0;
    if (allDigits(p)) {
        number = p.toInt();
    } else {
        const SocketCalls::Result r = SocketCalls::protocolByName(p.toLatin1());
        if (!r.ok())
            throw ESocketException(
                u"WSocketResolveProto: Cannot convert protocol '%1', Error #%2"_s.arg(p).arg(r.error));
        number = r.value;
    }
    // The kind follows the number alone: 6 gives a stream socket, 17 a datagram socket, and any
    // other number, including one a name resolved to, a raw socket.
    if (number == 6)
        *kind = SocketCalls::Kind::Stream;
    else if (number == 17)
        *kind = SocketCalls::Kind::Datagram;
    else
        *kind = SocketCalls::Kind::Raw;
    return number;
}

// Leading blanks are skipped. Text starting with a digit is parsed as a number, and anything else
// is looked up as a service name for the protocol. Empty or all-blank text throws.
quint16 TCustomWSocket::ResolvePort(const QString& port, const QString& proto)
{
    qsizetype i = 0;
    while (i < port.size() && port.at(i) == u' ')
        ++i;
    if (i >= port.size())
        throw ESocketException(u"WSocketResolvePort: Invalid Port."_s);
    if (port.at(i) >= u'0' && port.at(i) <= u'9') {
        // Leading blanks, then digits; a number past 65535 is refused rather than wrapped.
        quint32 value = 0;
        while (i < port.size() && port.at(i) >= u'0' && port.at(i) <= u'9') {
            // The range is checked after each digit, so the 32-bit value never passes 655359 and
            // cannot wrap. For "65536" the fifth digit makes 65536 and the port is refused, while
            // "65535" passes. Parsing ends at the first non-digit.
            value = value * 10 + quint32(port.at(i).unicode() - u'0');
            if (value > 65535)
                throw ESocketException(u"WSocketResolvePort: Invalid Port."_s);
            ++i;
        }
        return WSocket_htons(quint16(value));
    }
    // A service name needs a protocol. A numeric protocol "6" reaches the look-up as "tcp" through
    // protocolName.
    if (proto.trimmed().isEmpty())
        throw ESocketException(u"WSocketResolvePort: Invalid Proto."_s);
    const SocketCalls::Result r
        = SocketCalls::serviceByName(port.trimmed().toLatin1(), protocolName(proto.trimmed()));
    if (!r.ok())
        throw ESocketException(
            u"WSocketResolvePort: Cannot convert port '%1', Error #%2"_s.arg(port).arg(r.error));
    return quint16(r.value);
}

// Throws for empty text or more than 256 characters. Otherwise it returns whether the text is a
// strict dotted IPv4 address and fills addr only when it is. False means a name that still has to
// be looked up.
bool TCustomWSocket::ResolveDottedHost(const QString& host, quint32* addr)
{
    if (host.isEmpty() || host.size() > 256)
        throw ESocketException(u"WSocketResolveHost: '"_s + host + u"' Invalid Hostname."_s);
    return WSocketIsDottedIP(host, addr);
}

// END: resolving

bool TCustomWSocket::failed(const SocketCalls::Result& r, const QString& label)
{
    // Returns true after storing the code in m_LastError and reporting it through SocketError
    // under the label, so a caller stops with one line. A successful result changes nothing.
    if (r.ok())
        return false;
    m_LastError = r.error;
    SocketError(label);
    return true;
}

// The checks run in order: socket not in use, then port, address and protocol. After resolution, a
// dotted address or the last resolved name connects at once. Any other name starts an asynchronous
// look-up, and the connect continues in its callback.
void TCustomWSocket::Connect()
{
    // An open socket counts as in use unless it is wsClosed. A pending look-up also counts, so a
    // second Connect made during a name look-up is refused.
    if ((m_HSocket != INVALID_SOCKET && m_State != wsClosed) || m_ConnectLookup) {
        RaiseException(u"Connect: Socket already in use"_s);
        return;
    }
    const QString port = ConnectPort();
    const QString host = ConnectAddr();
    if (port.isEmpty()) {
        RaiseException(u"Connect: No Port Specified"_s);
        return;
    }
    if (host.isEmpty()) {
        RaiseException(u"Connect: No IP Address Specified"_s);
        return;
    }
    if (!m_ProtoAssigned) {
        RaiseException(u"Connect: No Protocol Specified"_s);
        return;
    }
    quint32 addr = 0;
    bool dotted = false;
    // Resolution errors are raised again with a "connect: " prefix, so a bad protocol, port or
    // host surfaces the same way as the checks above.
    try {
        m_ProtoNumber = ResolveProto(m_Proto, &m_SockKind);
        m_sin.port = ResolvePort(port, m_Proto);
        dotted = ResolveDottedHost(host, &addr);
    } catch (const ESocketException& e) {
        RaiseException(u"connect: "_s + e.message());
        return;
    }
    if (dotted) {
        openAndConnect(addr);
        return;
    }
    // The address from the previous successful look-up is reused when the same name comes again,
    // so reconnecting to one host name skips the resolver.
    if (host == m_resolvedHost) {
        openAndConnect(m_resolvedAddr);
        return;
    }
    // A name: looked up on a worker, so the owning thread never waits on the resolver. The
    // socket counts as in use meanwhile; a failure ends in session connected with its code.
    m_ConnectLookup = true;
    const bool started = StartLookup(
        host, false, [this, host](int error, const QList<quint32>& addresses, const QByteArray&) {
            // Cleared first so that handlers called from here may start a new Connect. A result
            // with no error code and no addresses is reported as 11001, host not found. Only the
            // first address is used and cached.
            m_ConnectLookup = false;
            if (error != 0 || addresses.isEmpty()) {
                m_LastError = error != 0 ? error : 11001;
                TriggerSessionConnected(quint16(m_LastError));
                return;
            }
            m_resolvedHost = host;
            m_resolvedAddr = addresses.first();
            openAndConnect(m_resolvedAddr);
        });
    // The look-up could not be queued, so the in-use flag is dropped again and 10055 is raised.
    if (!started) {
        m_ConnectLookup = false;
        m_LastError = 10055;
        RaiseException(u"%1: can't start DNS lookup, error #%2"_s.arg(u"Connect"_s).arg(m_LastError));
    }
}

// The address is stored first because both setup paths connect to m_sin. The socket is opened and
// its close and read state reset before it becomes wsOpened. ChangeState can lead to code that
// destroys the socket or changes its state, so both are checked before setup. Raw sockets take the
// datagram path.
void TCustomWSocket::openAndConnect(quint32 addr)
{
    m_sin.addr = addr;
    DeleteBufferedData();
    const SocketCalls::Result r = SocketCalls::openSocket(m_SockKind, m_ProtoNumber);
    if (failed(r, u"Connect (socket)"_s))
        return;
    m_HSocket = r.value;
    m_CloseInvoked = false;
    m_ReadCount = 0;
    createNotifiers();
    QPointer<TCustomWSocket> alive(this);
    ChangeState(wsOpened);
    if (!alive)
        return;
    if (m_State != wsOpened) {
        RaiseException(u"Connect (Invalid operation in OnChangeState)"_s);
        return;
    }
    if (m_SockKind == SocketCalls::Kind::Stream)
        setupStream();
    else
        setupDatagram(addr);
}

// Datagram and raw sockets are always bound, to m_LocalAddr and m_LocalPort, before connecting.
// The multicast TTL is set only when it differs from 1, and the outgoing interface only for a
// dotted m_LocalAddr other than 0.0.0.0. With no handshake, the socket goes straight to
// wsConnected.
void TCustomWSocket::setupDatagram(quint32 addr)
{
    if (!BindSocket())
        return;
    if (m_MultiCast) {
        if (m_MultiCastIpTTL != 1
            && failed(
                SocketCalls::setMulticastTtl(m_HSocket, m_MultiCastIpTTL), u"setsockopt(IP_MULTICAST_TTL)"_s))
            return;
        quint32 local = 0;
        if (m_LocalAddr != u"0.0.0.0"_s && WSocketIsDottedIP(m_LocalAddr, &local)
            && failed(SocketCalls::setMulticastInterface(m_HSocket, local), u"setsockopt(IP_MULTICAST_IF)"_s))
            return;
    }
    if (addr == 0xFFFFFFFFu
        && failed(SocketCalls::setBroadcast(m_HSocket, true), u"setsockopt(SO_BROADCAST)"_s))
        return;
    // Connected, so only the peer's datagrams arrive and an ICMP refusal is reported (10061).
    if (failed(SocketCalls::connectTo(m_HSocket, m_sin), u"Connect"_s))
        return;
    m_wantRead = true;
    updateNotifiers();
    QPointer<TCustomWSocket> alive(this);
    ChangeState(wsConnected);
    if (!alive)
        return;
    TriggerSessionConnected(0);
}

void TCustomWSocket::setupStream()
{
    if (failed(SocketCalls::setReuseAddr(m_HSocket, true), u"setsockopt(SO_REUSEADDR)"_s))
        return;
    if ((m_ComponentOptions & wsoTcpNoDelay)
        && failed(SocketCalls::setNoDelay(m_HSocket, true), u"setsockopt(IPPROTO_TCP, TCP_NODELAY)"_s))
        return;
    // SetLingerOption may raise an exception, so afterwards the socket must still exist and still
    // be open.
    QPointer<TCustomWSocket> alive(this);
    SetLingerOption();
    if (!alive || m_HSocket == INVALID_SOCKET)
        return;
    if (failed(SocketCalls::setKeepAlive(m_HSocket, true), u"setsockopt(SO_KEEPALIVE)"_s))
        return;
    if ((m_LocalPort != u"0"_s || m_LocalAddr != u"0.0.0.0"_s) && !BindSocket())
        return;
    const SocketCalls::Result r = SocketCalls::connectTo(m_HSocket, m_sin);
    // 10035 and 10036 mean the non-blocking connect is under way. Watching for writability reports
    // its end, and meanwhile the state waits in wsConnecting.
    if (r.ok() || r.error == 10035 || r.error == 10036) {
        m_wantRead = true;
        m_wantWrite = true; // writable: the connect has ended
        updateNotifiers();
        ChangeState(wsConnecting);
    } else if (laterConnectError(r.error)) {
        // The state changes before the post because Do_FD_CONNECT ignores any other state. Nothing
        // is posted if the state change destroyed the socket.
        ChangeState(wsConnecting);
        if (alive)
            PostSocketEvent(FD_CONNECT, quint16(r.error));
    } else {
        failed(r, u"Connect"_s);
    }
}

// The local address must be dotted, so a host name is refused here. The port is resolved with the
// socket's protocol, where "0" means any port. Each failure stores the error, raises and returns
// false, and a getsockname failure counts like a bind failure.
bool TCustomWSocket::BindSocket()
{
    quint32 local = 0;
    quint16 port = 0;
    try {
        if (!ResolveDottedHost(m_LocalAddr, &local))
            throw ESocketException(u"WSocketResolveHost: '"_s + m_LocalAddr + u"' Invalid IP address."_s);
        port = ResolvePort(m_LocalPort, m_Proto);
    } catch (const ESocketException& e) {
        RaiseException(e.message());
        return false;
    }
    SocketCalls::Result r = SocketCalls::bindTo(m_HSocket, { local, port });
    if (!r.ok()) {
        m_LastError = r.error;
        RaiseException(u"winsock.bind failed, error #%1"_s.arg(r.error));
        return false;
    }
    TSockAddrIn bound;
    r = SocketCalls::localEndpoint(m_HSocket, &bound);
    if (!r.ok()) {
        m_LastError = r.error;
        RaiseException(u"winsock.getsockname failed, error #%1"_s.arg(r.error));
        return false;
    }
    return true;
}

void TCustomWSocket::SetLingerOption()
{
    // wsLingerNoSet leaves the system setting alone. Any other setting requires an open socket.
    if (m_LingerOnOff == wsLingerNoSet)
        return;
    if (m_HSocket == INVALID_SOCKET) {
        RaiseException(u"Cannot set linger option at this time"_s);
        return;
    }
    failed(SocketCalls::setLinger(m_HSocket, m_LingerOnOff == wsLingerOn, m_LingerTimeout),
        u"setsockopt(SO_LINGER)"_s);
}

bool TCustomWSocket::finishConnect()
{
    // If reading the pending error fails, that call's error is used instead. No error but no peer
    // address means the connect has not ended: the write watch stays on and false is returned.
    // Otherwise the code goes to Do_FD_CONNECT, and true means the connect has been decided,
    // whether it worked or not.
    const SocketCalls::Result r = SocketCalls::pendingError(m_HSocket);
    const int error = r.ok() ? r.value : r.error;
    if (error == 0) {
        TSockAddrIn peer;
        if (!SocketCalls::peerEndpoint(m_HSocket, &peer).ok()) {
            m_wantWrite = true; // still in progress
            updateNotifiers();
            return false;
        }
    }
    m_wantWrite = false;
    updateNotifiers();
    Do_FD_CONNECT(quint16(error));
    return true;
}

void TCustomWSocket::SetConnectedState()
{
    ChangeState(wsConnected);
}

void TCustomWSocket::Do_FD_CONNECT(quint16 error)
{
    // Only a wsConnecting socket reacts, so a late or duplicate FD_CONNECT after a close or a
    // connection is dropped.
    if (m_State != wsConnecting)
        return;
    QPointer<TCustomWSocket> alive(this);
    // On failure the handler hears the code first. The socket is then closed only if it still
    // exists and the handler left the state unchanged.
    if (error != 0) {
        m_LastError = error;
        TriggerSessionConnected(error);
        if (alive && m_State == wsConnecting)
            InternalClose(false, error);
        return;
    }
    // Reading is re-enabled before wsConnected is set and before the handler is told, so the
    // handler can read at once.
    ReenableRead();
    SetConnectedState();
    if (!alive)
        return;
    TriggerSessionConnected(0);
    // As after a connect on the design's platform, a write event follows.
    if (alive && m_HSocket != INVALID_SOCKET)
        PostSocketEvent(FD_WRITE, 0);
}

// BEGIN: listening

void TCustomWSocket::Listen()
{
    // Listen needs port, protocol and address assigned and no socket in use. The address must be
    // dotted, and so must the group when m_MultiCast is set.
    if (!m_PortAssigned) {
        RaiseException(u"listen: port not assigned"_s);
        return;
    }
    if (!m_ProtoAssigned) {
        RaiseException(u"listen: protocol not assigned"_s);
        return;
    }
    if (!m_AddrAssigned) {
        RaiseException(u"listen: address not assigned"_s);
        return;
    }
    if ((m_HSocket != INVALID_SOCKET && m_State != wsClosed) || m_ConnectLookup) {
        RaiseException(u"listen: Socket already in use"_s);
        return;
    }
    quint32 addr = 0;
    quint32 group = 0;
    try {
        m_ProtoNumber = ResolveProto(m_Proto, &m_SockKind);
        m_sin.port = ResolvePort(m_Port, m_Proto);
        if (!ResolveDottedHost(m_Addr, &addr))
            throw ESocketException(u"WSocketResolveHost: '"_s + m_Addr + u"' Invalid IP address."_s);
        if (m_MultiCast && !WSocketIsDottedIP(m_MultiCastAddrStr, &group))
            throw ESocketException(
                u"WSocketResolveHost: '"_s + m_MultiCastAddrStr + u"' Invalid IP address."_s);
    } catch (const ESocketException& e) {
        RaiseException(u"listen: "_s + e.message());
        return;
    }
    m_sin.addr = addr;
    DeleteBufferedData();
    const SocketCalls::Result r = SocketCalls::openSocket(m_SockKind, m_ProtoNumber);
    if (failed(r, u"listen (socket)"_s))
        return;
    m_HSocket = r.value;
    m_CloseInvoked = false;
    createNotifiers();
    QPointer<TCustomWSocket> alive(this);
    ChangeState(wsOpened);
    if (!alive || m_State != wsOpened)
        return;
    // Reuse is requested only when m_ReuseAddr is set, and it has to precede the bind to take
    // effect.
    if (m_ReuseAddr && failed(SocketCalls::setReuseAddr(m_HSocket, true), u"setsockopt(SO_REUSEADDR)"_s))
        return;
    if (failed(SocketCalls::bindTo(m_HSocket, m_sin), u"bind"_s))
        return;
    // A stream socket listens with m_ListenBacklog. A multicast datagram socket joins the group on
    // the interface named by m_LocalAddr, and iface stays 0 when that is not dotted. Other
    // datagram sockets are only bound.
    if (m_SockKind == SocketCalls::Kind::Stream) {
        if (failed(SocketCalls::listenOn(m_HSocket, m_ListenBacklog), u"listen"_s))
            return;
    } else if (m_MultiCast) {
        quint32 iface = 0;
        WSocketIsDottedIP(m_LocalAddr, &iface);
        if (failed(
                SocketCalls::joinMulticastGroup(m_HSocket, group, iface), u"setsockopt(IP_ADD_MEMBERSHIP)"_s))
            return;
    }
    m_wantRead = true;
    updateNotifiers();
    ChangeState(wsListening);
}

TSocket TCustomWSocket::Accept()
{
    // Only a listening socket accepts. Otherwise 10022, invalid argument, is stored and raised.
    if (m_State != wsListening) {
        m_LastError = 10022;
        RaiseException(u"not a listening socket"_s);
        return INVALID_SOCKET;
    }
    TSockAddrIn peer;
    const SocketCalls::Result r = SocketCalls::acceptFrom(m_HSocket, &peer);
    // Reading is re-enabled whether or not accept worked, so the next pending connection is
    // noticed. 10035 (would block) means nothing was waiting: it is stored but not reported. The
    // returned handle goes to the caller, for example for Dup.
    ReenableRead();
    if (!r.ok()) {
        m_LastError = r.error;
        if (r.error != 10035)
            SocketError(u"accept"_s);
        return INVALID_SOCKET;
    }
    return r.value;
}

void TCustomWSocket::Do_FD_ACCEPT(quint16 error)
{
    TriggerSessionAvailable(error);
}

// Adopts a handle such as one returned by Accept, and reports an invalid one as 10038. A socket
// already held is closed first, with its notifiers removed before the close. If that close fails,
// the new handle is not adopted.
void TCustomWSocket::Dup(TSocket newHSocket)
{
    if (newHSocket == INVALID_SOCKET) {
        m_LastError = 10038;
        SocketError(u"Dup"_s);
        return;
    }
    if (m_HSocket != INVALID_SOCKET) {
        destroyNotifiers();
        const SocketCalls::Result r = SocketCalls::closeSocket(m_HSocket);
        m_HSocket = INVALID_SOCKET;
        if (failed(r, u"Dup (closesocket)"_s))
            return;
    }
    if (failed(SocketCalls::setNonBlocking(newHSocket), u"Dup"_s))
        return;
    const SocketCalls::Result type = SocketCalls::socketType(newHSocket);
    // When the type cannot be read, the socket is taken as a stream socket.
    m_SockKind = type.ok() ? SocketCalls::Kind(type.value) : SocketCalls::Kind::Stream;
    m_HSocket = newHSocket;
    m_CloseInvoked = false;
    m_ReadCount = 0;
    DeleteBufferedData();
    SocketCalls::peerEndpoint(m_HSocket, &m_sin);
    createNotifiers();
    m_wantRead = true;
    updateNotifiers();
    // The state passes through wsOpened to wsConnected, as for an outgoing connect, and stops if
    // the socket is destroyed in between.
    QPointer<TCustomWSocket> alive(this);
    ChangeState(wsOpened);
    if (alive)
        ChangeState(wsConnected);
}

void TCustomWSocket::Shutdown(int how)
{
    if (m_HSocket == INVALID_SOCKET)
        return;
    // Does nothing without a socket. Otherwise the call's error field goes into m_LastError
    // whatever the outcome.
    m_LastError = SocketCalls::shutdownSocket(m_HSocket, how).error;
}

// END: listening
