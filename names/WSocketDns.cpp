// Host look-ups on worker threads: the resolver may wait for seconds, the owning thread never does.
#include "names/WSocket.h"

#include <mutex>

#include <QCoreApplication>
#include <QUrl>

#include "names/LookupThreadUnit.h"

using namespace Qt::StringLiterals;

// Where a finished look-up goes: the socket while it lives, nothing after it is gone. The socket
// clears it under the lock before it dies, so a worker never posts to a dead object. The result
// waits here under the lock; the posted event only wakes the socket, which takes it under the
// same lock (so the hand-over is ordered by a lock every tool can see).
struct TCustomWSocket::LookupTarget {
    struct Result {
        quint64 serial = 0;
        int error = 0;
        QList<quint32> addresses;
        QByteArray name;
    };
    std::mutex mutex;
    QObject* socket = nullptr; // guarded by mutex
    std::deque<Result> results; // guarded by mutex
};

namespace {

template <typename Target> class LookupJob final : public LookupPool::Job {
public:
    LookupJob(std::shared_ptr<Target> target, quint64 serial, QByteArray host, quint32 addr, bool reverse)
        : m_target(std::move(target))
        , m_serial(serial)
        , m_host(std::move(host))
        , m_addr(addr)
        , m_reverse(reverse)
    {
    }

    void run() override
    {
        typename Target::Result result;
        result.serial = m_serial;
        if (m_reverse) {
            const SocketCalls::NameLookup r = SocketCalls::resolveAddress(m_addr);
            result.error = r.error;
            result.name = r.name;
        } else {
            const SocketCalls::HostLookup r = SocketCalls::resolveHost(m_host);
            result.error = r.error;
            result.addresses = r.addresses;
        }
        std::lock_guard lock(m_target->mutex);
        if (!m_target->socket)
            return;
        m_target->results.push_back(std::move(result));
        QCoreApplication::postEvent(m_target->socket, new QEvent(QEvent::Type(QEvent::User + 1050)));
    }

private:
    std::shared_ptr<Target> m_target;
    const quint64 m_serial;
    const QByteArray m_host;
    const quint32 m_addr;
    const bool m_reverse;
};

// The sockets' look-up workers, shared by all sockets. Never destroyed: a look-up may still be
// waiting on the resolver when the program ends.
LookupPool& lookupPool()
{
    static LookupPool* pool = new LookupPool(4);
    return *pool;
}

} // namespace

bool TCustomWSocket::StartLookup(const QString& hostOrAddr, bool reverse, LookupDone done)
{
    CancelDnsLookup();
    if (!m_lookupTarget) {
        m_lookupTarget = std::make_shared<LookupTarget>();
        m_lookupTarget->socket = this;
    }
    quint32 addr = 0;
    if (reverse)
        WSocketIsDottedIP(hostOrAddr, &addr);
    const quint64 serial = ++m_lookupSerial;
    m_lookupDone = std::move(done);
    // A name with non-ASCII letters is looked up in its ACE form, as the resolver expects.
    QByteArray host = hostOrAddr.toUtf8();
    if (!reverse) {
        const QByteArray ace = QUrl::toAce(hostOrAddr);
        if (!ace.isEmpty())
            host = ace;
    }
    if (!lookupPool().submit(
            std::make_unique<LookupJob<LookupTarget>>(m_lookupTarget, serial, host, addr, reverse))) {
        m_lookupDone = {};
        return false;
    }
    return true;
}

void TCustomWSocket::CancelDnsLookup()
{
    ++m_lookupSerial;
    m_lookupDone = {};
    if (m_Destroying && m_lookupTarget) {
        std::lock_guard lock(m_lookupTarget->mutex);
        m_lookupTarget->socket = nullptr;
    }
}

void TCustomWSocket::lookupFinished(QEvent*)
{
    std::deque<LookupTarget::Result> results;
    {
        std::lock_guard lock(m_lookupTarget->mutex);
        results.swap(m_lookupTarget->results);
    }
    for (const LookupTarget::Result& r : results) {
        if (r.serial != m_lookupSerial || !m_lookupDone)
            continue; // cancelled, or overtaken by a newer look-up
        LookupDone done = std::move(m_lookupDone);
        m_lookupDone = {};
        Dispatch([&] { done(r.error, r.addresses, r.name); });
        return; // one look-up is outstanding at a time: the rest are stale
    }
}

void TCustomWSocket::DnsLookup(const QString& hostName)
{
    const QString host = hostName.trimmed();
    if (host.isEmpty()) {
        RaiseException(u"DNS lookup: invalid host name."_s);
        return;
    }
    quint32 addr = 0;
    if (WSocketIsDottedIP(host, &addr)) {
        CancelDnsLookup();
        m_DnsResult = SocketCalls::addressText(addr);
        m_DnsResultList = QStringList { m_DnsResult };
        TriggerDnsLookupDone(0);
        return;
    }
    const bool started
        = StartLookup(host, false, [this](int error, const QList<quint32>& addresses, const QByteArray&) {
              m_DnsResultList.clear();
              for (const quint32 a : addresses)
                  m_DnsResultList.append(SocketCalls::addressText(a));
              m_DnsResult = m_DnsResultList.value(0);
              TriggerDnsLookupDone(quint16(error));
          });
    if (!started) {
        m_LastError = 10055;
        RaiseException(u"%1: can't start DNS lookup, error #%2"_s.arg(u"DnsLookup"_s).arg(m_LastError));
    }
}

void TCustomWSocket::ReverseDnsLookup(const QString& hostAddr)
{
    const QString text = hostAddr.trimmed();
    if (text.isEmpty() || !WSocketIsDottedIP(text)) {
        RaiseException(u"ReverseDnsLookup: Invalid host name."_s);
        return;
    }
    const bool started
        = StartLookup(text, true, [this](int error, const QList<quint32>&, const QByteArray& name) {
              m_DnsResult = error == 0 ? QString::fromUtf8(name) : QString();
              m_DnsResultList = error == 0 ? QStringList { m_DnsResult } : QStringList();
              TriggerDnsLookupDone(quint16(error));
          });
    if (!started) {
        m_LastError = 10055;
        RaiseException(
            u"%1: can't start DNS lookup, error #%2"_s.arg(u"ReverseDnsLookup"_s).arg(m_LastError));
    }
}

bool TCustomWSocket::event(QEvent* event)
{
    if (m_lookupTarget) {
        // Waits for a worker that is still posting; afterwards its event is ordered before us.
        const std::lock_guard lock(m_lookupTarget->mutex);
    }
    return QObject::event(event);
}
