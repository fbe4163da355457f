#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QObject>
#include <QString>

class QTimer;

#include "core/Columns.h"
#include "core/Endpoints.h"
#include "core/SettingsFields.h"
#include "framework/Owned.h"
#include "framework/SettingsStorage.h"

// The user settings: the values of the program (SettingsValues, one member per row of the field
// table in core/SettingsFields.h), loaded once at start-up, written back in one atomic write of the
// settings file per save, followed by the running program through the changed() signal of the
// SettingsStore that the program's wiring owns.
// Stored in the registry store under "\SOFTWARE\Quorvel Professional 5", sections
// Settings, Viewbar, Webserve and Logging, every value as a string ("1"/"0" for flags).

// The settings of the current owner: the newest SettingsStore (or Owned<SettingsValues>) still
// alive. The program's store owns them; a test owns its own. There must be one. Read only: a
// setting changes through the store (its setters and setValues), which saves it and says so.
const SettingsValues& Settings();

// The settings key under HKEY_CURRENT_USER; sections are its subkeys.
inline constexpr char16_t kSettingsKeyPath[] = u"\\SOFTWARE\\Quorvel Professional 5";

// The settings key's sections, kept for the whole run; the file is read on the first read or write
// through them (LoadSettings at start-up), never while the object itself is being built.
// The Columns, Panels and DontShowAgain sections live in it too. The store reads and writes
// through it; it is declared here for the wiring's and the tests' reads.
SectionStorage& SettingsReg();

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

// The settings as one object: owns the values (those Settings() reaches), loads and saves them and
// tells the running program which of them changed. GUI thread only.
//
// Every change goes through the store: the values are read-only to everyone else. A setter returns
// false and does nothing when the value is already the one given; otherwise it stores the value (a
// number held to its row's range), schedules the store's one write of the settings file
// (kSaveDelayMs later, so that a burst of changes is written once) and announces it: changed()
// names the settings whose values differ from those it announced last. The rows that only record
// the window's layout as the user left it (info panel height and state, sort column, the tips
// window's box) are saved the same way but their setters announce nothing: the window already
// shows them, and following them would redo its layout at every step of a splitter drag. The
// Options dialog's OK takes a whole set of values at once (setValues), written at once.
class SettingsStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStore)

