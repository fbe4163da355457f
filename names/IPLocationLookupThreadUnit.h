#pragma once

#include <atomic>

#include <QString>

#include "names/LocationLookup.h"
#include "names/LookupThread.h"
#include "names/WhoisClient.h"

class CancelFlag;

// The address registry's whois server, the first one an address lookup asks.
inline constexpr char16_t kAddressRegistryServer[] = u"whois.arin.net";

struct IPLookupOptions {
    Whois::Endpoint server { QString::fromUtf16(kAddressRegistryServer), Whois::kPort };
    // The registry answers at once: a silence of 1.5 s ends the answer.
    Whois::Limits limits { 8000, 1500, 60000, 4 * 1024 * 1024 };
};

// The whois lookup of an address (or a network handle) for the location page: the address
// registry's server, then the one server its answer refers to ("ReferralServer: whois://..."). The
// answer goes to the location memo, and the networks it names ("(NET-...)") to the focus-query menu,
// through the sink.
class TIPLocationLookup final : public LocationLookup {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TIPLocationLookup)

public:
    // Starts the lookup: the focus-query button hidden, "Looking up <ip>..." in the status bar, the
    // pending count raised. Create on the GUI thread; sink and pendingLookups must outlive the lookup.
    TIPLocationLookup(const QString& ip, LocationLookupSink& sink, std::atomic<int>& pendingLookups,
        const IPLookupOptions& options = {}, QObject* parent = nullptr);
    ~TIPLocationLookup() override;

    const QString& IP() const { return m_ip; }

private:
    void Execute(const CancelFlag& cancel);

    const QString m_ip;
    const IPLookupOptions m_options;
    // Last: it ends the thread before anything else of the object goes.
    LookupThread m_thread;
};
