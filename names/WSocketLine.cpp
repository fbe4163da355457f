// Line mode: bytes collect in the socket's own buffer, which never holds much more than
// LineLimit, and data available fires once per complete line.
#include "names/WSocket.h"

#include <cstring>

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

TCustomLineWSocket::TCustomLineWSocket(QObject* parent)
    : TCustomSocksWSocket(parent)
    , m_LineEnd("\r\n")
{
}

void TCustomLineWSocket::AssignDefaultValue()
{
    TCustomSocksWSocket::AssignDefaultValue();
    m_LineEnd = "\r\n";
    m_LineMode = false;
    m_LineLimit = kDefaultLineLimit;
}

void TCustomLineWSocket::SetLineMode(bool value)
{
    if (value == m_LineMode)
        return;
    m_LineMode = value;
    // Held bytes are offered again under the new mode, from the event loop.
    if (!m_rcvd.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kLineRetrigger)));
}

int TCustomLineWSocket::SendLine(const QByteArray& line)
{
    return Send(line + m_LineEnd);
}

void TCustomLineWSocket::TriggerLineLimitExceeded(int rcvdLength, bool* clearData)
{
    emit OnLineLimitExceeded(this, rcvdLength, clearData);
}

int TCustomLineWSocket::lineLength() const
{
    if (m_LineEnd.isEmpty())
        return 0;
    const qsizetype at = m_rcvd.indexOf(m_LineEnd);
    return at < 0 ? 0 : int(at + m_LineEnd.size());
}

int TCustomLineWSocket::currentLineStart() const
{
    if (m_LineEnd.isEmpty())
        return 0;
    const qsizetype at = m_rcvd.lastIndexOf(m_LineEnd);
    return at < 0 ? 0 : int(at + m_LineEnd.size());
}

void TCustomLineWSocket::EditLine(const QByteArray& incoming)
{
    if (!m_LineEdit) {
        m_rcvd.append(incoming);
        return;
    }
    for (const char c : incoming) {
        if (c == '\b') {
            if (m_rcvd.size() > currentLineStart())
                m_rcvd.chop(1);
        } else if (c == '\t') {
            const int column = int(m_rcvd.size()) - currentLineStart();
            m_rcvd.append(QByteArray(8 - column % 8, ' '));
        } else {
            m_rcvd.append(c);
        }
    }
}

void TCustomLineWSocket::readIntoBuffer()
{
    char buf[4096];
    // Past the limit nothing more is read: the sender waits until the owner takes bytes.
    while (m_rcvd.size() <= m_LineLimit) {
        const int n = DoRecv(buf, sizeof buf);
        if (n <= 0)
            return;
        m_ReadCount += n;
        const QByteArray chunk(buf, n);
        if (m_LineEcho && m_State == wsConnected)
            Send(chunk);
        EditLine(chunk);
    }
}

void TCustomLineWSocket::deliverLines(bool flushPartial)
{
    QPointer<TCustomLineWSocket> alive(this);
    for (;;) {
        int len = m_lineReady > 0 ? m_lineReady : lineLength();
        if (len == 0) {
            if (flushPartial && !m_rcvd.isEmpty()) {
                len = int(m_rcvd.size());
            } else {
                // Told once while the owner keeps what is held; reading waits meanwhile.
                if (m_rcvd.size() > m_LineLimit && !m_limitReported) {
                    bool clear = false;
                    TriggerLineLimitExceeded(int(m_rcvd.size()), &clear);
                    if (!alive)
                        return;
                    if (clear)
                        m_rcvd.clear();
                    else
                        m_limitReported = true;
                }
                return;
            }
        }
        if (m_lineReady == 0 && len - int(m_LineEnd.size()) > m_LineLimit) {
            bool clear = false;
            TriggerLineLimitExceeded(len, &clear);
            if (!alive)
                return;
            if (clear) {
                m_rcvd.remove(0, len);
                continue;
            }
        }
        m_lineReady = len;
        if (!hasHandler(&TCustomWSocket::OnDataAvailable)) {
            m_rcvd.remove(0, len); // nobody reads: the line is dropped
            m_lineReady = 0;
            continue;
        }
        TCustomSocksWSocket::TriggerDataAvailable(0);
        if (!alive)
            return;
        if (m_lineReady == len)
            return; // left unread: it waits for the owner
    }
}

bool TCustomLineWSocket::TriggerDataAvailable(quint16 error)
{
    if (SocksNegotiating())
        return TCustomSocksWSocket::TriggerDataAvailable(error);
    if (!m_LineMode) {
        if (m_rcvd.isEmpty())
            return TCustomSocksWSocket::TriggerDataAvailable(error);
        // Bytes held when line mode ended come first.
        if (!TCustomSocksWSocket::TriggerDataAvailable(error))
            m_rcvd.clear();
        return true;
    }
    readIntoBuffer();
    deliverLines(false);
    return true;
}

int TCustomLineWSocket::RcvdCount()
{
    if (m_LineMode)
        return m_lineReady;
    return m_rcvd.isEmpty() ? TCustomSocksWSocket::RcvdCount() : int(m_rcvd.size());
}

int TCustomLineWSocket::Receive(void* buffer, int bufferSize)
{
    if (m_rcvd.isEmpty()) {
        if (m_LineMode) {
            m_LastError = 10035;
            return -1;
        }
        return TCustomSocksWSocket::Receive(buffer, bufferSize);
    }
    // In line mode the line being delivered; without a line, what is held (so an owner told of
    // an overlong line can take it).
    const int avail = m_LineMode && m_lineReady > 0 ? m_lineReady : int(m_rcvd.size());
    const int n = qBound(0, bufferSize, avail);
    if (n > 0)
        std::memcpy(buffer, m_rcvd.constData(), size_t(n));
    m_rcvd.remove(0, n);
    if (m_rcvd.size() <= m_LineLimit)
        m_limitReported = false;
    if (m_lineReady > 0)
        m_lineReady -= qMin(n, m_lineReady);
    ++m_RecvCalls;
    ReenableRead();
    return n;
}

void TCustomLineWSocket::Do_FD_CLOSE(quint16 error)
{
    // The last line may have no line end: it is delivered before the session closes.
    if (m_LineMode && !m_rcvd.isEmpty()) {
        QPointer<TCustomLineWSocket> alive(this);
        deliverLines(true);
        if (!alive)
            return;
    }
    TCustomSocksWSocket::Do_FD_CLOSE(error);
}

void TCustomLineWSocket::InternalClose(bool bShut, quint16 error)
{
    m_rcvd.clear();
    m_lineReady = 0;
    m_limitReported = false;
    TCustomSocksWSocket::InternalClose(bShut, error);
}

void TCustomLineWSocket::retrigger()
{
    QPointer<TCustomLineWSocket> alive(this);
    int passesWithoutLine = 0;
    while (alive && !m_rcvd.isEmpty()) {
        const qsizetype before = m_rcvd.size();
        const bool hadLine = m_lineReady > 0 || lineLength() > 0;
        TriggerDataAvailable(0);
        if (!alive)
            return;
        if (m_LineMode && !hadLine) {
            if (++passesWithoutLine > 3)
                return;
            continue;
        }
        if (m_rcvd.size() == before)
            return; // nothing taken: it waits for the owner
    }
}

void TCustomLineWSocket::customEvent(QEvent* event)
{
    if (event->type() == QEvent::Type(kLineRetrigger)) {
        Dispatch([this] { retrigger(); });
        return;
    }
    TCustomSocksWSocket::customEvent(event);
}
