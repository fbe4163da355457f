#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "names/DnsQueryDecode.h"

class TCustomWSocket;
class TWSocket;

// Sends one DNS query to Addr:Port over UDP (or TCP with UseTCP) through its own TWSocket and
// fires OnRequestDone when the reply is decoded or the exchange failed; the caller then reads the
// header, the question and the records. A reply that is not ours (another ID over UDP) is
// ignored; no reply within the time-out ends with 10060. Everything runs on the owning thread.
class TDnsQuery : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDnsQuery)

public:
    static constexpr int kUdpTimeoutMs = 5000;
    static constexpr int kTcpTimeoutMs = 10000;

    explicit TDnsQuery(QObject* parent = nullptr);
    ~TDnsQuery() override;

    QString Port() const { return m_Port; }
    void SetPort(const QString& value) { m_Port = value; }
    QString Addr() const { return m_Addr; }
    void SetAddr(const QString& value) { m_Addr = value; }
    bool UseTCP() const { return m_UseTCP; }
    void SetUseTCP(bool value) { m_UseTCP = value; }
    // The reply time-out for both transports; 0 or less restores 5 s (UDP) and 10 s (TCP).
    void SetReplyTimeout(int ms) { m_timeoutMs = ms; }

    // Each sends a query of class IN at once and returns its ID; the result comes through
    // OnRequestDone.
    int LookupA(const QString& name) { return LookupAny(name, 1); }
    int LookupMX(const QString& name) { return LookupAny(name, 15); }
    // The PTR query of a dotted address: its labels reversed, then ".in-addr.arpa".
    int LookupPTR(const QString& dottedAddr);
    int LookupAny(const QString& name, int qtype);

    // Records of that type among all records after the question (0: all of them).
    int AnswerCountOfType(int type) const;
    // The index-th record (from 0) of that type (0: any type); Found stays false when there is
    // none.
    void GetAnswerRecord(int type, int index, DnsRecord& rec);

    bool Busy() const { return m_busy; }
    quint16 RequestID() const { return m_RequestID; }
    int ResponseLen() const { return m_reply.ResponseLen; }
    quint16 ResponseID() const { return m_reply.Header.id; }
    bool ResponseQR() const { return m_reply.Header.qr; }
    int ResponseOpCode() const { return m_reply.Header.opcode; }
    bool ResponseAuthoritative() const { return m_reply.Header.aa; }
    bool ResponseTruncation() const { return m_reply.Header.tc; }
    bool ResponseRecursionDesired() const { return m_reply.Header.rd; }
    bool ResponseRecursionAvailable() const { return m_reply.Header.ra; }
    int ResponseZ() const { return m_reply.Header.z; }
    int ResponseCode() const { return m_reply.Header.rcode; }
    int QDCount() const { return m_reply.Header.qdCount; }
    int ANCount() const { return m_reply.Header.anCount; }
    int NSCount() const { return m_reply.Header.nsCount; }
    int ARCount() const { return m_reply.Header.arCount; }
    QString QuestionName() const { return m_reply.QuestionName; }
    int QuestionType() const { return m_reply.QuestionType; }
    int QuestionClass() const { return m_reply.QuestionClass; }
    // The bytes of the last reply decoded.
    QByteArray ResponseBuf() const { return m_response; }

signals:
    // Error: 0, the socket's error code, 10 (short reply), 11 (not a response), 12 (malformed
    // reply), 13 (invalid name) or 10060 (no reply in time). A non-zero RCODE is a success here.
    void OnRequestDone(TDnsQuery* Sender, quint16 Error);

protected:
    // The socket's data-available handler.
    virtual void WSocketDataAvailable(TCustomWSocket* sender, quint16 error);
    // Fires OnRequestDone, then clears the busy flag.
    virtual void TriggerRequestDone(quint16 error);

private:
    void attachSocket();
    void detachSocket();
    void sessionConnected(quint16 error);
    void sessionClosed(quint16 error);
    void receiveTcp();
    void receiveUdp();
    void decode();
    void finish(quint16 error);

    QPointer<TWSocket> m_socket;
    QString m_Port;
    QString m_Addr;
    bool m_UseTCP = false;
    int m_timeoutMs = 0;
    QTimer m_timer;
    quint16 m_RequestID = 0;
    quint64 m_querySerial = 0;
    bool m_busy = false;
    QByteArray m_request;
    QByteArray m_response;
    int m_received = 0;
    bool m_lengthRead = false;
    quint8 m_prefix[2] = {};
    int m_prefixGot = 0;
    bool m_replyComplete = false;
    DnsReply m_reply;
    // The record GetAnswerRecord gave last.
    bool m_cacheValid = false;
    int m_cacheType = 0;
    int m_cacheIndex = 0;
    DnsRecord m_cache;
};
