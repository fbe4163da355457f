/*
 * Supplies the program's outside addresses from the settings. DefaultEndpoints fills each field
 * from a build macro, which is empty unless the build defines it; the search base is the one field
 * with a built-in value. LoadEndpoints walks kFields, so each listed field is read, checked by its
 * kind, and written back with its default when the section lacks it. The time-out is handled
 * apart, with a range check. Endpoints hands out the values of the current Owned<EndpointValues>
 * and stops the program when there is none.
 */
#include "core/Endpoints.h"

#include <QUrl>

#include "framework/SettingsStorage.h"
#include "framework/Owned.h"

using namespace Qt::StringLiterals;

#ifndef QRV_ENDPOINT_UPDATECHECKURL
#define QRV_ENDPOINT_UPDATECHECKURL ""
#endif
#ifndef QRV_ENDPOINT_EXTERNALIPURL
#define QRV_ENDPOINT_EXTERNALIPURL ""
#endif
#ifndef QRV_ENDPOINT_PRODUCTHOMEPAGEURL
#define QRV_ENDPOINT_PRODUCTHOMEPAGEURL ""
#endif
#ifndef QRV_ENDPOINT_MAKERHOMEPAGEURL
#define QRV_ENDPOINT_MAKERHOMEPAGEURL ""
#endif
#ifndef QRV_ENDPOINT_FAQURL
#define QRV_ENDPOINT_FAQURL ""
#endif
#ifndef QRV_ENDPOINT_FEEDBACKMAIL
#define QRV_ENDPOINT_FEEDBACKMAIL ""
#endif
#ifndef QRV_ENDPOINT_PORTSUGGESTURL
#define QRV_ENDPOINT_PORTSUGGESTURL ""
#endif
#ifndef QRV_ENDPOINT_SEARCHBASEURL
#define QRV_ENDPOINT_SEARCHBASEURL "https://www.google.com/"
#endif
#ifndef QRV_ENDPOINT_RWHOISGATEWAYURL
#define QRV_ENDPOINT_RWHOISGATEWAYURL ""
#endif
#ifndef QRV_ENDPOINT_RWHOISSERVER1
#define QRV_ENDPOINT_RWHOISSERVER1 ""
#endif
#ifndef QRV_ENDPOINT_RWHOISSERVER2
#define QRV_ENDPOINT_RWHOISSERVER2 ""
#endif

const EndpointValues& Endpoints()
{
    EndpointValues* values = Owned<EndpointValues>::current();
    if (!values)
        qFatal("the endpoints were reached with no settings store alive");
    return *values;
}

