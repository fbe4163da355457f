#pragma once

#include <bitset>
#include <initializer_list>
#include <optional>
#include <span>
#include <variant>

#include <QString>

// The user settings of sections Settings, Viewbar, Webserve and Logging of the settings key, as one
// table: each row names a value's section, its name (which is also its member's name in
// SettingsValues and its id in Setting), its type and its default, and for a number held to a range
// that range. Loading and saving walk the rows in this order, which is the order of the settings
// file (Settings up to smtpPassword, then Viewbar, Webserve, Logging, then the rest of Settings);
// the Options dialog fills its controls from the rows and checks and reads them back through them.
//
// The row kinds:
//   QRV_VALUE(section, name, type, default)           a flag, a number or a text, followed by the
//                                                      running program when it changes
//   QRV_RANGED(section, name, default, min, max)      a number held to min..max (a stored value
//                                                      outside it reads as the nearest end)
//   QRV_LAYOUT(section, name, type, default)          the window's layout as the user left it: saved
//                                                      when it changes, but the window already shows
//                                                      it, so its setter announces nothing
//   QRV_SECRET(section, name)                         the SMTP password: in the desktop keyring when
//                                                      one runs, else stored scrambled; plain in memory
//   QRV_HASH(section, name)                           the web password's salted hash (it is only ever
//                                                      checked); an old scrambled password is migrated
// Every value is stored as a string: numbers as decimal text, flags as "1" or "0".
// clang-format off
#define QRV_SETTINGS_FIELDS(QRV_VALUE, QRV_RANGED, QRV_LAYOUT, QRV_SECRET, QRV_HASH)                       \
    QRV_LAYOUT(Settings, infoPanHeight, int, 251)                                                            \
    QRV_LAYOUT(Settings, InfoPanelUp, bool, true)                                                            \
    QRV_VALUE(Settings, autoresolve, bool, true)                                                             \
    QRV_VALUE(Settings, useAdvApi, bool, true) /* loaded with whether owning processes can be read */        \
    QRV_VALUE(Settings, autorefresh, bool, true)                                                             \
    QRV_VALUE(Settings, showCountDown, bool, true)                                                           \
    QRV_VALUE(Settings, cachedns, bool, true)                                                                \
    QRV_VALUE(Settings, gridlines, bool, true)                                                               \
    QRV_VALUE(Settings, lvFontStr, QString, QStringLiteral(",Tahoma,8,,clWindowText,1,"))                    \
    QRV_VALUE(Settings, hotTracking, bool, false)                                                            \
    QRV_VALUE(Settings, showlistens, bool, false)                                                            \
    QRV_VALUE(Settings, showUDPs, bool, false)                                                               \
    QRV_VALUE(Settings, useShortNames, bool, false)                                                          \
    QRV_VALUE(Settings, startintray, bool, false)                                                            \
    QRV_VALUE(Settings, runOnWinStart, bool, false)                                                          \
    QRV_VALUE(Settings, showSplash, bool, true)                                                              \
    QRV_RANGED(Settings, autorefreshtime, 10, 1, 999) /* a refresh time of 0 would cost a core at idle */    \
    QRV_LAYOUT(Settings, lastCol, int, 0)                                                                    \
    QRV_VALUE(Settings, smtpServer, QString, QString())                                                      \
    QRV_VALUE(Settings, smtpUsername, QString, QString())                                                    \
    QRV_SECRET(Settings, smtpPassword)                                                                       \
                                                                                                             \
    QRV_VALUE(Viewbar, vbShowClock, bool, true)                                                              \
    QRV_VALUE(Viewbar, vbShowSecs, bool, true)                                                               \
    QRV_VALUE(Viewbar, vbShowBorder, bool, false)                                                            \
    QRV_VALUE(Viewbar, vbAutoHide, bool, false)                                                              \
    QRV_VALUE(Viewbar, vbShowLights, bool, true)                                                             \
    QRV_VALUE(Viewbar, vbNoSlide, bool, false)                                                               \
    QRV_VALUE(Viewbar, vbScroll, bool, true)                                                                 \
    QRV_RANGED(Viewbar, vbScrollTime, 5, 1, 30)                                                              \
    QRV_VALUE(Viewbar, vbStartBottom, bool, true)                                                            \
    QRV_VALUE(Viewbar, vbEnabled, bool, false)                                                               \
    QRV_VALUE(Viewbar, vbAltStyle, bool, false)                                                              \
                                                                                                             \
    QRV_VALUE(Webserve, wsEnabled, bool, false)                                                              \
    QRV_VALUE(Webserve, wsPort, int, 11131)                                                                  \
    QRV_VALUE(Webserve, wsStyle, int, 0)                                                                     \
    QRV_VALUE(Webserve, wsIncludeStats, bool, false)                                                         \
    QRV_VALUE(Webserve, wsMetaRefresh, bool, false)                                                          \
    QRV_RANGED(Webserve, wsMetaTime, 10, 0, 999)                                                             \
    QRV_VALUE(Webserve, wsNeedAuth, bool, true)                                                              \
    QRV_VALUE(Webserve, wsUsername, QString, QStringLiteral("qrv"))                                          \
    QRV_HASH(Webserve, wsPasswordHash)                                                                       \
                                                                                                             \
    QRV_VALUE(Logging, lDoLog, bool, true)                                                                   \
    QRV_VALUE(Logging, lLogNewConns, bool, true)                                                             \
    QRV_VALUE(Logging, lLogChanges, bool, false)                                                             \
    QRV_VALUE(Logging, lLogCloses, bool, false)                                                              \
    QRV_VALUE(Logging, lLogRules, bool, false)                                                               \
    QRV_VALUE(Logging, lLogServer, bool, false)                                                              \
    QRV_VALUE(Logging, lLogKills, bool, false)                                                               \
    QRV_VALUE(Logging, llTimestamp, bool, true)                                                              \
    QRV_VALUE(Logging, llPorts, bool, true)                                                                  \
    QRV_VALUE(Logging, llProcess, bool, true)                                                                \
                                                                                                             \
    QRV_LAYOUT(Settings, showTips, bool, true)                                                               \
    QRV_VALUE(Settings, TBhighlight, bool, false)                                                            \
    QRV_VALUE(Settings, flashStats, bool, true)                                                              \
    QRV_VALUE(Settings, flatHead, bool, false)                                                               \
    QRV_VALUE(Settings, confirmExit, bool, false)                                                            \
    QRV_RANGED(Settings, connEvents, 1, 0, 3) /* 0 tray, 1 view bar, 2 both, 3 neither */                    \
    QRV_VALUE(Settings, checkIPChanges, bool, false)                                                         \
    QRV_VALUE(Settings, stopMemLeaks, bool, false)                                                           \
    QRV_VALUE(Settings, continuousRepaints, bool, false)                                                     \
    QRV_VALUE(Settings, NumbersWithShorts, bool, false)                                                      \
    QRV_VALUE(Settings, DontWarnOnTerminate, bool, false)                                                    \
    QRV_VALUE(Settings, checkUpdates, bool, true)                                                            \
    QRV_RANGED(Settings, statsUpdateTime, 5000, 500, 60000)                                                  \
    QRV_RANGED(Settings, ledUpdateTime, 300, 50, 1000)                                                       \
    QRV_VALUE(Settings, wasMAXd, bool, false)                                                                \
    QRV_VALUE(Settings, showFilterBar, bool, false)
