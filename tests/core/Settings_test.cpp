/*
 * Exercises the settings layer end to end, each test inside a TempHome that the fixture builds
 * before the test and destroys after it. Values reach registry-style keys under kSettingsKeyPath
 * through SaveSettings or a SettingsStore. After restart() they are read back with LoadSettings
 * and compared field by field. The tests cover defaults, the parsing and range limits of stored
 * text, and the all-text storage format. They also cover password handling (scrambled SMTP
 * password, keyring hand-off, hashed web password and its migration) and the store's change
 * signals and delayed single-write saving. Most tests follow one order: arrange a key or value,
 * save or load, restart, load again, then compare.
 */
#include "core/Settings.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/WebPassword.h"
#include "core/xcrypt_unit.h"
#include "framework/Problems.h"
#include "tests/support/FileWrites.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

namespace {

// Opens the subkey for one section under the settings path in the current-user hive, e.g.
// "Viewbar" gives kSettingsKeyPath + "\\Viewbar"; the third argument is passed as true, and
// callers write through the result right after deleting the whole settings key.
Registry::Key settingsKey(const QString& section)
{
    return *Registry::Key::open(
        Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u'\\' + section, true);
}

// Reads the files again, as the next run of the program would.
void restart()
{
    // Values already in TestSettings() are not touched by this call, so a test that wants to prove
    // a load resets them first, e.g. TestSettings() = SettingsValues().
    Registry::resetForTesting();
}

// In-memory SecretStore: read looks the name up in secrets and gives nullopt when it is absent;
// write stores and returns true unless working is cleared, and then the store falls back to the
// scrambled file entry.
class FakeKeyring final : public SecretStore {
public:
    std::optional<QString> read(const QString& name) override
    {
        const auto it = secrets.find(name);
        if (it == secrets.end())
            return std::nullopt;
        return it->second;
    }
    bool write(const QString& name, const QString& secret) override
    {
        // A refused write leaves any earlier secret in the map as it was.
        if (!working)
            return false;
        secrets[name] = secret;
        return true;
    }
    // Public so tests can inspect what the store saved, keyed by names such as "smtpPassword".
    std::map<QString, QString> secrets;
    // Cleared by a test to act as a keyring that refuses writes; reads keep working.
    bool working = true;
};

// Each test constructs a fresh TempHome member before its body runs and destroys it afterwards.
class SettingsTest : public ::testing::Test {
protected:
    TempHome home;
};

} // namespace

// TestSettings() reaches the newest store's values: a new store starts from the defaults, and when it
// ends the values of the owner before it are current again, untouched.
TEST_F(SettingsTest, EachStoreOwnsItsValues)
{
    // Writes into whichever store owns the values now, so reading 42 at the end proves that owner
    // came back intact.
    TestSettings().autorefreshtime = 42;
    SettingsValues* const before = &TestSettings();
    {
        // While this object is alive, Settings() resolves to its values.
        SettingsStore store;
        EXPECT_EQ(&Settings(), &store.values());
        EXPECT_NE(&Settings(), before);
        // A new store starts from a default-constructed SettingsValues, not from a copy of the
        // previous owner's values.
        EXPECT_EQ(Settings(), SettingsValues());
        TestSettings().autorefreshtime = 7;
        {
            SettingsStore inner;
            // 10 is the default autorefreshtime, so the inner store kept neither the 42 nor the 7.
            EXPECT_EQ(Settings().autorefreshtime, 10);
        }
        EXPECT_EQ(Settings().autorefreshtime, 7);
    }
    EXPECT_EQ(&Settings(), before);
    EXPECT_EQ(Settings().autorefreshtime, 42);
}

TEST_F(SettingsTest, FreshKeyGivesDefaults)
{
    // Runs once per API choice; autorefreshtime is set to 99 first, so a load that kept old values
    // fails the equality.
    for (const bool advApi : { true, false }) {
        TestSettings().autorefreshtime = 99;
        LoadSettings(advApi);
        SettingsValues expected;
        expected.useAdvApi = advApi;
        expected.wsPasswordHash = Settings().wsPasswordHash; // salted: compared by verifying below
        EXPECT_EQ(Settings(), expected);
        // The default web password is held only as a hash, so it is checked by verification, not
        // by text.
        EXPECT_TRUE(WebPassword::verify(u"58261"_s, Settings().wsPasswordHash));
        EXPECT_EQ(Settings().lvFontStr, u",Tahoma,8,,clWindowText,1,"_s);
        EXPECT_EQ(Settings().wsUsername, u"qrv"_s);
        EXPECT_EQ(Settings().wsPort, 11131);
    }
}

