/*
 * Runs an address lookup on its own thread. Execute asks the configured server and follows at most
 * one referral that the answer names. It then posts the memo lines, a status naming the server and
 * any focus-query items to the GUI thread as one effect.
 */
#include "names/IPLocationLookupThreadUnit.h"

#include "platform/CancelFlag.h"

using namespace Qt::StringLiterals;

TIPLocationLookup::TIPLocationLookup(const QString& ip, LocationLookupSink& sink,
    std::atomic<int>& pendingLookups, const IPLookupOptions& options, QObject* parent)
    : LocationLookup(sink, pendingLookups, parent)
    , m_ip(ip)
    , m_options(options)
    , m_thread(u"IP location lookup"_s)
{
    // These run on the constructor's thread, before start() launches Execute.
    sink.hideFocusQuery();
    sink.showLocationStatus(u"Looking up "_s + m_ip + u"..."_s);
    start(m_thread, [this](const CancelFlag& cancel) { Execute(cancel); });
}

TIPLocationLookup::~TIPLocationLookup() = default;

void TIPLocationLookup::Execute(const CancelFlag& cancel)
{
    // One deadline covers both servers, so a referred server gets only the time the first ask
    // left.
    const QDeadlineTimer deadline(m_options.limits.totalTimeoutMs);
    const Whois::Reply first = Whois::ask(m_options.server, m_ip, m_options.limits, deadline, cancel);
    if (first.status == Whois::Reply::Status::NotConnected)
        postNotConnected(first.errorText, m_options.server.host);
    if (first.status != Whois::Reply::Status::Answered)
        return;

    QStringList memo = Whois::answerLines(first, m_options.limits.maxAnswerLines);
    // The label stays "ARIN" unless the referral text contains "whois", in which case serverLabel
    // derives the label from it.
    QString serverName = u"ARIN"_s;
    if (const auto referral = Whois::addressReferral(memo)) {
        // A server named by an answer is asked only when it is a well-formed host and port.
        const auto target = Whois::parseServer(*referral);
        // A malformed referral ends the lookup with no memo posted; only the end that start() adds
        // follows.
        if (!target)
            return;
        if (referral->contains(u"whois"_s))
            serverName = Whois::serverLabel(*referral);
        const Whois::Reply second = Whois::ask(*target, m_ip, m_options.limits, deadline, cancel);
        // An unreachable referred server leaves an empty memo rather than the first answer. A
        // timeout or cancellation shows nothing.
        if (second.status == Whois::Reply::Status::NotConnected)
            memo.clear();
        else if (second.status != Whois::Reply::Status::Answered)
            return;
        else
            memo = Whois::answerLines(second, m_options.limits.maxAnswerLines);
    }
    const QList<Whois::FocusQueryItem> items = Whois::focusQueryItems(memo);
    post([memo, items, status = QString(u"IP Lookup ("_s + serverName + u") complete."_s)](
             LocationLookupSink& sink) {
        sink.setLocationLines(memo);
        sink.showLocationStatus(status);
        if (!items.isEmpty())
            sink.showFocusQuery(items);
    });
}