public:
    // How long a changed value waits for the write of the settings file.
    static constexpr int kSaveDelayMs = 250;

    explicit SettingsStore(QObject* parent = nullptr);
    ~SettingsStore() override;

    // The values, kept in place for the store's lifetime (a reference stays current).
    const SettingsValues& values() const { return m_values.get(); }
    // The outside addresses and the list's columns, kept in place like the values.
    const EndpointValues& endpoints() const { return m_endpoints.get(); }
    const ColumnValues& columns() const { return m_columns.get(); }
    // The keyring for the SMTP password (not owned); nullptr: none.
    void setSecretStore(SecretStore* store) { m_secrets = store; }

    // Loads every value, then announces them all. A change set before is dropped with the old values.
    void load(bool advApiDefault);
    // Reads the outside addresses (writing the defaults of those missing, see LoadEndpoints).
    void loadEndpoints();
    // Reads the columns (the Process column shows by default when advApi).
    void loadColumns(bool advApi);
    // One atomic write of the settings file, now; a scheduled write is then not needed. False when
    // it could not be written.
    bool save(std::optional<bool> windowMaximized = std::nullopt);
    // Whether a setter's change waits for its write.
    bool savePending() const { return m_savePending; }

    // Sets one value (a member of SettingsValues): see the class comment. Defined for the bool,
    // int and QString members.
    template <class T> bool set(T SettingsValues::*member, const T& value);
    // Takes these values whole (the Options dialog's edits on the current values), writes them now
    // in one write of the settings file and announces what changed; the dialog's OK is announced
    // even when it changed nothing. When the file could not be written, nothing changes and the
    // result is false.
    bool setValues(const SettingsValues& values);
    // As setValues, with the columns shown, in the same write.
    bool setValues(const SettingsValues& values, const std::array<bool, kColumnCount>& visibleColumns);
    // Announces settings again though their values did not change, so the running program follows
    // them once more (the server switch after a start that failed tries again).
    void announceAgain(const SettingSet& settings);

    // The columns: a column shown or hidden (announced by columnsChanged; false when it already
    // was), and the widths and places the list shows, taken from it (recorded: the list already
    // shows them). writeColumns writes the section now; false when it could not be written.
    bool setColumnVisible(int column, bool visible);
    void setColumnPlaces(const ColumnSink& view);
    bool writeColumns();

    // The other sections of the settings key that hold flags (the information box's
    // DontShowAgain, the status bar's Panels): read from the key the values live in and written by
    // the store, so that the settings file has one writer. setFlags writes them now in one write of
    // the file, with every value (save) when withValues; false when it could not be written.
    bool flag(const QString& section, const QString& name, bool fallback) const;
    bool setFlags(
        const QString& section, const QList<std::pair<QString, bool>>& flags, bool withValues = false);

    // What the controls keep in the settings file without knowing it: the sections of the settings
    // key, or of the key subKey below it (a window's stored placement), and the records kept under
    // a key path of the current user (the view bar's). Each opens what it reaches when asked.
    std::shared_ptr<SectionStorage> sections(const QString& subKey = {}) const;
    std::shared_ptr<RecordStorage> records() const;
    // Holds back the writes of the settings file while it lives: what is written meanwhile (the
    // values, the columns, the controls' sections) goes to the file in one write at its end.
    std::unique_ptr<SectionStorage::WriteHold> holdWrites() const;
    // The settings file, and every file the store writes (to clear what a cut-short write left).
    QString fileName() const;
    static QStringList fileNames();

    // The values the commands switch, by name (each is set(&SettingsValues::...)).
    bool setShowUDPs(bool on) { return set(&SettingsValues::showUDPs, on); }
    bool setShowListens(bool on) { return set(&SettingsValues::showlistens, on); }
    bool setUseShortNames(bool on) { return set(&SettingsValues::useShortNames, on); }
    bool setShowFilterBar(bool on) { return set(&SettingsValues::showFilterBar, on); }
    bool setWsEnabled(bool on) { return set(&SettingsValues::wsEnabled, on); }
    bool setDoLog(bool on) { return set(&SettingsValues::lDoLog, on); }
    bool setVbEnabled(bool on) { return set(&SettingsValues::vbEnabled, on); }
    bool setVbStartBottom(bool on) { return set(&SettingsValues::vbStartBottom, on); }
    bool setVbShowClock(bool on) { return set(&SettingsValues::vbShowClock, on); }
    bool setVbShowBorder(bool on) { return set(&SettingsValues::vbShowBorder, on); }
    bool setVbShowSecs(bool on) { return set(&SettingsValues::vbShowSecs, on); }
    bool setVbScroll(bool on) { return set(&SettingsValues::vbScroll, on); }
    bool setVbAltStyle(bool on) { return set(&SettingsValues::vbAltStyle, on); }
    bool setVbShowLights(bool on) { return set(&SettingsValues::vbShowLights, on); }
    // The window's layout as the user left it (saved, not announced).
    bool setInfoPanHeight(int height) { return set(&SettingsValues::infoPanHeight, height); }
    bool setInfoPanelUp(bool up) { return set(&SettingsValues::InfoPanelUp, up); }
    bool setLastCol(int signedColumn) { return set(&SettingsValues::lastCol, signedColumn); }
    bool setShowTips(bool on) { return set(&SettingsValues::showTips, on); }

signals:
    // These settings changed (all of them after a load): each part of the running program follows
    // those it uses.
    void changed(const SettingSet& settings);
    // A column was shown or hidden: the list lays its columns out again.
    void columnsChanged();
    // A scheduled write of the settings file failed (the values stay as set).
    void saveFailed();

private:
    // Announces the settings whose values differ from those announced last, with those of also
    // (a setter names its own, so that the part that uses it follows it whatever was announced
    // before); when always is set even when that makes none.
    void announce(const SettingSet& also = {}, bool always = false);
    bool takeValues(const SettingsValues& values, const std::array<bool, kColumnCount>* visibleColumns);
    void scheduleSave();
    void savePendingChanges();

    // The values (Settings(), Endpoints() and ColumnSettings() reach them while this is the newest
    // store).
    Owned<SettingsValues> m_values;
    Owned<EndpointValues> m_endpoints { DefaultEndpoints() };
    Owned<ColumnValues> m_columns { DefaultColumnValues(true) };
    // The values as announced last.
    SettingsValues m_announced;
    SecretStore* m_secrets = nullptr;
    QTimer* m_saveTimer = nullptr;
    bool m_savePending = false;
};
