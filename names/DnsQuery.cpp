#include "names/DnsQuery.h"

#include <QtEndian>

#include "names/WSocket.h"

using namespace Qt::StringLiterals;

namespace {

// Large enough for any reply over UDP (512 bytes without EDNS, which the query does not ask for).
constexpr int kUdpReplyBuffer = 4096;

} // namespace

TDnsQuery::TDnsQuery(QObject* parent)
    : QObject(parent)
    , m_socket(new TWSocket)
    , m_Port(u"53"_s)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(kDnsTimedOut); });
}

TDnsQuery::~TDnsQuery()
{
    if (m_socket) {
        detachSocket();
        delete m_socket.data();
    }
}

void TDnsQuery::attachSocket()
{
    connect(m_socket, &TCustomWSocket::OnDataAvailable, this, &TDnsQuery::WSocketDataAvailable);
    connect(m_socket, &TCustomWSocket::OnSessionConnected, this,
        [this](TCustomWSocket*, quint16 error) { sessionConnected(error); });
    connect(m_socket, &TCustomWSocket::OnSessionClosed, this,
        [this](TCustomWSocket*, quint16 error) { sessionClosed(error); });
    // Errors come here instead of being thrown, from Connect and from the events alike.
    connect(m_socket, &TCustomWSocket::OnError, this, [this](TCustomWSocket*, const QString&) {
        const int code = m_socket ? m_socket->LastError() : 0;
        finish(quint16(code != 0 ? code : 10022));
    });
}

void TDnsQuery::detachSocket()
{
    if (m_socket)
        m_socket->disconnect(this);
}

int TDnsQuery::LookupPTR(const QString& dottedAddr)
{
    return LookupAny(ReverseLabels(dottedAddr.trimmed()) + u".in-addr.arpa"_s, 12);
}

int TDnsQuery::LookupAny(const QString& name, int qtype)
{
    ++m_RequestID; // wraps at 65536
    ++m_querySerial;
    // A query still outstanding is abandoned: its socket closes, its reply is never decoded.
    m_timer.stop();
    m_busy = true;
    m_reply = DnsReply();
    m_response.clear();
    m_cacheValid = false;
    m_received = 0;
    m_lengthRead = false;
    m_prefixGot = 0;
    m_replyComplete = false;
    if (!m_socket)
        m_socket = new TWSocket;
    detachSocket();
    try {
        m_socket->Close();
    } catch (const ESocketException&) {
        // A failing close still leaves the socket closed.
    }

    const std::optional<QByteArray> request = BuildDnsQuery(m_RequestID, name.trimmed(), quint16(qtype));
    if (!request) {
        finish(kDnsInvalidName);
        return m_RequestID;
    }
    m_request = *request;
    attachSocket();
    try {
        m_socket->SetProto(m_UseTCP ? u"tcp"_s : u"udp"_s);
        m_socket->SetPort(m_Port);
        m_socket->SetAddr(m_Addr);
    } catch (const ESocketException&) {
        finish(10022);
        return m_RequestID;
    }
    m_timer.start(m_timeoutMs > 0 ? m_timeoutMs : (m_UseTCP ? kTcpTimeoutMs : kUdpTimeoutMs));
    const quint16 id = m_RequestID;
    m_socket->Connect(); // for UDP the query is sent from inside, on session connected
    return id;
}

void TDnsQuery::sessionConnected(quint16 error)
{
    if (!m_busy)
        return;
    if (error != 0) {
        finish(error);
        return;
    }
    if (m_UseTCP) {
        QByteArray framed(2, '\0');
        qToBigEndian<quint16>(quint16(m_request.size()), framed.data());
        m_socket->Send(framed + m_request);
    } else {
        m_socket->Send(m_request);
    }
}

void TDnsQuery::sessionClosed(quint16 error)
{
    // The server closed before the announced reply was complete.
    if (m_busy && !m_replyComplete)
        finish(error != 0 ? error : 10053);
}

void TDnsQuery::WSocketDataAvailable(TCustomWSocket*, quint16 error)
{
    m_cacheValid = false;
    if (error != 0) {
        m_received = 0;
        finish(error);
        return;
    }
    if (!m_busy) {
        char drop[512];
        m_socket->Receive(drop, sizeof drop); // nobody waits for it
        return;
    }
    if (m_UseTCP)
        receiveTcp();
    else
        receiveUdp();
}

