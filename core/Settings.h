#pragma once

#include <optional>

#include <QObject>
#include <QString>

class QTimer;

#include "core/Columns.h"
#include "core/Endpoints.h"
#include "core/SettingsFields.h"
#include "framework/Owned.h"
#include "platform/Registry.h"

// The user settings: the values of the program (SettingsValues, one member per row of the field
// table in core/SettingsFields.h), loaded once at start-up, written back in one atomic write of the
// settings file per save, followed by the running program through the changed() signal of the
// SettingsStore that the program's wiring owns.
// Stored in the registry store under "\SOFTWARE\Quorvel Professional 5", sections
// Settings, Viewbar, Webserve and Logging, every value as a string ("1"/"0" for flags).

// The settings of the current owner: the newest SettingsStore (or Owned<SettingsValues>) still
// alive. The program's store owns them; a test owns its own. There must be one.
SettingsValues& Settings();

// The settings key under HKEY_CURRENT_USER; sections are its subkeys.
inline constexpr char16_t kSettingsKeyPath[] = u"\\SOFTWARE\\Quorvel Professional 5";

// The settings key, kept for the whole run; the file is read on the first read or write through it
// (LoadSettings at start-up), never while the key object itself is being built.
// The Columns, Panels and DontShowAgain sections live in it too.
Registry::RegIniFile& SettingsReg();

class SecretStore;

// Reads every value of Settings, Viewbar, Webserve and Logging into Settings(), row by row of the
// field table. A missing value or text that is not a number where one is expected gives the
// default; a number outside the range of its row is held to the nearest end of that range;
// useAdvApi defaults to advApiDefault (whether the tables with owning
// processes can be read). The SMTP password comes from secrets (the desktop keyring) when given and
// it has one.
void LoadSettings(bool advApiDefault = true, SecretStore* secrets = nullptr);
// Writes every value back in the same order, as one atomic write of the settings file. wasMAXd
// becomes windowMaximized when given. False when the settings could not be saved (the file could
// not be written, or it could not be read at start and is kept as it is).
bool SaveSettings(SecretStore* secrets = nullptr, std::optional<bool> windowMaximized = std::nullopt);
// True once LoadSettings has run: a shut-down before it must not save defaults over the user's.
bool SettingsLoaded();
// The current values with the edits of a dialog: every value that differs between before (what the
// dialog showed when it opened) and after (what it holds now) is taken from after; every other
// value stays as it is in current, which the program may have changed meanwhile.
SettingsValues SettingsWithEdits(
    const SettingsValues& current, const SettingsValues& before, const SettingsValues& after);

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

// The settings as one object: owns the values Settings() reaches, loads and saves them and tells the running
// program when they changed. GUI thread only.
//
// A value that changes while the program runs is set through its setter. A setter returns false and
// does nothing when the value is already the one given; otherwise it stores the value, schedules the
// store's one write of the settings file (kSaveDelayMs later, so that a burst of changes is written
// once) and, for a value the running program follows, emits changed(). The values that only record
// the window's layout as the user left it (info panel height and state, sort column, the tips
// window's box) are saved the same way but emit nothing: the window already shows them, and
// following the settings again would restart the refresh countdown and log "Started Recording" at
// every step of a splitter drag.
class SettingsStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStore)

public:
    // How long a changed value waits for the write of the settings file.
    static constexpr int kSaveDelayMs = 250;

    explicit SettingsStore(QObject* parent = nullptr);
    ~SettingsStore() override;

    SettingsValues& values() { return m_values.get(); }
    const SettingsValues& values() const { return m_values.get(); }
    // The outside addresses and the list's columns, kept in place like the values.
    EndpointValues& endpoints() { return m_endpoints.get(); }
    const EndpointValues& endpoints() const { return m_endpoints.get(); }
    ColumnValues& columns() { return m_columns.get(); }
    const ColumnValues& columns() const { return m_columns.get(); }
    // The keyring for the SMTP password (not owned); nullptr: none.
    void setSecretStore(SecretStore* store) { m_secrets = store; }

    // Loads every value, then emits changed(). A change set before is dropped with the old values.
    void load(bool advApiDefault);
    // One atomic write of the settings file, now; a scheduled write is then not needed. False when
    // it could not be written.
    bool save(std::optional<bool> windowMaximized = std::nullopt);
    // A command or dialog changed values in values(): emits changed() and saves.
    bool commit();
    // Whether a setter's change waits for its write.
    bool savePending() const { return m_savePending; }

    // The values the running program follows (changed() after a change).
    bool setShowUDPs(bool on);
    bool setShowListens(bool on);
    bool setUseShortNames(bool on);
    bool setShowFilterBar(bool on);
    bool setWsEnabled(bool on);
    bool setDoLog(bool on);
    bool setVbEnabled(bool on);
    bool setVbStartBottom(bool on);
    bool setVbShowClock(bool on);
    bool setVbShowBorder(bool on);
    bool setVbShowSecs(bool on);
    bool setVbScroll(bool on);
    bool setVbAltStyle(bool on);
    bool setVbShowLights(bool on);
    // The window's layout as the user left it (saved, no changed()).
    bool setInfoPanHeight(int height);
    bool setInfoPanelUp(bool up);
    bool setLastCol(int signedColumn);
    bool setShowTips(bool on);

signals:
    // The values changed (loaded, edited or set): the running program follows them.
    void changed();
    // A scheduled write of the settings file failed (the values stay as set).
    void saveFailed();

private:
    enum class Follow { Changed, Kept };
    template <class T> bool assign(T SettingsValues::*member, const T& value, Follow follow);
    void scheduleSave();
    void savePendingChanges();

    // The values (Settings(), Endpoints() and ColumnSettings() reach them while this is the newest
    // store).
    Owned<SettingsValues> m_values;
    Owned<EndpointValues> m_endpoints { DefaultEndpoints() };
    Owned<ColumnValues> m_columns { DefaultColumnValues(true) };
    SecretStore* m_secrets = nullptr;
    QTimer* m_saveTimer = nullptr;
    bool m_savePending = false;
};
