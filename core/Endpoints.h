#pragma once

#include <QString>

class SectionStorage;

// The outside addresses the program may contact or show (update check, external-address echo,
// home pages, web search, RWHOIS). They are settings in the section "Endpoints" of the settings
// key, so no address is built in: an empty value means the feature makes no request and its
// command or menu item is hidden or says it is not configured. The build can set the defaults
// (CMake cache variables QRV_ENDPOINT_<NAME>).
struct EndpointValues {
    QString updateCheckUrl; // the version file of the update check
    QString externalIpUrl; // a plain-text echo of the caller's address
    QString productHomepageUrl; // Help menu, about and update windows
    QString makerHomepageUrl;
    QString faqUrl;
    QString feedbackMail; // a mail address (shown as a mailto: link)
    QString portSuggestUrl; // the port info "Suggest" page
    QString searchBaseUrl; // base of the web search commands
    QString rwhoisGatewayUrl; // Tools > RWHOIS
    QString rwhoisServer1; // host names
    QString rwhoisServer2;
    int httpTimeoutMs = 10000; // time-out of every HTTP request

    bool operator==(const EndpointValues&) const = default;
};

// The addresses of the current owner: the newest SettingsStore (or Owned<EndpointValues>) still
// alive, as for Settings(). There must be one.
const EndpointValues& Endpoints();

// The values of a fresh settings key (the build's defaults).
EndpointValues DefaultEndpoints();
// Reads the section into values. A URL that is not http or https (a mail address that is not
// one) reads as empty; a time-out outside 1000..120000 ms reads as the default. Values that are
// missing are written with their defaults, so the section shows every name that can be set.
// settings: the settings key's sections, which the settings store hands in.
void LoadEndpoints(EndpointValues& values, SectionStorage& settings);
