/*
 * Tests how endpoint settings are loaded from the registry key under the settings path into the
 * shared endpoint values. A fresh key yields the defaults, and every setting name gets written to
 * the key. Each stored value must pass a check of scheme, shape or range before it is used; if it
 * fails, it is dropped or falls back. Either way, the stored text is left as the user wrote it.
 * Every test ends by resetting the registry, so no state carries into the next one.
 */
#include "core/Endpoints.h"

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "framework/Owned.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

namespace {

// Opens the Endpoints subkey below the settings path in the current user's hive, the key the
// loader reads and writes.
Registry::Key endpointsKey()
{
    return *Registry::Key::open(
        Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Endpoints"_s, true);
}

} // namespace

TEST(Endpoints, FreshKeyGivesTheDefaultsAndListsEveryName)
{
    TempHome home;
    // The values stay held for the whole test, the same way the settings store holds them, while
    // Endpoints() and TestEndpoints() are used below.
    Owned<EndpointValues> endpoints { DefaultEndpoints() }; // as the settings store owns them
    // Sets a value first, so the next check shows that loading replaces it with the default
    // instead of keeping what was there.
    TestEndpoints().updateCheckUrl = u"https://stale.example/"_s;
    LoadEndpoints(TestEndpoints(), SettingsReg());
    EXPECT_EQ(Endpoints(), DefaultEndpoints());
    EXPECT_TRUE(Endpoints().updateCheckUrl.isEmpty()); // no built-in address: no traffic
    EXPECT_EQ(Endpoints().searchBaseUrl, u"https://www.google.com/"_s);
    EXPECT_EQ(Endpoints().httpTimeoutMs, 10000);
    const QStringList names = endpointsKey().valueNames();
    // A fresh key receives one value per setting the loader knows, so this count must match the
    // number of names it writes.
    EXPECT_EQ(names.size(), 12);
    EXPECT_TRUE(names.contains(u"externalIpUrl"_s));
    EXPECT_TRUE(names.contains(u"httpTimeoutMs"_s));
    // Clears the registry state this test built up, so the next test does not start from it.
    Registry::resetForTesting();
}

TEST(Endpoints, StoredValuesAreCheckedBeforeUse)
{
    Owned<EndpointValues> endpoints { DefaultEndpoints() }; // as the settings store owns them
    // One stored value: the setting's name, the raw text placed in the registry, and a predicate
    // run against Endpoints() after loading.
    struct Case {
        const char16_t* name;
        QString stored;
        std::function<bool()> check;
    };
    // Shows each rule: blanks trimmed, non-http schemes and host-less http give empty, an empty
    // value stays empty, a mail address with a query is refused, server names starting with '-' or
    // holding '/' are refused, and a timeout out of range or not a number falls back to 10000.
    const Case cases[] = {
        { u"updateCheckUrl", u"https://updates.example.org/qrv/version.txt"_s,
            [] { return Endpoints().updateCheckUrl == u"https://updates.example.org/qrv/version.txt"_s; } },
        { u"externalIpUrl", u"  http://echo.example.net/ip  "_s,
            [] { return Endpoints().externalIpUrl == u"http://echo.example.net/ip"_s; } },
        { u"updateCheckUrl", u"javascript:alert(1)"_s, [] { return Endpoints().updateCheckUrl.isEmpty(); } },
        { u"updateCheckUrl", u"file:///etc/passwd"_s, [] { return Endpoints().updateCheckUrl.isEmpty(); } },
        { u"faqUrl", u"ftp://files.example.org/faq"_s, [] { return Endpoints().faqUrl.isEmpty(); } },
        { u"faqUrl", u"http://"_s, [] { return Endpoints().faqUrl.isEmpty(); } },
        { u"searchBaseUrl", u""_s, [] { return Endpoints().searchBaseUrl.isEmpty(); } }, // emptied on purpose
        { u"feedbackMail", u"support@example.org"_s,
            [] { return Endpoints().feedbackMail == u"support@example.org"_s; } },
        { u"feedbackMail", u"a@example.org?cc=b@example.org"_s,
            [] { return Endpoints().feedbackMail.isEmpty(); } },
        { u"feedbackMail", u"not a mail"_s, [] { return Endpoints().feedbackMail.isEmpty(); } },
        { u"rwhoisServer1", u"rwhois.example.net"_s,
            [] { return Endpoints().rwhoisServer1 == u"rwhois.example.net"_s; } },
        { u"rwhoisServer1", u"-oProxyCommand=x"_s, [] { return Endpoints().rwhoisServer1.isEmpty(); } },
        { u"rwhoisServer2", u"host/path"_s, [] { return Endpoints().rwhoisServer2.isEmpty(); } },
        { u"httpTimeoutMs", u"30000"_s, [] { return Endpoints().httpTimeoutMs == 30000; } },
        { u"httpTimeoutMs", u"5"_s, [] { return Endpoints().httpTimeoutMs == 10000; } },
        { u"httpTimeoutMs", u"abc"_s, [] { return Endpoints().httpTimeoutMs == 10000; } },
        { u"httpTimeoutMs", u"9999999"_s, [] { return Endpoints().httpTimeoutMs == 10000; } },
    };
    for (const Case& c : cases) {
        // A fresh home for each case, so the value written next is the only one that is not a
        // default.
        TempHome home;
        // Written before loading, so the loader finds an existing value and checks it instead of
        // writing the default.
        endpointsKey().writeString(QString::fromUtf16(c.name), c.stored);
        LoadEndpoints(TestEndpoints(), SettingsReg());
        // Adds the name and the stored text to the failure message, so it is clear which of the
        // seventeen cases failed.
        EXPECT_TRUE(c.check()) << QString::fromUtf16(c.name).toStdString() << " = " << c.stored.toStdString();
        // A value the user set is never overwritten by the default.
        EXPECT_EQ(endpointsKey().readString(QString::fromUtf16(c.name)), c.stored);
    }
    Registry::resetForTesting();
}
