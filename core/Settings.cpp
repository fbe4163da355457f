#include "core/Settings.h"

#include <algorithm>
#include <variant>
#include <vector>

#include <QTimer>

#include "core/WebPassword.h"
#include "core/xcrypt_unit.h"

using namespace Qt::StringLiterals;

SettingsValues& Settings()
{
    SettingsValues* values = Owned<SettingsValues>::current();
    if (!values)
        qFatal("the settings were reached with no settings store alive");
    return *values;
}

namespace {

bool g_settingsLoaded = false;

const QString kSettings = u"Settings"_s;
const QString kViewbar = u"Viewbar"_s;
const QString kWebserve = u"Webserve"_s;
const QString kLogging = u"Logging"_s;

const QString kSmtpPassword = u"smtpPassword"_s;
const QString kWsPassword = u"wsPassword"_s; // the old scrambled form, migrated on load
const QString kWsPasswordHash = u"wsPasswordHash"_s;

// An integer setting with the range its control in the Options dialog allows: a stored value
// outside it is held to the nearest end (a refresh time of 1 ms would cost a core at idle).
struct Ranged {
    int SettingsValues::*member;
    int min;
    int max;
};
// The SMTP password: keyring when one runs, else scrambled.
struct SmtpPassword { };
// The web password: a salted hash.
struct WebPasswordHash { };

using Target = std::variant<bool SettingsValues::*, int SettingsValues::*, Ranged, QString SettingsValues::*,
    SmtpPassword, WebPasswordHash>;

struct Field {
    const QString* section;
    const char16_t* name;
    Target target;
};

#define QRV_FIELD(section, member)                                                                           \
    Field                                                                                                    \
    {                                                                                                        \
        &section, u"" #member, &SettingsValues::member                                                       \
    }
#define QRV_RANGED(section, member, min, max)                                                                \
    Field                                                                                                    \
    {                                                                                                        \
        &section, u"" #member, Ranged                                                                        \
        {                                                                                                    \
            &SettingsValues::member, min, max                                                                \
        }                                                                                                    \
    }

// Every stored value in load order: Settings up to smtpPassword, Viewbar, Webserve, Logging,
// then the rest of Settings. Saving walks the same table.
const Field kFields[] = {
    QRV_FIELD(kSettings, infoPanHeight),
    QRV_FIELD(kSettings, InfoPanelUp),
    QRV_FIELD(kSettings, autoresolve),
    QRV_FIELD(kSettings, useAdvApi),
    QRV_FIELD(kSettings, autorefresh),
    QRV_FIELD(kSettings, showCountDown),
    QRV_FIELD(kSettings, cachedns),
    QRV_FIELD(kSettings, gridlines),
    QRV_FIELD(kSettings, lvFontStr),
    QRV_FIELD(kSettings, hotTracking),
    QRV_FIELD(kSettings, showlistens),
    QRV_FIELD(kSettings, showUDPs),
    QRV_FIELD(kSettings, useShortNames),
    QRV_FIELD(kSettings, startintray),
    QRV_FIELD(kSettings, runOnWinStart),
    QRV_FIELD(kSettings, showSplash),
    QRV_RANGED(kSettings, autorefreshtime, 1, 999),
    QRV_FIELD(kSettings, lastCol),
    QRV_FIELD(kSettings, smtpServer),
    QRV_FIELD(kSettings, smtpUsername),
    Field { &kSettings, u"smtpPassword", SmtpPassword {} },

    QRV_FIELD(kViewbar, vbShowClock),
    QRV_FIELD(kViewbar, vbShowSecs),
    QRV_FIELD(kViewbar, vbShowBorder),
    QRV_FIELD(kViewbar, vbAutoHide),
    QRV_FIELD(kViewbar, vbShowLights),
    QRV_FIELD(kViewbar, vbNoSlide),
    QRV_FIELD(kViewbar, vbScroll),
    QRV_RANGED(kViewbar, vbScrollTime, 1, 30),
    QRV_FIELD(kViewbar, vbStartBottom),
    QRV_FIELD(kViewbar, vbEnabled),
    QRV_FIELD(kViewbar, vbAltStyle),

    QRV_FIELD(kWebserve, wsEnabled),
    QRV_FIELD(kWebserve, wsPort),
    QRV_FIELD(kWebserve, wsStyle),
    QRV_FIELD(kWebserve, wsIncludeStats),
    QRV_FIELD(kWebserve, wsMetaRefresh),
    QRV_RANGED(kWebserve, wsMetaTime, 0, 999),
    QRV_FIELD(kWebserve, wsNeedAuth),
    QRV_FIELD(kWebserve, wsUsername),
    Field { &kWebserve, u"wsPasswordHash", WebPasswordHash {} },

    QRV_FIELD(kLogging, lDoLog),
    QRV_FIELD(kLogging, lLogNewConns),
    QRV_FIELD(kLogging, lLogChanges),
    QRV_FIELD(kLogging, lLogCloses),
    QRV_FIELD(kLogging, lLogRules),
    QRV_FIELD(kLogging, lLogServer),
    QRV_FIELD(kLogging, lLogKills),
    QRV_FIELD(kLogging, llTimestamp),
    QRV_FIELD(kLogging, llPorts),
    QRV_FIELD(kLogging, llProcess),

    QRV_FIELD(kSettings, showTips),
    QRV_FIELD(kSettings, TBhighlight),
    QRV_FIELD(kSettings, flashStats),
    QRV_FIELD(kSettings, flatHead),
    QRV_FIELD(kSettings, confirmExit),
    QRV_RANGED(kSettings, connEvents, 0, 3),
    QRV_FIELD(kSettings, checkIPChanges),
    QRV_FIELD(kSettings, stopMemLeaks),
    QRV_FIELD(kSettings, continuousRepaints),
    QRV_FIELD(kSettings, NumbersWithShorts),
    QRV_FIELD(kSettings, DontWarnOnTerminate),
    QRV_FIELD(kSettings, checkUpdates),
    QRV_RANGED(kSettings, statsUpdateTime, 500, 60000),
    QRV_RANGED(kSettings, ledUpdateTime, 50, 1000),
    QRV_FIELD(kSettings, wasMAXd),
    QRV_FIELD(kSettings, showFilterBar),
};

#undef QRV_FIELD
#undef QRV_RANGED

// The stored form of a password: letters and digits substituted, then the end characters exchanged.
QString scrambled(const QString& plain)
{
    return SwapEndChars(ScramblePassword(plain));
}

QString unscrambled(const QString& stored)
{
    return UnscramblePassword(SwapEndChars(stored));
}

QString loadSmtpPassword(Registry::RegIniFile& reg, SecretStore* secrets)
{
    if (secrets) {
        if (const auto secret = secrets->read(kSmtpPassword))
            return *secret;
    }
    return unscrambled(reg.readString(kSettings, kSmtpPassword, QString()));
}

bool saveSmtpPassword(Registry::RegIniFile& reg, const QString& plain, SecretStore* secrets)
{
    if (secrets && secrets->write(kSmtpPassword, plain)) {
        // The keyring holds it now: leave no copy in the settings file.
        reg.deleteKey(kSettings, kSmtpPassword);
        return true;
    }
    return reg.writeString(kSettings, kSmtpPassword, scrambled(plain));
}

QString loadWebPasswordHash(Registry::RegIniFile& reg)
{
    const QString stored = reg.readString(kWebserve, kWsPasswordHash, QString());
    if (WebPassword::isWellFormed(stored))
        return stored;
    // A password kept in the old scrambled form becomes a hash; SaveSettings drops the old value.
    const QString old = reg.readString(kWebserve, kWsPassword, QString());
    if (!old.isNull() && reg.readSection(kWebserve).contains(kWsPassword, Qt::CaseInsensitive))
        return WebPassword::hash(unscrambled(old));
    return WebPassword::defaultHash();
}

} // namespace