TEST_F(SettingsTest, StoredTextsParseOrGiveDefaults)
{
    // One row: the text placed in one value of one section, and a predicate on the value after
    // loading.
    struct Case {
        const char16_t* section;
        const char16_t* name;
        QString stored;
        std::function<bool()> check;
    };
    // Ranges shown here: statsUpdateTime 500..60000 (1 gives 500, 65535 gives 60000),
    // ledUpdateTime 50..1000, autorefreshtime 1..999 (even -2147483648 gives 1), vbScrollTime
    // 1..30, wsMetaTime 0..999, connEvents 0..3. Text that is not a number ("abc", empty, "8o8o")
    // gives the default. showTips reads "2" and "-1" as true and "0" as false.
    const Case cases[] = {
        { u"Settings", u"autorefreshtime", u"abc"_s, [] { return Settings().autorefreshtime == 10; } },
        { u"Settings", u"autorefreshtime", u""_s, [] { return Settings().autorefreshtime == 10; } },
        { u"Settings", u"autorefreshtime", u"25"_s, [] { return Settings().autorefreshtime == 25; } },
        { u"Settings", u"showTips", u"2"_s, [] { return Settings().showTips; } },
        { u"Settings", u"showTips", u"-1"_s, [] { return Settings().showTips; } },
        { u"Settings", u"showTips", u"0"_s, [] { return !Settings().showTips; } },
        { u"Settings", u"hotTracking", u"yes"_s, [] { return !Settings().hotTracking; } },
        { u"Settings", u"hotTracking", u"1"_s, [] { return Settings().hotTracking; } },
        { u"Viewbar", u"vbScrollTime", u"7"_s, [] { return Settings().vbScrollTime == 7; } },
        { u"Webserve", u"wsPort", u"8o8o"_s, [] { return Settings().wsPort == 11131; } },
        // Numbers are held to the ranges of their controls in the Options dialog.
        { u"Settings", u"statsUpdateTime", u"1"_s, [] { return Settings().statsUpdateTime == 500; } },
        { u"Settings", u"statsUpdateTime", u"500"_s, [] { return Settings().statsUpdateTime == 500; } },
        { u"Settings", u"statsUpdateTime", u"60000"_s, [] { return Settings().statsUpdateTime == 60000; } },
        { u"Settings", u"statsUpdateTime", u"65535"_s, [] { return Settings().statsUpdateTime == 60000; } },
        { u"Settings", u"ledUpdateTime", u"70000"_s, [] { return Settings().ledUpdateTime == 1000; } },
        { u"Settings", u"ledUpdateTime", u"-5"_s, [] { return Settings().ledUpdateTime == 50; } },
        { u"Settings", u"ledUpdateTime", u"1"_s, [] { return Settings().ledUpdateTime == 50; } },
        { u"Settings", u"autorefreshtime", u"0"_s, [] { return Settings().autorefreshtime == 1; } },
        { u"Settings", u"autorefreshtime", u"1000"_s, [] { return Settings().autorefreshtime == 999; } },
        { u"Settings", u"autorefreshtime", u"-2147483648"_s, [] { return Settings().autorefreshtime == 1; } },
        { u"Viewbar", u"vbScrollTime", u"0"_s, [] { return Settings().vbScrollTime == 1; } },
        { u"Viewbar", u"vbScrollTime", u"31"_s, [] { return Settings().vbScrollTime == 30; } },
        { u"Webserve", u"wsMetaTime", u"-1"_s, [] { return Settings().wsMetaTime == 0; } },
        { u"Webserve", u"wsMetaTime", u"0"_s, [] { return Settings().wsMetaTime == 0; } },
        { u"Webserve", u"wsMetaTime", u"1000"_s, [] { return Settings().wsMetaTime == 999; } },
        { u"Settings", u"connEvents", u"7"_s, [] { return Settings().connEvents == 3; } },
        { u"Settings", u"connEvents", u"-1"_s, [] { return Settings().connEvents == 0; } },
        { u"Settings", u"connEvents", u"2"_s, [] { return Settings().connEvents == 2; } },
        { u"Logging", u"lDoLog", u"0"_s, [] { return !Settings().lDoLog; } },
        { u"Settings", u"lvFontStr", u",Mono,10,b,clRed,0,"_s,
            [] { return Settings().lvFontStr == u",Mono,10,b,clRed,0,"_s; } },
        // Names are found whatever their case.
        { u"settings", u"AUTOREFRESHTIME", u"12"_s, [] { return Settings().autorefreshtime == 12; } },
    };
    // Every row starts from a deleted settings key and a restart, so no earlier row's value or
    // cached file can satisfy the check.
    for (const Case& c : cases) {
        Registry::Key::deleteKey(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
        restart();
        // Only this one value is written; every other setting falls to its default during the
        // load.
        settingsKey(QString::fromUtf16(c.section)).writeString(QString::fromUtf16(c.name), c.stored);
        LoadSettings();
        // The streamed name and stored text identify the failing row.
        EXPECT_TRUE(c.check()) << QString::fromUtf16(c.name).toStdString() << " = " << c.stored.toStdString();
    }
}

TEST_F(SettingsTest, EveryValueRoundTrips)
{
    // Every field below is moved off its default, so a field that save or load drops shows up as a
    // mismatch; smtpPassword holds comma, semicolon, equals and quote characters, so the round
    // trip covers those too.
    SettingsValues changed;
    changed.infoPanHeight = 300;
    changed.InfoPanelUp = false;
    changed.autoresolve = false;
    changed.useAdvApi = false;
    changed.autorefresh = false;
    changed.showCountDown = false;
    changed.cachedns = false;
    changed.gridlines = false;
    changed.lvFontStr = u",DejaVu Sans,9,bi,$00112233,0,"_s;
    changed.hotTracking = true;
    changed.showlistens = true;
    changed.showUDPs = true;
    changed.useShortNames = true;
    changed.startintray = true;
    changed.runOnWinStart = true;
    changed.showSplash = false;
    changed.autorefreshtime = 33;
    changed.lastCol = -3;
    changed.smtpServer = u"smtp.example.org"_s;
    changed.smtpUsername = u"me"_s;
    changed.smtpPassword = u"p,w;d=\"x\""_s;
    changed.showTips = false;
    changed.TBhighlight = true;
    changed.flashStats = false;
    changed.flatHead = true;
    changed.confirmExit = true;
    changed.connEvents = 3;
    changed.checkIPChanges = true;
    changed.stopMemLeaks = true;
    changed.continuousRepaints = true;
    changed.NumbersWithShorts = true;
    changed.DontWarnOnTerminate = true;
    changed.checkUpdates = false;
    changed.statsUpdateTime = 1234;
    changed.ledUpdateTime = 99;
    changed.wasMAXd = true;
    changed.showFilterBar = true;
    changed.vbShowClock = false;
    changed.vbShowSecs = false;
    changed.vbShowBorder = true;
    changed.vbAutoHide = true;
    changed.vbShowLights = false;
    changed.vbNoSlide = true;
    changed.vbScroll = false;
    changed.vbScrollTime = 9;
    changed.vbStartBottom = false;
    changed.vbEnabled = true;
    changed.vbAltStyle = true;
    changed.wsEnabled = true;
    changed.wsPort = 8080;
    changed.wsStyle = 2;
    changed.wsIncludeStats = true;
    changed.wsMetaRefresh = true;
    changed.wsMetaTime = 30;
    changed.wsNeedAuth = false;
    changed.wsUsername = u"admin"_s;
    // Equality after the reload requires this hash text to come back unchanged, not rehashed.
    changed.wsPasswordHash = WebPassword::hash(u"letmein"_s, 10);
    changed.lDoLog = false;
    changed.lLogNewConns = false;
    changed.lLogChanges = true;
    changed.lLogCloses = true;
    changed.lLogRules = true;
    changed.lLogServer = true;
    changed.lLogKills = true;
    changed.llTimestamp = false;
    changed.llPorts = false;
    changed.llProcess = false;
    // If changed still equalled the defaults, the round trip would prove nothing.
    ASSERT_FALSE(changed == SettingsValues());

    TestSettings() = changed;
    SaveSettings();
    // Defaults go back in before the reload, so only what was saved can produce changed.
    TestSettings() = SettingsValues();
    restart();
    // With a fresh key the argument decides useAdvApi; here the stored false must win over the
    // true passed in for the comparison to hold.
    LoadSettings(true);
    EXPECT_EQ(Settings(), changed);
}

TEST_F(SettingsTest, EverythingIsStoredAsText)
{
    // One flag set to a non-default value, so the readback below covers a "1" as well as default
    // values.
    TestSettings().wsIncludeStats = true;
    SaveSettings();
    // Each of the four sections must hold at least one value, and every value, numbers and flags
    // included, must be of string type.
    for (const QString& section : { u"Settings"_s, u"Viewbar"_s, u"Webserve"_s, u"Logging"_s }) {
        const Registry::Key key = settingsKey(section);
        ASSERT_FALSE(key.valueNames().isEmpty()) << section.toStdString();
        for (const QString& name : key.valueNames())
            EXPECT_EQ(key.value(name)->type, Registry::ValueType::String) << name.toStdString();
    }
    // Flags are written as "1" or "0" and numbers in decimal, e.g. the default autorefreshtime 10
    // as "10".
    EXPECT_EQ(settingsKey(u"Webserve"_s).readString(u"wsIncludeStats"_s), u"1"_s);
    EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"autorefreshtime"_s), u"10"_s);
    EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"hotTracking"_s), u"0"_s);
    // wsIncludeStats survives a restart.
    TestSettings() = SettingsValues();
    restart();
    LoadSettings();
    EXPECT_TRUE(Settings().wsIncludeStats);
}

