#include "core/Settings.h"

#include <map>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/WebPassword.h"
#include "core/xcrypt_unit.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

Registry::Key settingsKey(const QString& section)
{
    return *Registry::Key::open(
        Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath) + u'\\' + section, true);
}

// Reads the files again, as the next run of the program would.
void restart()
{
    Registry::resetForTesting();
}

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
        if (!working)
            return false;
        secrets[name] = secret;
        return true;
    }
    std::map<QString, QString> secrets;
    bool working = true;
};

class SettingsTest : public ::testing::Test {
protected:
    TempHome home;
};

} // namespace

// Settings() reaches the newest store's values: a new store starts from the defaults, and when it
// ends the values of the owner before it are current again, untouched.
TEST_F(SettingsTest, EachStoreOwnsItsValues)
{
    Settings().autorefreshtime = 42;
    SettingsValues* const before = &Settings();
    {
        SettingsStore store;
        EXPECT_EQ(&Settings(), &store.values());
        EXPECT_NE(&Settings(), before);
        EXPECT_EQ(Settings(), SettingsValues());
        Settings().autorefreshtime = 7;
        {
            SettingsStore inner;
            EXPECT_EQ(Settings().autorefreshtime, 10);
        }
        EXPECT_EQ(Settings().autorefreshtime, 7);
    }
    EXPECT_EQ(&Settings(), before);
    EXPECT_EQ(Settings().autorefreshtime, 42);
}

TEST_F(SettingsTest, FreshKeyGivesDefaults)
{
    for (const bool advApi : { true, false }) {
        Settings().autorefreshtime = 99;
        LoadSettings(advApi);
        SettingsValues expected;
        expected.useAdvApi = advApi;
        expected.wsPasswordHash = Settings().wsPasswordHash; // salted: compared by verifying below
        EXPECT_EQ(Settings(), expected);
        EXPECT_TRUE(WebPassword::verify(u"58261"_s, Settings().wsPasswordHash));
        EXPECT_EQ(Settings().lvFontStr, u",Tahoma,8,,clWindowText,1,"_s);
        EXPECT_EQ(Settings().wsUsername, u"qrv"_s);
        EXPECT_EQ(Settings().wsPort, 11131);
    }
}

TEST_F(SettingsTest, StoredTextsParseOrGiveDefaults)
{
    struct Case {
        const char16_t* section;
        const char16_t* name;
        QString stored;
        std::function<bool()> check;
    };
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
    for (const Case& c : cases) {
        Registry::Key::deleteKey(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
        restart();
        settingsKey(QString::fromUtf16(c.section)).writeString(QString::fromUtf16(c.name), c.stored);
        LoadSettings();
        EXPECT_TRUE(c.check()) << QString::fromUtf16(c.name).toStdString() << " = " << c.stored.toStdString();
    }
}

TEST_F(SettingsTest, EveryValueRoundTrips)
{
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
    ASSERT_FALSE(changed == SettingsValues());

    Settings() = changed;
    SaveSettings();
    Settings() = SettingsValues();
    restart();
    LoadSettings(true);
    EXPECT_EQ(Settings(), changed);
}

TEST_F(SettingsTest, EverythingIsStoredAsText)
{
    Settings().wsIncludeStats = true;
    SaveSettings();
    for (const QString& section : { u"Settings"_s, u"Viewbar"_s, u"Webserve"_s, u"Logging"_s }) {
        const Registry::Key key = settingsKey(section);
        ASSERT_FALSE(key.valueNames().isEmpty()) << section.toStdString();
        for (const QString& name : key.valueNames())
            EXPECT_EQ(key.value(name)->type, Registry::ValueType::String) << name.toStdString();
    }
    EXPECT_EQ(settingsKey(u"Webserve"_s).readString(u"wsIncludeStats"_s), u"1"_s);
    EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"autorefreshtime"_s), u"10"_s);
    EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"hotTracking"_s), u"0"_s);
    // wsIncludeStats survives a restart.
    Settings() = SettingsValues();
    restart();
    LoadSettings();
    EXPECT_TRUE(Settings().wsIncludeStats);
}

