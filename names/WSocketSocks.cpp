// Connecting through a SOCKS server: level 4 (RFC-less classic), 4A (the server resolves the
// name) and 5 (RFC 1928) with user-code authentication (RFC 1929). The server's replies are read
// byte-exactly, so data the destination sends right after the reply stays for the owner.
#include "names/WSocket.h"

#include <QPointer>
#include <QUrl>
#include <QtEndian>

using namespace Qt::StringLiterals;

// The default level is 5 and the default server port is 1080. AssignDefaultValue resets the level
// but keeps the server and port.
TCustomSocksWSocket::TCustomSocksWSocket(QObject* parent)
    : TCustomWSocket(parent)
{
    m_SocksLevel = u"5"_s;
    m_SocksPort = u"1080"_s;
}

void TCustomSocksWSocket::AssignDefaultValue()
{
    TCustomWSocket::AssignDefaultValue();
    m_SocksLevel = u"5"_s;
    m_phase = Phase::Off;
    m_reply.clear();
}

// Codes outside the SOCKS set fall through to the general socket description. The unassigned text
// ends in "#" because socksFailed appends the server's reply code.
QString TCustomSocksWSocket::SocksErrorText(int error)
{
    switch (error) {
    case socksProtocolError:
        return u"data receive error"_s;
    case socksLogicError:
        return u"TWSocket logic error"_s;
    case socksVersionError:
        return u"socks version error"_s;
    case socksAuthMethodError:
        return u"authentification method not acceptable"_s;
    case socksRejectedOrFailed:
        return u"request rejected or failed"_s;
    case socksConnectionRefused:
        return u"connection refused"_s;
    case socksAuthenticationFailed:
        return u"authentification failed"_s;
    case socksUnassignedError:
        return u"unassigned error #"_s;
    case socksNetworkUnreachable:
        return u"network unreachable"_s;
    case socksHostUnreachable:
        return u"host unreachable"_s;
    case socksTtlExpired:
        return u"time to live expired"_s;
    case socksUnknownCommand:
        return u"command not supported"_s;
    case socksUnknownAddressType:
        return u"address type not supported"_s;
    case socksUsercodeAuthFailed:
        return u"socks authentication failed"_s;
    case socksTooMuchData:
        return u"too much data availaible"_s;
    default:
        return WSocketErrorDesc(error);
    }
}

void TCustomSocksWSocket::SetSocksLevel(const QString& value)
{
    if (m_State != wsClosed) {
        RaiseException(u"Can't change socks level if not closed"_s);
        return;
    }
    // Trimmed and uppercased, so " 4a " is stored as "4A".
    const QString level = value.trimmed().toUpper();
    if (level != u"4"_s && level != u"4A"_s && level != u"5"_s) {
        RaiseException(u"Invalid socks level. Must be 4, 4A or 5."_s);
        return;
    }
    m_SocksLevel = level;
}

void TCustomSocksWSocket::SetSocksServer(const QString& value)
{
    if (m_State != wsClosed) {
        RaiseException(u"Can't change socks server if not closed"_s);
        return;
    }
    m_SocksServer = value.trimmed();
}

void TCustomSocksWSocket::SetSocksPort(const QString& value)
{
    if (m_State != wsClosed) {
        RaiseException(u"Can't change socks port if not closed"_s);
        return;
    }
    m_SocksPort = value.trimmed();
}

QString TCustomSocksWSocket::ConnectAddr() const
{
    // While a negotiation is in progress the server's address and port replace the destination's.
    // This makes the base Connect dial the SOCKS server.
    return m_phase != Phase::Off ? m_SocksServer : TCustomWSocket::ConnectAddr();
}

QString TCustomSocksWSocket::ConnectPort() const
{
    return m_phase != Phase::Off ? m_SocksPort : TCustomWSocket::ConnectPort();
}

void TCustomSocksWSocket::Connect()
{
    // With no SOCKS server set, or a socket that is not closed, the plain connect handles it,
    // including its own errors.
    if (m_SocksServer.isEmpty() || m_State != wsClosed) {
        TCustomWSocket::Connect();
        return;
    }
    SocketCalls::Kind kind = SocketCalls::Kind::Stream;
    int proto = 0;
    try {
        proto = ResolveProto(m_Proto, &kind);
    } catch (const ESocketException& e) {
        RaiseException(u"connect: "_s + e.message());
        return;
    }
    // Protocol 6 is TCP; SOCKS here carries only stream connections.
    if (proto != 6) {
        RaiseException(u"tcp is the only protocol supported thru socks server"_s);
        return;
    }
    if (!m_PortAssigned) {
        RaiseException(u"Connect: No Port Specified"_s);
        return;
    }
    if (!m_AddrAssigned) {
        RaiseException(u"Connect: No IP Address Specified"_s);
        return;
    }
    // The destination's port is checked now; the server is what the socket connects to.
    try {
        ResolvePort(m_Port, m_Proto);
    } catch (const ESocketException& e) {
        RaiseException(u"connect: "_s + e.message());
        return;
    }
    m_reply.clear();
    // The phase is set before connecting so that ConnectAddr and ConnectPort already point at the
    // server.
    m_phase = Phase::Connecting;
    QPointer<TCustomSocksWSocket> alive(this);
    TCustomWSocket::Connect();
    // No handle and no pending lookup means the connect failed synchronously. Resetting the phase
    // keeps later connects plain.
    if (alive && m_HSocket == INVALID_SOCKET && !m_ConnectLookup)
        m_phase = Phase::Off; // connecting failed at once
}