TEST_F(SettingsTest, ViewbarWriteOrder)
{
    // A save of the defaults puts exactly 11 values in Viewbar; the checks rely on valueNames()
    // listing them in write order, vbAutoHide first and vbEnabled right after vbAltStyle.
    SaveSettings();
    const QStringList names = settingsKey(u"Viewbar"_s).valueNames();
    ASSERT_EQ(names.size(), 11);
    EXPECT_EQ(names.first(), u"vbAutoHide"_s);
    EXPECT_EQ(names.indexOf(u"vbAltStyle"_s) + 1, names.indexOf(u"vbEnabled"_s));
}

TEST_F(SettingsTest, WasMaximisedComesFromTheWindow)
{
    // The second argument marks the window as maximised; it overrides the held wasMAXd, which is
    // both kept in Settings() and written.
    SaveSettings(nullptr, true);
    EXPECT_TRUE(Settings().wasMAXd);
    EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"wasMAXd"_s), u"1"_s);
}

TEST_F(SettingsTest, SmtpPasswordIsScrambledWithoutAKeyring)
{
    // Plain password and the exact text expected in the file when no keyring is set; the empty
    // password is stored as empty, and each stored form has the plain text's length.
    struct Case {
        QString plain;
        QString stored;
    };
    const Case cases[] = {
        { u""_s, u""_s },
        { u"x"_s, u"b"_s },
        { u"Abc1"_s, u"9weQ"_s },
        { u"a b!"_s, u"! wq"_s },
        { u"p,w;d=\"x\""_s, u"\",v;r=\"bh"_s },
    };
    // Per row: save and compare the raw text, then overwrite the in-memory value with "other" and
    // restart, so the reload must turn the file text back into the plain password.
    for (const Case& c : cases) {
        TestSettings().smtpPassword = c.plain;
        SaveSettings();
        EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"smtpPassword"_s), c.stored)
            << c.plain.toStdString();
        TestSettings().smtpPassword = u"other"_s;
        restart();
        LoadSettings();
        EXPECT_EQ(Settings().smtpPassword, c.plain);
    }
}