TEST_F(SettingsTest, ViewbarWriteOrder)
{
    SaveSettings();
    const QStringList names = settingsKey(u"Viewbar"_s).valueNames();
    ASSERT_EQ(names.size(), 11);
    EXPECT_EQ(names.first(), u"vbAutoHide"_s);
    EXPECT_EQ(names.indexOf(u"vbAltStyle"_s) + 1, names.indexOf(u"vbEnabled"_s));
}

TEST_F(SettingsTest, WasMaximisedComesFromTheWindow)
{
    SaveSettings(nullptr, true);
    EXPECT_TRUE(Settings().wasMAXd);
    EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"wasMAXd"_s), u"1"_s);
}

TEST_F(SettingsTest, SmtpPasswordIsScrambledWithoutAKeyring)
{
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
    for (const Case& c : cases) {
        Settings().smtpPassword = c.plain;
        SaveSettings();
        EXPECT_EQ(settingsKey(u"Settings"_s).readString(u"smtpPassword"_s), c.stored)
            << c.plain.toStdString();
        Settings().smtpPassword = u"other"_s;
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
    SettingsStore store;
    store.setSecretStore(&keyring);
    store.load(true);
    EXPECT_EQ(Settings().smtpPassword, u"old-pass"_s);

    // Saved to the keyring, no copy left in the settings file.
    store.save();
    EXPECT_EQ(keyring.secrets[u"smtpPassword"_s], u"old-pass"_s);
    EXPECT_FALSE(settingsKey(u"Settings"_s).hasValue(u"smtpPassword"_s));
    Settings().smtpPassword = u"new-pass"_s;
    store.save();
    restart();
    store.load(true);
    EXPECT_EQ(Settings().smtpPassword, u"new-pass"_s);

    // A keyring that refuses: the scrambled form keeps the password.
    keyring.working = false;
    Settings().smtpPassword = u"third"_s;
    store.save();
    EXPECT_EQ(
        settingsKey(u"Settings"_s).readString(u"smtpPassword"_s), SwapEndChars(ScramblePassword(u"third"_s)));
}

TEST_F(SettingsTest, WebPasswordIsAHash)
{
    LoadSettings();
    Settings().wsPasswordHash = WebPassword::hash(u"Hunter2"_s, 10);
    SaveSettings();
    const QString stored = settingsKey(u"Webserve"_s).readString(u"wsPasswordHash"_s);
    EXPECT_FALSE(stored.contains(u"Hunter2"_s));
    EXPECT_FALSE(stored.contains(SwapEndChars(ScramblePassword(u"Hunter2"_s))));
    restart();
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"Hunter2"_s, Settings().wsPasswordHash));
}

TEST_F(SettingsTest, OldScrambledWebPasswordBecomesAHash)
{
    settingsKey(u"Webserve"_s).writeString(u"wsPassword"_s, SwapEndChars(ScramblePassword(u"Secret9"_s)));
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"Secret9"_s, Settings().wsPasswordHash));
    SaveSettings();
    EXPECT_FALSE(settingsKey(u"Webserve"_s).hasValue(u"wsPassword"_s));
    restart();
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"Secret9"_s, Settings().wsPasswordHash));
}

TEST_F(SettingsTest, CorruptWebPasswordHashGivesTheDefault)
{
    settingsKey(u"Webserve"_s).writeString(u"wsPasswordHash"_s, u"garbage"_s);
    LoadSettings();
    EXPECT_TRUE(WebPassword::verify(u"58261"_s, Settings().wsPasswordHash));
}

TEST_F(SettingsTest, StoreTellsOfChangesAndSavesInOneWrite)
{
    SettingsStore store;
    int changes = 0;
    QObject::connect(&store, &SettingsStore::changed, [&] { ++changes; });
    store.load(true);
    EXPECT_EQ(changes, 1);

    // One save renames one new settings file into place, whatever the number of values.
    const QString file = Registry::hiveFileName(Registry::Hive::CurrentUser);
    ASSERT_TRUE(store.save()); // the file exists from here on
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(
        inotify_add_watch(watch, QFileInfo(file).absolutePath().toLocal8Bit().constData(), IN_MOVED_TO), 0);
    Settings().autorefreshtime = 33;
    Settings().vbScrollTime = 7;
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(changes, 2);
    int renames = 0;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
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
    EXPECT_TRUE(QFileInfo::exists(file));
}
