/*
 * Looks up whois data for a host's registrable domain on a worker thread and posts the answer
 * lines, a status and a caret position to the sink. The first server is chosen by top-level domain
 * from an INI list, or a default is used. A referral in its answer is asked once more. Execute
 * repeats the whole lookup once with a "domain " prefix when the registry asks to single out one
 * record. All lookups share one overall deadline.
 */
#include "names/DomainLocationLookupThreadUnit.h"

#include "core/stools.h"
#include "framework/IniFile.h"
#include "framework/Problems.h"
#include "platform/CancelFlag.h"
#include "platform/Paths.h"

using namespace Qt::StringLiterals;

QString whoisListFile()
{
    return Paths::findShippedFile(u"whoislist.dat"_s);
}

QString GetWhoisServer(const QString& host, const QString& listFile)
{
    const QString fallback = QString::fromUtf16(kDefaultWhoisServer);
    if (listFile.isEmpty())
        return fallback;
    const IniFile list(listFile);
    // A list that fails to load is reported but the lookup goes on. The default server is used
    // unless readString still finds an entry.
    if (list.loadOutcome().failed())
        Problems::report(u"Could not read "_s + listFile + u": "_s + list.loadOutcome().reason
            + u". The default whois server "_s + fallback + u" is asked."_s);
    // The key is the host's top-level domain in section WHOIS; a missing or empty entry gives the
    // default.
    const QString server = list.readString(u"WHOIS"_s, GetTopLevelDomain(host), QString());
    return server.isEmpty() ? fallback : server;
}

QString GetWhoisServer(const QString& host)
{
    return GetWhoisServer(host, whoisListFile());
}

TDomainLocationLookup::TDomainLocationLookup(const QString& host, LocationLookupSink& sink,
    std::atomic<int>& pendingLookups, const DomainLookupOptions& options, QObject* parent)
    : LocationLookup(sink, pendingLookups, parent)
    , m_hostName(host)
    , m_domain(GetRegistrableDomain(host))
    , m_options(options)
    , m_listFile(options.whoisListFile.isEmpty() ? whoisListFile() : options.whoisListFile)
    , m_thread(u"Domain location lookup"_s)
{
    sink.showLocationStatus(u"Looking up "_s + m_domain + u"..."_s);
    start(m_thread, [this](const CancelFlag& cancel) { Execute(cancel); });
}

TDomainLocationLookup::~TDomainLocationLookup() = default;

void TDomainLocationLookup::Execute(const CancelFlag& cancel)
{
    // One deadline covers every ask, the repeated query and referrals included, so the total time
    // stays within totalTimeoutMs.
    const QDeadlineTimer deadline(m_options.limits.totalTimeoutMs);
    QString domain = m_domain;
    // The label of the server that answered; a repeated query keeps it unless it is referred again.
    QString serverName = u"Verisign"_s;
    bool retried = false;
    for (;;) {
        const std::optional<QStringList> memo = lookUp(domain, serverName, retried, deadline, cancel);
        // The registry asks for one record by kind: the query is repeated once with "domain ".
        if (!memo || retried || !memo->join(u'\n').contains(u"To single out one record"_s))
            return;
        // Clears the lines of the first pass before the prefixed query fills them again.
        post([](LocationLookupSink& sink) { sink.setLocationLines({}); });
        domain = u"domain "_s + domain;
        retried = true;
    }
}

std::optional<QStringList> TDomainLocationLookup::lookUp(
    QString& domain, QString& serverName, bool retried, QDeadlineTimer deadline, const CancelFlag& cancel)
{
    const QString server = GetWhoisServer(domain, m_listFile);
    const Whois::Reply first
        = Whois::ask({ server, m_options.port }, domain, m_options.limits, deadline, cancel);
    // Only a failed connection to the first server is shown; other unanswered outcomes end
    // silently.
    if (first.status == Whois::Reply::Status::NotConnected)
        postNotConnected(first.errorText, server);
    if (first.status != Whois::Reply::Status::Answered)
        return std::nullopt;

    QStringList memo = Whois::answerLines(first, m_options.limits.maxAnswerLines);
    if (const auto referral = Whois::domainReferral(memo)) {
        // A server named by an answer is asked only when it is a well-formed host and port.
        const auto target = Whois::parseServer(*referral);
        if (!target)
            return std::nullopt;
        serverName = Whois::serverLabel(*referral);
        // The referred server is asked without the "remove" prefix: every occurrence of "domain "
        // is removed from the copy.
        const QString query = retried ? QString(domain).remove(u"domain "_s) : domain;
        const Whois::Reply second = Whois::ask(*target, query, m_options.limits, deadline, cancel);
        // An unreachable referred server shows an exception. The cleared memo is still posted with
        // a completed status.
        if (second.status == Whois::Reply::Status::NotConnected) {
            post([text = QString(u"exception "_s + serverName)](
                     LocationLookupSink& sink) { sink.showLookupException(text); });
            memo.clear();
        } else if (second.status != Whois::Reply::Status::Answered) {
            return std::nullopt;
        } else {
            // On success the caller's domain loses the prefix, and the focus below is searched for
            // that name.
            domain = query;
            memo = Whois::answerLines(second, m_options.limits.maxAnswerLines);
        }
    }
    const Whois::MemoFocus focus = Whois::memoFocus(memo, domain);
    // The lines and focus are captured by value, so the posted call does not depend on this frame.
    post([memo, focus, status = QString(u"Domain Lookup ("_s + serverName + u") complete."_s)](
             LocationLookupSink& sink) {
        sink.setLocationLines(memo);
        sink.showLocationStatus(status);
        sink.focusLocationMemo(focus.caretLine, focus.scrollLines);
    });
    return memo;
}