TEST_F(SettingsTest, SmtpPasswordGoesToTheKeyringWhenOneRuns)
{
    // A password stored scrambled by an earlier run is still read.
    settingsKey(u"Settings"_s).writeString(u"smtpPassword"_s, SwapEndChars(ScramblePassword(u"old-pass"_s)));
    FakeKeyring keyring;
    // The keyring is set before the load, so the load can consult it; here it is empty, and the
    // scrambled file value is used.
    SettingsStore store;
    store.setSecretStore(&keyring);
    store.load(true);
    EXPECT_EQ(Settings().smtpPassword, u"old-pass"_s);

    // Saved to the keyring, no copy left in the settings file.
    store.save();
    EXPECT_EQ(keyring.secrets[u"smtpPassword"_s], u"old-pass"_s);
    EXPECT_FALSE(settingsKey(u"Settings"_s).hasValue(u"smtpPassword"_s));
    // A second save replaces the keyring entry, and the file no longer has a value, so the reload
    // after restart must take the password from the keyring.
    TestSettings().smtpPassword = u"new-pass"_s;
    store.save();
    restart();
    store.load(true);
    EXPECT_EQ(Settings().smtpPassword, u"new-pass"_s);

    // A keyring that refuses: the scrambled form keeps the password.
    keyring.working = false;
    // With the keyring refusing, save falls back to the same form used without one: SwapEndChars
    // applied to ScramblePassword's result.
    TestSettings().smtpPassword = u"third"_s;
    store.save();
    EXPECT_EQ(
        settingsKey(u"Settings"_s).readString(u"smtpPassword"_s), SwapEndChars(ScramblePassword(u"third"_s)));
}

TEST_F(SettingsTest, WebPasswordIsAHash)
{
    // Loads first so the store holds a full set of values before only the hash is replaced.
    LoadSettings();
    TestSettings().wsPasswordHash = WebPassword::hash(u"Hunter2"_s, 10);
    SaveSettings();
    const QString stored = settingsKey(u"Webserve"_s).readString(u"wsPasswordHash"_s);
    // The stored hash text must contain neither the plain password nor its scrambled form.
    EXPECT_FALSE(stored.contains(u"Hunter2"_s));
    EXPECT_FALSE(stored.contains(SwapEndChars(ScramblePassword(u"Hunter2"_s))));
    restart();
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"Hunter2"_s, Settings().wsPasswordHash));
}

