#pragma once

#include <atomic>
#include <optional>

#include <QString>
#include <QStringList>

#include "names/LocationLookup.h"
#include "names/LookupThread.h"
#include "names/WhoisClient.h"

class CancelFlag;

// The whois server used when whoislist.dat names none for a top-level domain: IANA's, which
// answers for every top-level domain with the registry that serves it.
inline constexpr char16_t kDefaultWhoisServer[] = u"whois.iana.org";

// The shipped table of whois servers "whoislist.dat" (the data folder's copy first, then the
// installed one); empty when there is none.
QString whoisListFile();
// The whois server of a host's top-level domain: the value of that domain's key in section
// [WHOIS] of the list file, else the default server. A list file that is there but cannot be read
// is reported (Problems::report, from the caller's thread), with the file and why.
QString GetWhoisServer(const QString& host, const QString& listFile);
// The same with the shipped list.
QString GetWhoisServer(const QString& host);

struct DomainLookupOptions {
    // The table of servers; empty: the shipped one.
    QString whoisListFile;
    // The port of the first server asked (a referral names its own).
    quint16 port = Whois::kPort;
    Whois::Limits limits;
};

// The whois lookup of a host's registrable domain for the location page: the registry's server
// from whoislist.dat, then the one server its answer refers to ("Registrar WHOIS Server: "), the
// query repeated once as "domain " + domain when the registry asks to single out one record. The
// answer goes to the location memo, the server's label to the status bar, through the sink.
class TDomainLocationLookup final : public LocationLookup {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDomainLocationLookup)

public:
    // Starts the lookup: "Looking up <domain>..." in the status bar, the pending count raised.
    // Create on the GUI thread; sink and pendingLookups must outlive the lookup.
    TDomainLocationLookup(const QString& host, LocationLookupSink& sink, std::atomic<int>& pendingLookups,
        const DomainLookupOptions& options = {}, QObject* parent = nullptr);
    ~TDomainLocationLookup() override;

    const QString& HostName() const { return m_hostName; }
    const QString& Domain() const { return m_domain; }

private:
    // One pass of the lookup (its thread): the memo's lines, or nullopt when it ended without a
    // status text. domain loses a "domain " prefix when a referred server answers; serverName
    // becomes the referred server's label.
    std::optional<QStringList> lookUp(QString& domain, QString& serverName, bool retried,
        QDeadlineTimer deadline, const CancelFlag& cancel);
    void Execute(const CancelFlag& cancel);

    const QString m_hostName;
    const QString m_domain;
    const DomainLookupOptions m_options;
    // The table of servers, found when the lookup starts.
    const QString m_listFile;
    // Last: it ends the thread before anything else of the object goes.
    LookupThread m_thread;
};