void TCustomSocksWSocket::Listen()
{
    if (!m_SocksServer.isEmpty()) {
        RaiseException(u"Listening is not supported thru socks server"_s);
        return;
    }
    TCustomWSocket::Listen();
}

void TCustomSocksWSocket::SetConnectedState()
{
    // During negotiation the state is wsSocksConnected, which lets Send work. The owner sees
    // wsConnected only once socksSucceeded runs.
    if (m_phase != Phase::Off && m_phase != Phase::Done)
        ChangeState(wsSocksConnected);
    else
        TCustomWSocket::SetConnectedState();
}

void TCustomSocksWSocket::InternalClose(bool bShut, quint16 error)
{
    m_phase = Phase::Off;
    m_reply.clear();
    TCustomWSocket::InternalClose(bShut, error);
}

void TCustomSocksWSocket::Do_FD_CLOSE(quint16 error)
{
    // The server went away in the middle of the negotiation.
    if (SocksNegotiating()) {
        // socksFailed reports the error and closes the socket itself, so the base close handling
        // is skipped.
        socksFailed(socksProtocolError);
        return;
    }
    TCustomWSocket::Do_FD_CLOSE(error);
}

void TCustomSocksWSocket::TriggerSocksConnected(quint16 error)
{
    emit OnSocksConnected(this, error);
}

void TCustomSocksWSocket::TriggerSocksError(int error, const QString& msg)
{
    emit OnSocksError(this, error, msg);
}

void TCustomSocksWSocket::TriggerSocksAuthState(TSocksAuthState authState)
{
    emit OnSocksAuthState(this, authState);
}

void TCustomSocksWSocket::TriggerSessionConnected(quint16 error)
{
    // The TCP connect to the SOCKS server has finished. A nonzero error means the server itself
    // was unreachable and is reported as is.
    if (m_phase == Phase::Off || m_phase == Phase::Done || error != 0) {
        // Without SOCKS, after it, or when the server itself could not be reached.
        if (error != 0)
            m_phase = Phase::Off;
        TCustomWSocket::TriggerSessionConnected(error);
        return;
    }
    if (m_SocksLevel == u"5"_s) {
        // The greeting is version 5 and a method list. It is 05 01 00 (no authentication) or 05 02
        // 00 02 (none or user code), so the server may pick either.
        QByteArray hello("\x05", 1);
        if (m_SocksAuthentication == socksAuthenticateUsercode)
            hello.append("\x02\x00\x02", 3);
        else
            hello.append("\x01\x00", 2);
        m_phase = Phase::Methods5;
        Send(hello);
        return;
    }
    quint32 dest = 0;
    // A dotted address is sent directly. Level 4A with a name leaves dest at 0, which sendRequest4
    // takes as "by name". Plain level 4 needs the name looked up first.
    if (WSocketIsDottedIP(m_Addr, &dest) || m_SocksLevel == u"4A"_s) {
        sendRequest4(dest);
        return;
    }
    // Level 4 carries an address only: the destination's name is looked up here, on a worker.
    m_phase = Phase::Resolving;
    // The callback uses the first address found. A lookup error or an empty list ends the
    // negotiation as host unreachable.
    const bool started = StartLookup(
        m_Addr, false, [this](int lookupError, const QList<quint32>& addresses, const QByteArray&) {
            if (lookupError != 0 || addresses.isEmpty()) {
                socksFailed(socksHostUnreachable);
                return;
            }
            sendRequest4(addresses.first());
        });
    if (!started)
        socksFailed(socksLogicError);
}

void TCustomSocksWSocket::sendRequest4(quint32 destAddr)
{
    // The request is: version 4, command 1 (connect), port, address, user code, NUL, then the name
    // and NUL for 4A. With an empty user code and an address, that is 9 bytes.
    QByteArray request;
    request.append('\x04').append('\x01');
    quint16 port = 0;
    try {
        port = ResolvePort(m_Port, m_Proto);
    } catch (const ESocketException&) {
        socksFailed(socksLogicError);
        return;
    }
    request.append(reinterpret_cast<const char*>(&port), 2); // already in network order
    const bool byName = destAddr == 0;
    // 4A: the address 0.0.0.1 says the name follows the user code.
    const quint32 addr = byName ? qToBigEndian<quint32>(1) : destAddr;
    request.append(reinterpret_cast<const char*>(&addr), 4);
    request.append(m_SocksUsercode.toLatin1()).append('\0');
    if (byName)
        request.append(QUrl::toAce(m_Addr)).append('\0');
    m_phase = Phase::Request4;
    Send(request);
}