TEST_F(SettingsTest, OldScrambledWebPasswordBecomesAHash)
{
    // Only the older wsPassword value is present, in scrambled form; the load turns it into a hash
    // that verifies against the plain text.
    settingsKey(u"Webserve"_s).writeString(u"wsPassword"_s, SwapEndChars(ScramblePassword(u"Secret9"_s)));
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"Secret9"_s, Settings().wsPasswordHash));
    // Saving drops the old wsPassword value, so after the restart only the hash is left to load,
    // and it must still verify.
    SaveSettings();
    EXPECT_FALSE(settingsKey(u"Webserve"_s).hasValue(u"wsPassword"_s));
    restart();
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"Secret9"_s, Settings().wsPasswordHash));
}

TEST_F(SettingsTest, CorruptWebPasswordHashGivesTheDefault)
{
    // A value that is not a usable hash is replaced on load by the default password's hash.
    settingsKey(u"Webserve"_s).writeString(u"wsPasswordHash"_s, u"garbage"_s);
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"58261"_s, Settings().wsPasswordHash));
}

TEST_F(SettingsTest, StoreTellsOfChangesAndSavesInOneWrite)
{
    SettingsStore store;
    int changes = 0;
    QObject::connect(&store, &SettingsStore::changed, [&] { ++changes; });
    // A load emits changed once, however many values it sets.
    store.load(true);
    EXPECT_EQ(changes, 1);

    // One save renames one new settings file into place, whatever the number of values.
    const QString file = Registry::hiveFileName(Registry::Hive::CurrentUser);
    ASSERT_TRUE(store.save()); // the file exists from here on
    // Non-blocking inotify on the settings folder, watching for files moved in; each rename of a
    // new file over the settings file shows up as one IN_MOVED_TO carrying the file's name.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(
        inotify_add_watch(watch, QFileInfo(file).absolutePath().toLocal8Bit().constData(), IN_MOVED_TO), 0);
    // Two fields change in one setValues call, which must emit changed once and cause a single
    // rename.
    SettingsValues edited = store.values();
    edited.autorefreshtime = 33;
    edited.vbScrollTime = 7;
    // setValues writes before it returns: the events are read straight after, with no event loop
    // run in between.
    ASSERT_TRUE(store.setValues(edited));
    EXPECT_EQ(changes, 2);
    int renames = 0;
    // Aligned for inotify_event; each event is a fixed header followed by len bytes of name, so
    // the cursor moves past both.
    alignas(inotify_event) char buffer[8192];
    // Reads until the non-blocking descriptor has nothing left, which makes read return -1 and
    // ends the loop.
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Events without a name, or for other files in the folder, are not counted.
            if (event->len && QFileInfo(file).fileName() == QString::fromLocal8Bit(event->name))
                ++renames;
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"autorefreshtime"_s), u"33"_s);
    restart();
    LoadSettings();
    EXPECT_EQ(Settings().autorefreshtime, 33);
    EXPECT_EQ(Settings().vbScrollTime, 7);
    // The settings file is still in place after the rename.
    EXPECT_TRUE(QFileInfo::exists(file));
}

