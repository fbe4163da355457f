#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "platform/Registry.h"

// The user settings: global values of the program, loaded once at start-up by LoadSettings(),
// written back by SaveSettings(), followed by the running program through ApplySettings().
// Stored in the registry store under "\SOFTWARE\Quorvel Professional 5", sections
// Settings, Viewbar, Webserve and Logging, every value as a string ("1"/"0" for flags).
struct SettingsValues {
    // Settings section
    int infoPanHeight = 251;
    bool InfoPanelUp = true;
    bool autoresolve = true;
    bool useAdvApi = true; // default follows HasAdvApi()
    bool autorefresh = true;
    bool showCountDown = true;
    bool cachedns = true;
    bool gridlines = true;
    QString lvFontStr = QStringLiteral(",Tahoma,8,,clWindowText,1,");
    bool hotTracking = false;
    bool showlistens = false;
    bool showUDPs = false;
    bool useShortNames = false;
    bool startintray = false;
    bool runOnWinStart = false;
    bool showSplash = true;
    int autorefreshtime = 10;
    int lastCol = 0;
    QString smtpServer;
    QString smtpUsername;
    QString smtpPassword; // plain text in memory only
    bool showTips = true;
    bool TBhighlight = false;
    bool flashStats = true;
    bool flatHead = false;
    bool confirmExit = false;
    int connEvents = 1;
    bool checkIPChanges = false;
    bool stopMemLeaks = false;
    bool continuousRepaints = false;
    bool NumbersWithShorts = false;
    bool DontWarnOnTerminate = false;
    bool checkUpdates = true;
    int statsUpdateTime = 5000;
    int ledUpdateTime = 300;
    bool wasMAXd = false;
    bool showFilterBar = false;

    // Viewbar section
    bool vbShowClock = true;
    bool vbShowSecs = true;
    bool vbShowBorder = false;
    bool vbAutoHide = false;
    bool vbShowLights = true;
    bool vbNoSlide = false;
    bool vbScroll = true;
    int vbScrollTime = 5;
    bool vbStartBottom = true;
    bool vbEnabled = false;
    bool vbAltStyle = false;

    // Webserve section
    bool wsEnabled = false;
    int wsPort = 11131;
    int wsStyle = 0;
    bool wsIncludeStats = false;
    bool wsMetaRefresh = false;
    int wsMetaTime = 10;
    bool wsNeedAuth = true;
    QString wsUsername = QStringLiteral("qrv");
    // The web password is only ever checked: it is kept as a salted hash (see WebPassword.h).
    QString wsPasswordHash;

    // Logging section
    bool lDoLog = true;
    bool lLogNewConns = true;
    bool lLogChanges = false;
    bool lLogCloses = false;
    bool lLogRules = false;
    bool lLogServer = false;
    bool lLogKills = false;
    bool llTimestamp = true;
    bool llPorts = true;
    bool llProcess = true;

    bool operator==(const SettingsValues&) const = default;
};

extern SettingsValues Settings;

// The settings key under HKEY_CURRENT_USER; sections are its subkeys.
inline constexpr char16_t kSettingsKeyPath[] = u"\\SOFTWARE\\Quorvel Professional 5";

// The settings key, kept for the whole run; the file is read on the first read or write through it
// (LoadSettings at start-up), never while the key object itself is being built.
// The Columns, Panels and DontShowAgain sections live in it too.
Registry::RegIniFile& SettingsReg();

// Reads every value of Settings, Viewbar, Webserve and Logging into Settings. A missing value or
// text that is not a number where one is expected gives the default; useAdvApi defaults to
// advApiDefault (whether the tables with owning processes can be read).
void LoadSettings(bool advApiDefault = true);
// Writes every value back in the same order, in one write of the file. wasMAXd is taken from
// MainWindowMaximized when set. False when the settings could not be saved (the file could not be
// written, or it could not be read at start and is kept as it is).
bool SaveSettings();
// True once LoadSettings has run: a shut-down before it must not save defaults over the user's.
bool SettingsLoaded();
// Answers whether the main window is maximised right now (installed by the main window).
extern std::function<bool()> MainWindowMaximized;

// Where the SMTP password is kept when a desktop keyring is running. Without one (or when it
// fails) the password is stored scrambled in the settings key, which only the user can read.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored secret; nullopt when there is none or the keyring could not be asked.
    virtual std::optional<QString> read(const QString& name) = 0;
    // False when the keyring did not take it.
    virtual bool write(const QString& name, const QString& secret) = 0;
};
// Installs the keyring store used by LoadSettings/SaveSettings (not owned); nullptr: none.
void setSecretStore(SecretStore* store);