// clang-format on

// The values, one member per row of the table, each with its default.
struct SettingsValues {
#define QRV_MEMBER(section, name, type, def) type name = def;
#define QRV_RANGED_MEMBER(section, name, def, min, max) int name = def;
#define QRV_TEXT_MEMBER(section, name) QString name;
    QRV_SETTINGS_FIELDS(QRV_MEMBER, QRV_RANGED_MEMBER, QRV_MEMBER, QRV_TEXT_MEMBER, QRV_TEXT_MEMBER)
#undef QRV_MEMBER
#undef QRV_RANGED_MEMBER
#undef QRV_TEXT_MEMBER

    bool operator==(const SettingsValues&) const = default;
};

// A row of the table by its name: Setting::autorefreshtime.
enum class Setting : unsigned char {
#define QRV_ID(section, name, ...) name,
    QRV_SETTINGS_FIELDS(QRV_ID, QRV_ID, QRV_ID, QRV_ID, QRV_ID)
#undef QRV_ID
};
#define QRV_COUNT(...) +1
inline constexpr int kSettingCount
    = 0 QRV_SETTINGS_FIELDS(QRV_COUNT, QRV_COUNT, QRV_COUNT, QRV_COUNT, QRV_COUNT);
#undef QRV_COUNT

// A set of rows: which values a change touched.
class SettingSet final {
public:
    SettingSet() = default;
    SettingSet(std::initializer_list<Setting> settings)
    {
        for (Setting s : settings)
            add(s);
    }
    // Every row.
    static SettingSet all()
    {
        SettingSet set;
        set.m_bits.set();
        return set;
    }

    void add(Setting s) { m_bits.set(size_t(s)); }
    bool contains(Setting s) const { return m_bits.test(size_t(s)); }
    // Whether any of the given rows is in the set.
    bool containsAny(const SettingSet& other) const { return (m_bits & other.m_bits).any(); }
    bool isEmpty() const { return m_bits.none(); }
    SettingSet& operator|=(const SettingSet& other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    bool operator==(const SettingSet&) const = default;

private:
    std::bitset<size_t(kSettingCount)> m_bits;
};

// One row of the table.
struct SettingsField {
    enum class Kind {
        Value, // followed by the running program when it changes
        Layout, // the window's layout: saved, announced by no setter
        Secret, // the SMTP password
        Hash, // the web password's hash
    };
    // A number's range; a value outside it is held to the nearest end.
    struct Range {
        int min;
        int max;
        int clamp(int value) const { return value < min ? min : (value > max ? max : value); }
    };

    Setting id;
    const char16_t* section;
    const char16_t* name;
    Kind kind;
    std::variant<bool SettingsValues::*, int SettingsValues::*, QString SettingsValues::*> member;
    // Set for the ranged numbers only.
    std::optional<Range> range;

    QString sectionName() const { return QString::fromUtf16(section); }
    QString valueName() const { return QString::fromUtf16(name); }
};

// Every row, in the order of the settings file.
std::span<const SettingsField> SettingsFields();
// The row of a setting.
const SettingsField& FieldOf(Setting id);
// The row whose member is this one (a member of SettingsValues, each the member of one row).
template <class T> const SettingsField& FieldOf(T SettingsValues::*member)
{
    for (const SettingsField& field : SettingsFields()) {
        if (const auto* m = std::get_if<T SettingsValues::*>(&field.member); m && *m == member)
            return field;
    }
    Q_UNREACHABLE();
}
// value held to the range of a ranged number's row (as it is stored); any other row's value as it is.
// For a value that may have been set around the store.
inline int HeldToRange(Setting id, int value)
{
    const std::optional<SettingsField::Range>& range = FieldOf(id).range;
    return range ? range->clamp(value) : value;
}
// The settings whose values differ between a and b.
SettingSet DifferentSettings(const SettingsValues& a, const SettingsValues& b);