// Each setter: the value the store already has changes nothing (no signal, no write); another value
// is stored and told once (changed() for what the running program follows; nothing for the window's
// layout, which the window already shows), and a burst of changes reaches the file in one write.
TEST_F(SettingsTest, SettersChangeTellAndWriteOnlyWhatChanged)
{
    SettingsStore store;
    store.load(true);
    const QString file = Registry::hiveFileName(Registry::Hive::CurrentUser);
    ASSERT_TRUE(store.save()); // the file exists from here on
    int changes = 0;
    // Connected after the initial load and save, so only the setters' signals are counted.
    QObject::connect(&store, &SettingsStore::changed, [&changes] { ++changes; });

    struct Case {
        const char* name;
        const char16_t* section;
        // Sets the value the store has (other false) or another one (other true); what the setter said.
        std::function<bool(bool other)> set;
        // The value as the store holds it and as it is stored.
        std::function<QString()> text;
        // True when the setter must emit changed; false for the rows the store saves without
        // telling.
        bool followed;
    };
    // Builds the set/text pair for a bool member: set(false) passes the current value, set(true)
    // its negation (current != other flips only when other is true); text renders it as "1" or
    // "0", the stored form.
    const auto flag = [&store](bool (SettingsStore::*set)(bool), bool SettingsValues::*value) {
        return std::pair {
            std::function<bool(bool)>(
                [&store, set, value](bool other) { return (store.*set)(store.values().*value != other); }),
            std::function<QString()>([&store, value] { return store.values().*value ? u"1"_s : u"0"_s; }),
        };
    };
    // For an int member, set(true) adds 7 to the current value, e.g. 10 becomes 17, and set(false)
    // passes it unchanged; text gives the decimal form expected in the file.
    const auto number = [&store](bool (SettingsStore::*set)(int), int SettingsValues::*value) {
        return std::pair {
            std::function<bool(bool)>([&store, set, value](bool other) {
                return (store.*set)(store.values().*value + (other ? 7 : 0));
            }),
            std::function<QString()>([&store, value] { return QString::number(store.values().*value); }),
        };
    };
    // Unpacks the pair into a Case so each table row stays one call.
    const auto row = [](const char* name, const char16_t* section, auto setAndText, bool followed) {
        return Case { name, section, setAndText.first, setAndText.second, followed };
    };
    // The first 14 rows must emit changed; the last four (infoPanHeight, InfoPanelUp, lastCol,
    // showTips) are saved without it.
    const Case cases[] = {
        row("showUDPs", u"Settings", flag(&SettingsStore::setShowUDPs, &SettingsValues::showUDPs), true),
        row("showlistens", u"Settings", flag(&SettingsStore::setShowListens, &SettingsValues::showlistens),
            true),
        row("useShortNames", u"Settings",
            flag(&SettingsStore::setUseShortNames, &SettingsValues::useShortNames), true),
        row("showFilterBar", u"Settings",
            flag(&SettingsStore::setShowFilterBar, &SettingsValues::showFilterBar), true),
        row("wsEnabled", u"Webserve", flag(&SettingsStore::setWsEnabled, &SettingsValues::wsEnabled), true),
        row("lDoLog", u"Logging", flag(&SettingsStore::setDoLog, &SettingsValues::lDoLog), true),
        row("vbEnabled", u"Viewbar", flag(&SettingsStore::setVbEnabled, &SettingsValues::vbEnabled), true),
        row("vbStartBottom", u"Viewbar",
            flag(&SettingsStore::setVbStartBottom, &SettingsValues::vbStartBottom), true),
        row("vbShowClock", u"Viewbar", flag(&SettingsStore::setVbShowClock, &SettingsValues::vbShowClock),
            true),
        row("vbShowBorder", u"Viewbar", flag(&SettingsStore::setVbShowBorder, &SettingsValues::vbShowBorder),
            true),
        row("vbShowSecs", u"Viewbar", flag(&SettingsStore::setVbShowSecs, &SettingsValues::vbShowSecs), true),
        row("vbScroll", u"Viewbar", flag(&SettingsStore::setVbScroll, &SettingsValues::vbScroll), true),
        row("vbAltStyle", u"Viewbar", flag(&SettingsStore::setVbAltStyle, &SettingsValues::vbAltStyle), true),
        row("vbShowLights", u"Viewbar", flag(&SettingsStore::setVbShowLights, &SettingsValues::vbShowLights),
            true),
        row("infoPanHeight", u"Settings",
            number(&SettingsStore::setInfoPanHeight, &SettingsValues::infoPanHeight), false),
        row("InfoPanelUp", u"Settings", flag(&SettingsStore::setInfoPanelUp, &SettingsValues::InfoPanelUp),
            false),
        row("lastCol", u"Settings", number(&SettingsStore::setLastCol, &SettingsValues::lastCol), false),
        row("showTips", u"Settings", flag(&SettingsStore::setShowTips, &SettingsValues::showTips), false),
    };

    // The values the store has: nothing is told, and nothing is written.
    FileWrites unchanged(file);
    // Without a working watch, the zero count checked below would prove nothing.
    ASSERT_TRUE(unchanged.watching());
    for (const Case& c : cases) {
        const QString before = c.text();
        // Setting the held value reports false and leaves the value as it was.
        EXPECT_FALSE(c.set(false)) << c.name;
        EXPECT_EQ(c.text(), before) << c.name;
    }
    EXPECT_EQ(changes, 0);
    // No save is scheduled; waiting twice the save delay gives any stray timer time to fire before
    // the count is read.
    EXPECT_FALSE(store.savePending());
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 2);
    EXPECT_EQ(unchanged.count(), 0);

    // Other values, one after the other: each is told once (or not at all), and the whole burst is
    // written once, a moment later, with every new value in the file.
    FileWrites burst(file);
    // Each setter call returns true, changes the value, and emits changed once if followed and not
    // at all otherwise.
    for (const Case& c : cases) {
        const QString before = c.text();
        const int changesBefore = changes;
        EXPECT_TRUE(c.set(true)) << c.name;
        EXPECT_NE(c.text(), before) << c.name;
        EXPECT_EQ(changes - changesBefore, c.followed ? 1 : 0) << c.name;
    }
    EXPECT_EQ(burst.count(), 0) << "the write waits for the end of the burst";
    // Waits up to 5000 ms for the delayed write, then twice the save delay more to catch a second
    // one; all 18 changes must reach the file in one write.
    ASSERT_TRUE(FileWrites::runUntil([&burst] { return burst.count() > 0; }, 5000));
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 2);
    EXPECT_EQ(burst.count(), 1);
    EXPECT_FALSE(store.savePending());
    // Every new value, followed or not, is in the file under its own section and name.
    for (const Case& c : cases)
        EXPECT_EQ(
            settingsKey(QString::fromUtf16(c.section)).readString(QString::fromLatin1(c.name)), c.text())
            << c.name;

    // A single change is written once too; a save meanwhile (as at shut-down) takes the change
    // with it, and no second write follows.
    FileWrites single(file);
    EXPECT_TRUE(store.setShowUDPs(!store.values().showUDPs));
    ASSERT_TRUE(FileWrites::runUntil([&single] { return single.count() > 0; }, 5000));
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 2);
    EXPECT_EQ(single.count(), 1);
    FileWrites saved(file);
    // This change is still pending when save() runs; save writes it at once and no scheduled write
    // follows, so exactly one write is counted.
    EXPECT_TRUE(store.setShowUDPs(!store.values().showUDPs));
    ASSERT_TRUE(store.save());
    FileWrites::runFor(SettingsStore::kSaveDelayMs * 2);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(
        settingsKey(u"Settings"_s).readString(u"showUDPs"_s), store.values().showUDPs ? u"1"_s : u"0"_s);
}