void TCustomSocksWSocket::sendRequest5()
{
    // The request is: version 5, command connect, reserved, then address type 1 with four bytes,
    // or type 3 with a length byte and the name, then the port.
    QByteArray request("\x05\x01\x00", 3);
    quint32 dest = 0;
    if (WSocketIsDottedIP(m_Addr, &dest)) {
        request.append('\x01').append(reinterpret_cast<const char*>(&dest), 4);
    } else {
        const QByteArray name = QUrl::toAce(m_Addr).isEmpty() ? m_Addr.toLatin1() : QUrl::toAce(m_Addr);
        // The name's length must fit the single length byte.
        if (name.size() > 255) {
            socksFailed(socksUnknownAddressType);
            return;
        }
        request.append('\x03').append(char(name.size())).append(name);
    }
    quint16 port = 0;
    try {
        port = ResolvePort(m_Port, m_Proto);
    } catch (const ESocketException&) {
        socksFailed(socksLogicError);
        return;
    }
    request.append(reinterpret_cast<const char*>(&port), 2);
    m_phase = Phase::Request5;
    Send(request);
}

// The phase is cleared first, so callbacks no longer see a negotiation. Then the SOCKS error
// fires, then the base session-connected fires with the error, bypassing this class's override,
// then the close. Each event may destroy the object.
void TCustomSocksWSocket::socksFailed(int error, const QString& extra)
{
    QPointer<TCustomSocksWSocket> alive(this);
    m_LastError = error;
    m_phase = Phase::Off;
    TriggerSocksError(error, SocksErrorText(error) + extra);
    if (!alive)
        return;
    TCustomWSocket::TriggerSessionConnected(quint16(error));
    if (alive)
        InternalClose(false, quint16(error));
}

// BEGIN: replies

int TCustomSocksWSocket::bytesNeeded() const
{
    // This is the byte count still missing from the current reply. A level 4 reply is 8 bytes.
    // Method and auth replies are 2 bytes.
    const int have = int(m_reply.size());
    switch (m_phase) {
    case Phase::Request4:
        return 8 - have;
    case Phase::Methods5:
    case Phase::Auth5:
        return 2 - have;
    case Phase::Request5: {
        // Five bytes reveal the address type, and for names the length. Type 1 gives 10 (4-byte
        // address plus port). Type 3 with an 11-byte name gives 7+11=18. Type 4 gives 22 (16-byte
        // address).
        if (have < 5)
            return 5 - have;
        // Version, reply, reserved, address type, then the bound address and port.
        switch (quint8(m_reply.at(3))) {
        case 1:
            return 10 - have;
        case 3:
            return 7 + quint8(m_reply.at(4)) - have;
        case 4:
            return 22 - have;
        default:
            return -1;
        }
    }
    default:
        return -1;
    }
}

// Outside negotiation this passes to the base. Otherwise it receives no more than the reply needs,
// so the destination's first data stays in the socket. Returning true stops Do_FD_READ from
// draining and dropping bytes.
bool TCustomSocksWSocket::TriggerDataAvailable(quint16 error)
{
    if (m_phase == Phase::Off || m_phase == Phase::Done)
        return TCustomWSocket::TriggerDataAvailable(error);
    QPointer<TCustomSocksWSocket> alive(this);
    for (;;) {
        if (m_phase == Phase::Connecting || m_phase == Phase::Resolving) {
            // The server speaks before it was asked.
            socksFailed(socksTooMuchData);
            return true;
        }
        const int need = bytesNeeded();
        if (need < 0) {
            socksFailed(socksUnknownAddressType);
            return true;
        }
        // After a reply the loop continues for the next phase's reply, ending at a blocked read.
        if (need == 0) {
            handleReply();
            if (!alive || m_phase == Phase::Off || m_phase == Phase::Done)
                return true;
            continue;
        }
        char buf[300];
        const int n = DoRecv(buf, qMin<int>(need, int(sizeof buf)));
        if (n < 0) {
            // On a blocked read, the partial reply stays in m_reply until the next read event.
            if (m_LastError != 10035)
                socksFailed(socksProtocolError);
            return true;
        }
        // On zero bytes the peer closed; Do_FD_CLOSE then reports the failed negotiation.
        if (n == 0)
            return true; // the close event follows
        m_reply.append(buf, n);
    }
}