namespace {

const QString kSection = u"Endpoints"_s;

enum class Kind {
    Url,
    Mail,
    Host,
};

struct Field {
    const char16_t* name;
    QString EndpointValues::*member;
    Kind kind;
};

// One row per string setting: its key name in the section, the member it fills, and the check that
// acceptable applies to it.
const Field kFields[] = {
    { u"updateCheckUrl", &EndpointValues::updateCheckUrl, Kind::Url },
    { u"externalIpUrl", &EndpointValues::externalIpUrl, Kind::Url },
    { u"productHomepageUrl", &EndpointValues::productHomepageUrl, Kind::Url },
    { u"makerHomepageUrl", &EndpointValues::makerHomepageUrl, Kind::Url },
    { u"faqUrl", &EndpointValues::faqUrl, Kind::Url },
    { u"feedbackMail", &EndpointValues::feedbackMail, Kind::Mail },
    { u"portSuggestUrl", &EndpointValues::portSuggestUrl, Kind::Url },
    { u"searchBaseUrl", &EndpointValues::searchBaseUrl, Kind::Url },
    { u"rwhoisGatewayUrl", &EndpointValues::rwhoisGatewayUrl, Kind::Url },
    { u"rwhoisServer1", &EndpointValues::rwhoisServer1, Kind::Host },
    { u"rwhoisServer2", &EndpointValues::rwhoisServer2, Kind::Host },
};

bool acceptable(const QString& value, Kind kind)
{
    // An empty value is always accepted, since empty is how a feature is switched off.
    if (value.isEmpty())
        return true;
    switch (kind) {
    case Kind::Url: {
        const QUrl url(value, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
    }
    case Kind::Mail: {
        const qsizetype at = value.indexOf(u'@');
        // Needs exactly one '@', neither first nor last, and no blank, '?' or '&'. For example
        // "a@b" passes (at is 1, below size - 1 = 2), while "@b" fails with at 0.
        return at > 0 && at == value.lastIndexOf(u'@') && at < value.size() - 1 && !value.contains(u' ')
            && !value.contains(u'?') && !value.contains(u'&');
    }
    case Kind::Host: {
        // Parses the name as the host of an http URL. The value must equal the parsed host in
        // lower case, so a trailing ":port", a user part or a path makes the two differ and the
        // name is refused.
        const QUrl url(u"http://"_s + value);
        return !value.startsWith(u'-') && url.isValid() && url.host() == value.toLower()
            && !value.contains(u'/');
    }
    }
    return false;
}

} // namespace

EndpointValues DefaultEndpoints()
{
    EndpointValues v;
    v.updateCheckUrl = QStringLiteral(QRV_ENDPOINT_UPDATECHECKURL);
    v.externalIpUrl = QStringLiteral(QRV_ENDPOINT_EXTERNALIPURL);
    v.productHomepageUrl = QStringLiteral(QRV_ENDPOINT_PRODUCTHOMEPAGEURL);
    v.makerHomepageUrl = QStringLiteral(QRV_ENDPOINT_MAKERHOMEPAGEURL);
    v.faqUrl = QStringLiteral(QRV_ENDPOINT_FAQURL);
    v.feedbackMail = QStringLiteral(QRV_ENDPOINT_FEEDBACKMAIL);
    v.portSuggestUrl = QStringLiteral(QRV_ENDPOINT_PORTSUGGESTURL);
    v.searchBaseUrl = QStringLiteral(QRV_ENDPOINT_SEARCHBASEURL);
    v.rwhoisGatewayUrl = QStringLiteral(QRV_ENDPOINT_RWHOISGATEWAYURL);
    v.rwhoisServer1 = QStringLiteral(QRV_ENDPOINT_RWHOISSERVER1);
    v.rwhoisServer2 = QStringLiteral(QRV_ENDPOINT_RWHOISSERVER2);
    return v;
}

void LoadEndpoints(EndpointValues& values, SectionStorage& reg)
{
    const EndpointValues defaults = DefaultEndpoints();
    EndpointValues loaded = defaults;
    const QStringList present = reg.readSection(kSection);
    // Names match without regard to case, so a key stored in another case still counts as present.
    const auto has = [&](const QString& name) { return present.contains(name, Qt::CaseInsensitive); };

    for (const Field& field : kFields) {
        const QString name = QString::fromUtf16(field.name);
        if (!has(name)) {
            // A missing name is written with its default, and loaded keeps that default for it.
            reg.writeString(kSection, name, defaults.*(field.member));
            continue;
        }
        const QString value = reg.readString(kSection, name, QString()).trimmed();
        // A value that is present but unacceptable becomes empty, not the default, so the feature
        // stays off instead of using the build's address.
        loaded.*(field.member) = acceptable(value, field.kind) ? value : QString();
    }

    const QString timeoutName = u"httpTimeoutMs"_s;
    if (!has(timeoutName)) {
        reg.writeInteger(kSection, timeoutName, defaults.httpTimeoutMs);
    } else {
        const int ms = reg.readInteger(kSection, timeoutName, defaults.httpTimeoutMs);
        // For example 500 or 300000 falls back to the default, while 30000 is kept.
        loaded.httpTimeoutMs = (ms >= 1000 && ms <= 120000) ? ms : defaults.httpTimeoutMs;
    }
    values = loaded;
}