// A write that fails is said (saveFailed), and the value stays as set.
TEST_F(SettingsTest, AScheduledWriteThatFailsIsSaid)
{
    SettingsStore store;
    store.load(true);
    ASSERT_TRUE(store.save());
    int failures = 0;
    QObject::connect(&store, &SettingsStore::saveFailed, [&failures] { ++failures; });
    // The opposite of the current vbScroll, so the setter has a real change to schedule.
    const bool scroll = !store.values().vbScroll;
    {
        // The settings folder cannot be written.
        ReadOnlyFolder readOnly(
            QFileInfo(Registry::hiveFileName(Registry::Hive::CurrentUser)).absolutePath());
        // The setter still reports the change and keeps it in memory; only the delayed write
        // fails.
        EXPECT_TRUE(store.setVbScroll(scroll));
        // Runs the event loop until saveFailed fires, at most 5000 ms.
        EXPECT_TRUE(FileWrites::runUntil([&failures] { return failures > 0; }, 5000));
    }
    // One failure signal for the one failed write, and the value set stays held.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(store.values().vbScroll, scroll);
}

// What the store hands the controls touches the settings file only when it is used: the main
// window, with its placement's storage, is built before start-up reads the file, and a file that
// cannot be read must be told when start-up can show it, not while the window is being built.
TEST_F(SettingsTest, StorageHandedOutReadsTheFileOnlyWhenUsed)
{
    const QString file = Registry::hiveFileName(Registry::Hive::CurrentUser);
    // The folder and a file the loader cannot read are made before any store exists.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    const QByteArray damaged = "QRV-HIVE 1\nK\nS a b c\n";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
    }
    QStringList problems;
    // Problems are collected in a list, and the previous sink is kept so it can be put back at the
    // end.
    const Problems::Sink old = Problems::setSink([&problems](const QString& text) { problems.append(text); });
    SettingsStore store;
    // Taking these storage objects must not read the file: no problem is reported, and the bytes
    // on disk stay as written.
    const std::shared_ptr<SectionStorage> placement = store.sections();
    const std::shared_ptr<SectionStorage> histories = store.sections(u"Combos"_s);
    const std::shared_ptr<RecordStorage> records = store.records();
    EXPECT_TRUE(problems.isEmpty());
    {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), damaged);
    }
    // The first use reads the file (and tells of it once) and makes the key.
    EXPECT_EQ(histories->readString(u"FormSettings2"_s, u"FormVersion"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(problems.size(), 1);
    EXPECT_TRUE(Registry::Key::exists(
        Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u"\\Combos"_s));
    // Later uses of the other storage objects read nothing more from the file, and the problem
    // count stays at one.
    EXPECT_FALSE(records->readRecord(u"Software\\AppBar\\1.4\\Vendel"_s).has_value());
    EXPECT_EQ(placement->readString(u"FormSettings2"_s, u"FormVersion"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(problems.size(), 1);
    // Puts back the previous sink so later tests report problems as before.
    Problems::setSink(old);
}

// changed() names the settings a change touched, and only those: each part of the program follows
// what it uses from that. A value that did not change names nothing; the window's layout is not
// followed; a dialog's OK names what differs from before, even nothing; a setter names its own
// setting even when a write around the store left it as it was last told.
TEST_F(SettingsTest, ChangedNamesTheSettingsThatChanged)
{
    SettingsStore store;
    std::vector<SettingSet> told;
    // Records each SettingSet that changed() carries, so both the number of emissions and their
    // contents can be checked.
    QObject::connect(&store, &SettingsStore::changed, [&told](const SettingSet& s) { told.push_back(s); });
    store.load(true);
    ASSERT_EQ(told.size(), 1u);
    // The first load names every setting.
    EXPECT_EQ(told[0], SettingSet::all());

    struct Case {
        const char* what;
        std::function<void()> change;
        std::optional<SettingSet> named; // nullopt: changed() is not emitted
    };
    // Rows run in order on one store, each after told is cleared; the "same number again" row
    // relies on the row before it having already set 1000.
    const Case cases[] = {
        { "a menu toggle", [&] { store.setShowUDPs(!store.values().showUDPs); },
            SettingSet { Setting::showUDPs } },
        { "a number", [&] { store.set(&SettingsValues::statsUpdateTime, 1000); },
            SettingSet { Setting::statsUpdateTime } },
        { "the same number again", [&] { store.set(&SettingsValues::statsUpdateTime, 1000); }, std::nullopt },
        { "the window's layout", [&] { store.setInfoPanHeight(store.values().infoPanHeight + 5); },
            std::nullopt },
        { "a dialog's edits",
            [&] {
                SettingsValues edited = store.values();
                edited.autorefreshtime = 33;
                edited.vbScrollTime = 7;
                edited.smtpServer = u"mail.example.org"_s;
                EXPECT_TRUE(store.setValues(edited));
            },
            SettingSet { Setting::autorefreshtime, Setting::vbScrollTime, Setting::smtpServer } },
        { "a dialog's OK that changed nothing", [&] { EXPECT_TRUE(store.setValues(store.values())); },
            SettingSet {} },
        { "the server switch once more", [&] { store.announceAgain({ Setting::wsEnabled }); },
            SettingSet { Setting::wsEnabled } },
        { "a setter back to the value last told, after a write around the store",
            [&] {
                // This told shadows the outer vector: it is gridlines as the store last announced
                // it, and the direct write below makes the held value differ from it, so setting
                // it back is a real change that names gridlines.
                const bool told = store.values().gridlines;
                TestSettings().gridlines = !told;
                store.set(&SettingsValues::gridlines, told);
            },
            SettingSet { Setting::gridlines } },
    };
    for (const Case& c : cases) {
        told.clear();
        c.change();
        if (!c.named) {
            EXPECT_TRUE(told.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0], *c.named) << c.what;
    }
}

// A number is held to its row's range however it reaches the store (a setter or a dialog's OK), and
// stored so.
TEST_F(SettingsTest, NumbersAreHeldToTheirRangeInTheStore)
{
    struct Case {
        const char* name;
        const char16_t* section;
        // The int member under test, with the value given and the value the store must hold and
        // write.
        int SettingsValues::*member;
        int given;
        int held;
    };
    // Examples: autorefreshtime 0 is held as 1 and 5000 as 999; statsUpdateTime 100 rises to 500;
    // infoPanHeight has no range, so -7 stays -7.
    const Case cases[] = {
        { "autorefreshtime", u"Settings", &SettingsValues::autorefreshtime, 0, 1 },
        { "autorefreshtime", u"Settings", &SettingsValues::autorefreshtime, 5000, 999 },
        { "vbScrollTime", u"Viewbar", &SettingsValues::vbScrollTime, 31, 30 },
        { "wsMetaTime", u"Webserve", &SettingsValues::wsMetaTime, -3, 0 },
        { "connEvents", u"Settings", &SettingsValues::connEvents, 4, 3 },
        { "statsUpdateTime", u"Settings", &SettingsValues::statsUpdateTime, 100, 500 },
        { "ledUpdateTime", u"Settings", &SettingsValues::ledUpdateTime, 1001, 1000 },
        { "infoPanHeight", u"Settings", &SettingsValues::infoPanHeight, -7, -7 }, // no range
    };
    // Runs the table first through set plus an explicit save, then through setValues, which writes
    // by itself; each pass uses a fresh store.
    for (const bool throughDialog : { false, true }) {
        SettingsStore store;
        store.load(true);
        for (const Case& c : cases) {
            if (throughDialog) {
                SettingsValues edited = store.values();
                edited.*c.member = c.given;
                ASSERT_TRUE(store.setValues(edited)) << c.name;
            } else {
                store.set(c.member, c.given);
                ASSERT_TRUE(store.save()) << c.name;
            }
            EXPECT_EQ(store.values().*c.member, c.held) << c.name << " " << c.given;
            // The limited number, not the given one, is what reaches the file.
            EXPECT_EQ(settingsKey(QString::fromUtf16(c.section)).readString(QString::fromLatin1(c.name)),
                QString::number(c.held))
                << c.name << " " << c.given;
        }
    }
}