void TCustomSocksWSocket::handleReply()
{
    switch (m_phase) {
    case Phase::Request4:
        handleReply4();
        break;
    case Phase::Methods5:
        handleReply5Methods();
        break;
    case Phase::Auth5:
        handleReply5Auth();
        break;
    case Phase::Request5:
        handleReply5Request();
        break;
    default:
        socksFailed(socksLogicError);
    }
}

void TCustomSocksWSocket::handleReply4()
{
    // Taking the reply empties m_reply, so the next phase starts counting from zero.
    const QByteArray reply = std::exchange(m_reply, {});
    // The version byte may be 0 or 4. The status codes are 90 granted, then 91, 92 and 93 as
    // failures. Any other code is appended to the error text.
    if (reply.at(0) != 0 && reply.at(0) != 4) {
        socksFailed(socksVersionError);
        return;
    }
    switch (quint8(reply.at(1))) {
    case 90:
        socksSucceeded();
        return;
    case 91:
        socksFailed(socksRejectedOrFailed);
        return;
    case 92:
        socksFailed(socksConnectionRefused);
        return;
    case 93:
        socksFailed(socksAuthenticationFailed);
        return;
    default:
        socksFailed(socksUnassignedError, QString::number(quint8(reply.at(1))));
    }
}

void TCustomSocksWSocket::handleReply5Methods()
{
    const QByteArray reply = std::exchange(m_reply, {});
    if (reply.at(0) != 5) {
        socksFailed(socksVersionError);
        return;
    }
    QPointer<TCustomSocksWSocket> alive(this);
    const quint8 method = quint8(reply.at(1));
    // Method 0 needs no authentication, and the connect request follows at once.
    if (method == 0) {
        TriggerSocksAuthState(socksAuthNotRequired);
        if (alive)
            sendRequest5();
        return;
    }
    // Method 2 is accepted only when user code authentication was configured. Any other choice
    // ends the negotiation.
    if (method != 2 || m_SocksAuthentication != socksAuthenticateUsercode) {
        socksFailed(socksAuthMethodError);
        return;
    }
    const QByteArray user = m_SocksUsercode.toUtf8();
    const QByteArray password = m_SocksPassword.toUtf8();
    // Each length travels in one byte.
    if (user.size() > 255 || password.size() > 255) {
        socksFailed(socksUsercodeAuthFailed);
        return;
    }
    TriggerSocksAuthState(socksAuthStart);
    if (!alive)
        return;
    // The sub-negotiation is: version 1, user length, user, password length, password.
    QByteArray request;
    request.append('\x01')
        .append(char(user.size()))
        .append(user)
        .append(char(password.size()))
        .append(password);
    m_phase = Phase::Auth5;
    Send(request);
}

void TCustomSocksWSocket::handleReply5Auth()
{
    const QByteArray reply = std::exchange(m_reply, {});
    QPointer<TCustomSocksWSocket> alive(this);
    if (reply.at(0) != 1) {
        socksFailed(socksVersionError);
        return;
    }
    // A nonzero status byte means the server refused the user code.
    if (reply.at(1) != 0) {
        TriggerSocksAuthState(socksAuthFailure);
        if (alive)
            socksFailed(socksUsercodeAuthFailed);
        return;
    }
    TriggerSocksAuthState(socksAuthSuccess);
    if (alive)
        sendRequest5();
}

void TCustomSocksWSocket::handleReply5Request()
{
    const QByteArray reply = std::exchange(m_reply, {});
    if (reply.at(0) != 5) {
        socksFailed(socksVersionError);
        return;
    }
    // Status 0 is success. Statuses 1 and 2 both map to rejected. Unknown statuses are appended as
    // numbers.
    switch (quint8(reply.at(1))) {
    case 0:
        socksSucceeded();
        return;
    case 1:
    case 2:
        socksFailed(socksRejectedOrFailed);
        return;
    case 3:
        socksFailed(socksNetworkUnreachable);
        return;
    case 4:
        socksFailed(socksHostUnreachable);
        return;
    case 5:
        socksFailed(socksConnectionRefused);
        return;
    case 6:
        socksFailed(socksTtlExpired);
        return;
    case 7:
        socksFailed(socksUnknownCommand);
        return;
    case 8:
        socksFailed(socksUnknownAddressType);
        return;
    default:
        socksFailed(socksUnassignedError, QString::number(quint8(reply.at(1))));
    }
}

void TCustomSocksWSocket::socksSucceeded()
{
    QPointer<TCustomSocksWSocket> alive(this);
    // Done is set first, so reads and state changes from here on take the plain path. Data that
    // followed the reply is delivered to the owner by later read events.
    m_phase = Phase::Done;
    ChangeState(wsConnected);
    if (!alive)
        return;
    TriggerSocksConnected(0);
    if (alive)
        TCustomWSocket::TriggerSessionConnected(0);
}

// END: replies