void TDnsQuery::receiveTcp()
{
    if (!m_lengthRead) {
        // The 2-byte length may come in two pieces; each is read at once, so no event is lost.
        const int n = m_socket->Receive(m_prefix + m_prefixGot, 2 - m_prefixGot);
        if (n < 0) {
            if (m_socket->LastError() != 10035)
                finish(quint16(m_socket->LastError()));
            return;
        }
        m_prefixGot += n;
        if (m_prefixGot < 2)
            return;
        const int len = qFromBigEndian<quint16>(m_prefix);
        if (len == 0) {
            finish(kDnsShortReply);
            return;
        }
        m_response.resize(len);
        m_received = 0;
        m_lengthRead = true;
    }
    const int n = m_socket->Receive(m_response.data() + m_received, int(m_response.size()) - m_received);
    if (n < 0) {
        if (m_socket->LastError() != 10035)
            finish(quint16(m_socket->LastError()));
        return;
    }
    m_received += n;
    if (m_received < m_response.size())
        return; // more events to come
    m_replyComplete = true;
    detachSocket();
    m_socket->Close();
    decode();
}

void TDnsQuery::receiveUdp()
{
    m_response.resize(kUdpReplyBuffer);
    const int n = m_socket->Receive(m_response.data(), kUdpReplyBuffer);
    if (n < 0) {
        m_response.clear();
        if (m_socket->LastError() != 10035)
            finish(quint16(m_socket->LastError())); // 10061 when the server's port is closed
        return;
    }
    m_response.resize(n);
    m_received = n;
    // Another ID is not the answer to this query (a late or forged datagram): keep waiting.
    if (n >= 2 && qFromBigEndian<quint16>(m_response.constData()) != m_RequestID) {
        m_response.clear();
        return;
    }
    m_replyComplete = true;
    decode();
}

void TDnsQuery::decode()
{
    const auto bytes
        = std::span(reinterpret_cast<const quint8*>(m_response.constData()), size_t(m_response.size()));
    DnsReply reply = DecodeDnsReply(bytes);
    if (reply.Error == 0 && reply.Header.id != m_RequestID)
        reply.Error = kDnsMalformedReply; // over TCP the one answer on our own connection
    if (reply.Error != 0) {
        finish(reply.Error);
        return;
    }
    m_reply = std::move(reply);
    finish(0);
}

void TDnsQuery::finish(quint16 error)
{
    if (!m_busy)
        return;
    m_timer.stop();
    if (error != 0) {
        // Nothing of a failed exchange is offered as an answer.
        m_reply = DnsReply();
        m_cacheValid = false;
    }
    if (m_socket && m_socket->State() != wsClosed) {
        detachSocket();
        try {
            m_socket->Close();
        } catch (const ESocketException&) {
        }
    }
    TriggerRequestDone(error);
}

void TDnsQuery::TriggerRequestDone(quint16 error)
{
    const quint64 serial = m_querySerial;
    QPointer<TDnsQuery> alive(this);
    emit OnRequestDone(this, error);
    // The handler may have freed the component or started the next query.
    if (alive && serial == m_querySerial)
        m_busy = false;
}

int TDnsQuery::AnswerCountOfType(int type) const
{
    if (type == 0)
        return int(m_reply.Records.size());
    int count = 0;
    for (const DnsReply::Entry& e : m_reply.Records)
        count += e.Type == type ? 1 : 0;
    return count;
}

void TDnsQuery::GetAnswerRecord(int type, int index, DnsRecord& rec)
{
    if (m_cacheValid && m_cacheType == type && m_cacheIndex == index) {
        rec = m_cache;
        return;
    }
    rec = DnsRecord();
    rec.RequestedType = type;
    rec.RequestedIndex = index;
    int seen = 0;
    for (int i = 0; i < m_reply.Records.size(); ++i) {
        if (type != 0 && m_reply.Records.at(i).Type != type)
            continue;
        if (seen++ != index)
            continue;
        const auto bytes
            = std::span(reinterpret_cast<const quint8*>(m_response.constData()), size_t(m_response.size()));
        rec.Found = DecodeDnsRecord(bytes, m_reply, i, rec);
        break;
    }
    if (!rec.Found)
        return;
    m_cache = rec;
    m_cacheType = type;
    m_cacheIndex = index;
    m_cacheValid = true;
}