Registry::RegIniFile& SettingsReg()
{
    // Built without reading the file: loading it may report a problem, and nothing that reports
    // (or waits for an answer) may run inside this initialiser, or a shut-down that reaches the
    // settings meanwhile would re-enter it and hang.
    static Registry::RegIniFile reg
        = Registry::RegIniFile::deferred(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    return reg;
}

bool SettingsLoaded()
{
    return g_settingsLoaded;
}

namespace {

void loadValues(SettingsValues& values, bool advApiDefault, SecretStore* secrets)
{
    Registry::RegIniFile& reg = SettingsReg();
    SettingsValues defaults;
    defaults.useAdvApi = advApiDefault;
    SettingsValues loaded = defaults;

    for (const Field& field : kFields) {
        const QString name = QString::fromUtf16(field.name);
        const QString& section = *field.section;
        std::visit(
            [&](const auto& target) {
                using T = std::decay_t<decltype(target)>;
                if constexpr (std::is_same_v<T, bool SettingsValues::*>) {
                    loaded.*target = reg.readBool(section, name, defaults.*target);
                } else if constexpr (std::is_same_v<T, int SettingsValues::*>) {
                    loaded.*target = reg.readInteger(section, name, defaults.*target);
                } else if constexpr (std::is_same_v<T, Ranged>) {
                    const int v = reg.readInteger(section, name, defaults.*(target.member));
                    loaded.*(target.member) = std::clamp(v, target.min, target.max);
                } else if constexpr (std::is_same_v<T, QString SettingsValues::*>) {
                    loaded.*target = reg.readString(section, name, defaults.*target);
                } else if constexpr (std::is_same_v<T, SmtpPassword>) {
                    loaded.smtpPassword = loadSmtpPassword(reg, secrets);
                } else {
                    loaded.wsPasswordHash = loadWebPasswordHash(reg);
                }
            },
            field.target);
    }
    values = std::move(loaded);
    g_settingsLoaded = true;
}

bool saveValues(SettingsValues& values, SecretStore* secrets, std::optional<bool> windowMaximized)
{
    Registry::RegIniFile& reg = SettingsReg();
    // One write of the hive file for the whole set.
    Registry::Batch batch(reg.hive());
    bool ok = true;
    if (windowMaximized)
        values.wasMAXd = *windowMaximized;
    if (!WebPassword::isWellFormed(values.wsPasswordHash))
        values.wsPasswordHash = WebPassword::defaultHash();

    const auto viewbarOrder = [](const QString& name) {
        // Within Viewbar: vbAutoHide first, vbAltStyle just before vbEnabled.
        if (name == u"vbAutoHide"_s)
            return 0;
        if (name == u"vbAltStyle"_s)
            return 2;
        if (name == u"vbEnabled"_s)
            return 3;
        return 1;
    };
    // The table order, with the Viewbar block reordered as one piece.
    std::vector<const Field*> order;
    std::vector<const Field*> viewbar;
    for (const Field& field : kFields) {
        if (field.section == &kViewbar) {
            if (viewbar.empty())
                order.push_back(nullptr); // where the block goes
            viewbar.push_back(&field);
        } else {
            order.push_back(&field);
        }
    }
    std::stable_sort(viewbar.begin(), viewbar.end(), [&](const Field* a, const Field* b) {
        return viewbarOrder(QString::fromUtf16(a->name)) < viewbarOrder(QString::fromUtf16(b->name));
    });
    const auto slot = std::find(order.begin(), order.end(), nullptr);
    order.insert(order.erase(slot), viewbar.begin(), viewbar.end());

    for (const Field* field : order) {
        const QString name = QString::fromUtf16(field->name);
        const QString& section = *field->section;
        std::visit(
            [&](const auto& target) {
                using T = std::decay_t<decltype(target)>;
                if constexpr (std::is_same_v<T, bool SettingsValues::*>) {
                    ok = reg.writeBool(section, name, values.*target) && ok;
                } else if constexpr (std::is_same_v<T, int SettingsValues::*>) {
                    ok = reg.writeInteger(section, name, values.*target) && ok;
                } else if constexpr (std::is_same_v<T, Ranged>) {
                    ok = reg.writeInteger(section, name, values.*(target.member)) && ok;
                } else if constexpr (std::is_same_v<T, QString SettingsValues::*>) {
                    ok = reg.writeString(section, name, values.*target) && ok;
                } else if constexpr (std::is_same_v<T, SmtpPassword>) {
                    ok = saveSmtpPassword(reg, values.smtpPassword, secrets) && ok;
                } else {
                    ok = reg.writeString(section, name, values.wsPasswordHash) && ok;
                    reg.deleteKey(section, kWsPassword);
                }
            },
            field->target);
    }
    return batch.commit() && ok;
}

} // namespace

void LoadSettings(bool advApiDefault, SecretStore* secrets)
{
    loadValues(Settings(), advApiDefault, secrets);
}

bool SaveSettings(SecretStore* secrets, std::optional<bool> windowMaximized)
{
    return saveValues(Settings(), secrets, windowMaximized);
}

SettingsValues SettingsWithEdits(
    const SettingsValues& current, const SettingsValues& before, const SettingsValues& after)
{
    SettingsValues out = current;
    const auto take = [&](auto member) {
        if (before.*member != after.*member)
            out.*member = after.*member;
    };
    for (const Field& field : kFields) {
        std::visit(
            [&](const auto& target) {
                using T = std::decay_t<decltype(target)>;
                if constexpr (std::is_same_v<T, Ranged>)
                    take(target.member);
                else if constexpr (std::is_same_v<T, SmtpPassword>)
                    take(&SettingsValues::smtpPassword);
                else if constexpr (std::is_same_v<T, WebPasswordHash>)
                    take(&SettingsValues::wsPasswordHash);
                else
                    take(target);
            },
            field.target);
    }
    return out;
}

SettingsStore::SettingsStore(QObject* parent)
    : QObject(parent)
    , m_saveTimer(new QTimer(this))
{
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(kSaveDelayMs);
    connect(m_saveTimer, &QTimer::timeout, this, &SettingsStore::savePendingChanges);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::load(bool advApiDefault)
{
    m_saveTimer->stop();
    m_savePending = false;
    loadValues(m_values.get(), advApiDefault, m_secrets);
    emit changed();
}

bool SettingsStore::save(std::optional<bool> windowMaximized)
{
    m_saveTimer->stop();
    m_savePending = false;
    return saveValues(m_values.get(), m_secrets, windowMaximized);
}

bool SettingsStore::commit()
{
    emit changed();
    return save();
}

void SettingsStore::scheduleSave()
{
    // Settings that were never read are not written over.
    if (!SettingsLoaded())
        return;
    m_savePending = true;
    if (!m_saveTimer->isActive())
        m_saveTimer->start();
}

void SettingsStore::savePendingChanges()
{
    if (!m_savePending)
        return;
    if (!save())
        emit saveFailed();
}

template <class T> bool SettingsStore::assign(T SettingsValues::*member, const T& value, Follow follow)
{
    SettingsValues& values = m_values.get();
    if (values.*member == value)
        return false;
    values.*member = value;
    scheduleSave();
    if (follow == Follow::Changed)
        emit changed();
    return true;
}

bool SettingsStore::setShowUDPs(bool on)
{
    return assign(&SettingsValues::showUDPs, on, Follow::Changed);
}

bool SettingsStore::setShowListens(bool on)
{
    return assign(&SettingsValues::showlistens, on, Follow::Changed);
}

bool SettingsStore::setUseShortNames(bool on)
{
    return assign(&SettingsValues::useShortNames, on, Follow::Changed);
}

bool SettingsStore::setShowFilterBar(bool on)
{
    return assign(&SettingsValues::showFilterBar, on, Follow::Changed);
}

bool SettingsStore::setWsEnabled(bool on)
{
    return assign(&SettingsValues::wsEnabled, on, Follow::Changed);
}

bool SettingsStore::setDoLog(bool on)
{
    return assign(&SettingsValues::lDoLog, on, Follow::Changed);
}

bool SettingsStore::setVbEnabled(bool on)
{
    return assign(&SettingsValues::vbEnabled, on, Follow::Changed);
}

bool SettingsStore::setVbStartBottom(bool on)
{
    return assign(&SettingsValues::vbStartBottom, on, Follow::Changed);
}

bool SettingsStore::setVbShowClock(bool on)
{
    return assign(&SettingsValues::vbShowClock, on, Follow::Changed);
}

bool SettingsStore::setVbShowBorder(bool on)
{
    return assign(&SettingsValues::vbShowBorder, on, Follow::Changed);
}

bool SettingsStore::setVbShowSecs(bool on)
{
    return assign(&SettingsValues::vbShowSecs, on, Follow::Changed);
}

bool SettingsStore::setVbScroll(bool on)
{
    return assign(&SettingsValues::vbScroll, on, Follow::Changed);
}

bool SettingsStore::setVbAltStyle(bool on)
{
    return assign(&SettingsValues::vbAltStyle, on, Follow::Changed);
}

bool SettingsStore::setVbShowLights(bool on)
{
    return assign(&SettingsValues::vbShowLights, on, Follow::Changed);
}

bool SettingsStore::setInfoPanHeight(int height)
{
    return assign(&SettingsValues::infoPanHeight, height, Follow::Kept);
}

bool SettingsStore::setInfoPanelUp(bool up)
{
    return assign(&SettingsValues::InfoPanelUp, up, Follow::Kept);
}

bool SettingsStore::setLastCol(int signedColumn)
{
    return assign(&SettingsValues::lastCol, signedColumn, Follow::Kept);
}

bool SettingsStore::setShowTips(bool on)
{
    return assign(&SettingsValues::showTips, on, Follow::Kept);
}
