/*
 * Loads and saves the user settings in one settings key, walking the field table from
 * SettingsFields and using each row's member pointer to read or write a bool, int or QString. The
 * free functions act on the values of the newest living owner. SettingsStore owns those values,
 * writes changes in batches through a single-shot timer, and announces through changed() the
 * settings whose values differ from m_announced. The SMTP password goes to the keyring when one
 * takes it, and otherwise is scrambled in the file. The web password is kept as a hash, and an old
 * scrambled password is migrated to one. Nothing is scheduled for writing until a load has run.
 */
#include "core/Settings.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

#include <QTimer>

#include "core/WebPassword.h"
#include "core/settingsfile/Registry.h"
#include "core/xcrypt_unit.h"

using namespace Qt::StringLiterals;

namespace {

SettingsValues& currentValues()
{
    SettingsValues* values = Owned<SettingsValues>::current();
    // Having no owner alive is a wiring error, so the program stops here rather than returning a
    // dangling reference.
    if (!values)
        qFatal("the settings were reached with no settings store alive");
    return *values;
}

// Set by loadValues and never cleared. scheduleSave checks it so that defaults never overwrite a
// file that was not read.
bool g_settingsLoaded = false;

const QString kSettings = u"Settings"_s;
const QString kWebserve = u"Webserve"_s;

const QString kSmtpPassword = u"smtpPassword"_s;
const QString kWsPassword = u"wsPassword"_s; // the old scrambled form, migrated on load
const QString kWsPasswordHash = u"wsPasswordHash"_s;

// The stored form of a password: letters and digits substituted, then the end characters exchanged.
QString scrambled(const QString& plain)
{
    return SwapEndChars(ScramblePassword(plain));
}

QString unscrambled(const QString& stored)
{
    // Undoes scrambled by applying its two steps in reverse order.
    return UnscramblePassword(SwapEndChars(stored));
}

QString loadSmtpPassword(Registry::RegIniFile& reg, SecretStore* secrets)
{
    if (secrets) {
        // A keyring value wins. Only when there is none, or no keyring, is the scrambled copy in
        // the file read; if that is missing too, the result is the unscrambled empty default.
        if (const auto secret = secrets->read(kSmtpPassword))
            return *secret;
    }
    return unscrambled(reg.readString(kSettings, kSmtpPassword, QString()));
}

bool saveSmtpPassword(Registry::RegIniFile& reg, const QString& plain, SecretStore* secrets)
{
    // With no keyring, or one that refuses the write, the password is written scrambled to the
    // file, and that write's result is returned.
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
    // Both checks must pass before a hash is made from an old value. Otherwise a fresh install
    // gets the default hash.
    if (!old.isNull() && reg.readSection(kWebserve).contains(kWsPassword, Qt::CaseInsensitive))
        return WebPassword::hash(unscrambled(old));
    return WebPassword::defaultHash();
}

} // namespace

namespace {

// The settings key in its file's form.
Registry::RegIniFile& settingsKey()
{
    // Built without reading the file: loading it may report a problem, and nothing that reports
    // (or waits for an answer) may run inside this initialiser, or a shut-down that reaches the
    // settings meanwhile would re-enter it and hang.
    static Registry::RegIniFile reg
        = Registry::RegIniFile::deferred(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    // A function-local static, built once on the first call and kept for the whole run.
    return reg;
}

} // namespace

SectionStorage& SettingsReg()
{
    return settingsKey();
}

bool SettingsLoaded()
{
    return g_settingsLoaded;
}

namespace {

void loadValues(SettingsValues& values, bool advApiDefault, SecretStore* secrets)
{
    Registry::RegIniFile& reg = settingsKey();
    // Every row falls back to its default, and useAdvApi's default comes from the caller.
    SettingsValues defaults;
    defaults.useAdvApi = advApiDefault;
    // Reading into a copy and moving it in at the end replaces the values whole, never leaving a
    // mix of old and new values.
    SettingsValues loaded = defaults;

    for (const SettingsField& field : SettingsFields()) {
        const QString name = field.valueName();
        const QString section = field.sectionName();
        switch (field.kind) {
        case SettingsField::Kind::Secret:
            loaded.smtpPassword = loadSmtpPassword(reg, secrets);
            continue;
        case SettingsField::Kind::Hash:
            loaded.wsPasswordHash = loadWebPasswordHash(reg);
            continue;
        case SettingsField::Kind::Value:
        case SettingsField::Kind::Layout:
            break;
        }
        // Dispatches on the member's type. Any member that is neither bool nor int is read as a
        // string.
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(loaded.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    loaded.*member = reg.readBool(section, name, defaults.*member);
                } else if constexpr (std::is_same_v<T, int>) {
                    const int value = reg.readInteger(section, name, defaults.*member);
                    // A number outside its row's range is held to the nearer end. For a row ranged
                    // 10 to 500, a stored 9000 loads as 500.
                    loaded.*member = field.range ? field.range->clamp(value) : value;
                } else {
                    loaded.*member = reg.readString(section, name, defaults.*member);
                }
            },
            field.member);
    }
    values = std::move(loaded);
    g_settingsLoaded = true;
}

bool saveValues(SettingsValues& values, SecretStore* secrets, std::optional<bool> windowMaximized)
{
    Registry::RegIniFile& reg = settingsKey();
    // One write of the hive file for the whole set.
    Registry::Batch batch(reg.hive());
    bool ok = true;
    // These changes land in the in-memory values before anything is written, so they stay even if
    // the write fails.
    if (windowMaximized)
        values.wasMAXd = *windowMaximized;
    if (!WebPassword::isWellFormed(values.wsPasswordHash))
        values.wsPasswordHash = WebPassword::defaultHash();

    // Ranks within the Viewbar block: vbAutoHide is 0, other rows are 1, vbAltStyle is 2 and
    // vbEnabled is 3.
    const auto viewbarOrder = [](const SettingsField* field) {
        // Within Viewbar: vbAutoHide first, vbAltStyle just before vbEnabled.
        switch (field->id) {
        case Setting::vbAutoHide:
            return 0;
        case Setting::vbAltStyle:
            return 2;
        case Setting::vbEnabled:
            return 3;
        default:
            return 1;
        }
    };
    // The table order, with the Viewbar block reordered as one piece.
    std::vector<const SettingsField*> order;
    std::vector<const SettingsField*> viewbar;
    // The first Viewbar row leaves a null placeholder in order, and every Viewbar row is collected
    // apart from the others.
    for (const SettingsField& field : SettingsFields()) {
        if (field.sectionName() == u"Viewbar"_s) {
            if (viewbar.empty())
                order.push_back(nullptr); // where the block goes
            viewbar.push_back(&field);
        } else {
            order.push_back(&field);
        }
    }
    // The sort is stable, so rows with the same rank keep their table order. Table rows vbEnabled,
    // vbScroll, vbAutoHide and vbAltStyle are written as vbAutoHide, vbScroll, vbAltStyle and
    // vbEnabled.
    std::stable_sort(viewbar.begin(), viewbar.end(),
        [&](const SettingsField* a, const SettingsField* b) { return viewbarOrder(a) < viewbarOrder(b); });
    const auto slot = std::find(order.begin(), order.end(), nullptr);
    // erase returns the placeholder's position, and the sorted block is inserted there.
    order.insert(order.erase(slot), viewbar.begin(), viewbar.end());

    for (const SettingsField* field : order) {
        const QString name = field->valueName();
        const QString section = field->sectionName();
        if (field->kind == SettingsField::Kind::Secret) {
            // Putting ok last means every later field is still written after one write fails.
            ok = saveSmtpPassword(reg, values.smtpPassword, secrets) && ok;
            continue;
        }
        if (field->kind == SettingsField::Kind::Hash) {
            ok = reg.writeString(section, name, values.wsPasswordHash) && ok;
            // The old scrambled value is removed on each save, which completes the migration done
            // in loadWebPasswordHash.
            reg.deleteKey(section, kWsPassword);
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(values.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    ok = reg.writeBool(section, name, values.*member) && ok;
                else if constexpr (std::is_same_v<T, int>)
                    ok = reg.writeInteger(section, name, values.*member) && ok;
                else
                    ok = reg.writeString(section, name, values.*member) && ok;
            },
            field->member);
    }
    // The commit runs before ok is looked at, so the batch is written even when some value failed.
    return batch.commit() && ok;
}

} // namespace

const SettingsValues& Settings()
{
    return currentValues();
}

void LoadSettings(bool advApiDefault, SecretStore* secrets)
{
    loadValues(currentValues(), advApiDefault, secrets);
}

bool SaveSettings(SecretStore* secrets, std::optional<bool> windowMaximized)
{
    return saveValues(currentValues(), secrets, windowMaximized);
}

// Comparing each member of before with after means a value the dialog did not touch never
// overwrites one the program changed while the dialog was open.
SettingsValues SettingsWithEdits(
    const SettingsValues& current, const SettingsValues& before, const SettingsValues& after)
{
    SettingsValues out = current;
    for (const SettingsField& field : SettingsFields()) {
        std::visit(
            [&](auto member) {
                if (before.*member != after.*member)
                    out.*member = after.*member;
            },
            field.member);
    }
    return out;
}

SettingsStore::SettingsStore(QObject* parent)
    : QObject(parent)
    , m_announced(m_values.get())
    , m_saveTimer(new QTimer(this))
{
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(kSaveDelayMs);
    connect(m_saveTimer, &QTimer::timeout, this, &SettingsStore::savePendingChanges);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::load(bool advApiDefault)
{
    // Dropping a queued write keeps the timer from saving values that the load is about to
    // replace.
    m_saveTimer->stop();
    m_savePending = false;
    loadValues(m_values.get(), advApiDefault, m_secrets);
    m_announced = m_values.get();
    // Every setting is named, because all of them may have changed.
    emit changed(SettingSet::all());
}

void SettingsStore::loadEndpoints()
{
    LoadEndpoints(m_endpoints.get(), SettingsReg());
}

void SettingsStore::loadColumns(bool advApi)
{
    LoadColumns(m_columns.get(), advApi, SettingsReg());
}

bool SettingsStore::save(std::optional<bool> windowMaximized)
{
    m_saveTimer->stop();
    // This write covers every pending change, so the timer is stopped and the pending flag is
    // cleared.
    m_savePending = false;
    const bool saved = saveValues(m_values.get(), m_secrets, windowMaximized);
    // Recorded, not followed: the window is as it is.
    m_announced.wasMAXd = m_values.get().wasMAXd;
    // saveValues may have replaced a malformed hash with the default one. Recording it here keeps
    // the next announce from naming that change.
    m_announced.wsPasswordHash = m_values.get().wsPasswordHash;
    return saved;
}

template <class T> bool SettingsStore::set(T SettingsValues::*member, const T& value)
{
    const SettingsField& field = FieldOf(member);
    T stored = value;
    if constexpr (std::is_same_v<T, int>) {
        if (field.range)
            stored = field.range->clamp(value);
    }
    SettingsValues& values = m_values.get();
    if (values.*member == stored)
        return false;
    values.*member = stored;
    scheduleSave();
    if (field.kind == SettingsField::Kind::Layout)
        m_announced.*member = stored; // the window shows it already
    else
        announce({ field.id });
    return true;
}

// The template is defined in this file, so only these three member types can be used from
// elsewhere.
template bool SettingsStore::set<bool>(bool SettingsValues::*, const bool&);
template bool SettingsStore::set<int>(int SettingsValues::*, const int&);
template bool SettingsStore::set<QString>(QString SettingsValues::*, const QString&);

bool SettingsStore::setValues(const SettingsValues& values)
{
    return takeValues(values, nullptr);
}

bool SettingsStore::setValues(
    const SettingsValues& values, const std::array<bool, kColumnCount>& visibleColumns)
{
    return takeValues(values, &visibleColumns);
}

bool SettingsStore::takeValues(
    const SettingsValues& values, const std::array<bool, kColumnCount>* visibleColumns)
{
    // Stored first, in one write of the settings file; only then announced. A write that fails
    // leaves the values as they were.
    const SettingsValues oldValues = m_values.get();
    const ColumnValues oldColumns = m_columns.get();
    const bool wasPending = m_savePending;
    SettingsValues& current = m_values.get();
    current = values;
    // Ints are clamped before the write, just as set and loading clamp them.
    for (const SettingsField& field : SettingsFields()) {
        if (const auto* member = std::get_if<int SettingsValues::*>(&field.member); member && field.range)
            current.** member = field.range->clamp(current.**member);
    }
    if (visibleColumns)
        m_columns.get().visible = *visibleColumns;
    bool saved = false;
    {
        Registry::Batch batch(settingsKey().hive());
        // save() clears m_savePending and stops the timer, which is why wasPending was captured
        // first.
        saved = save();
        if (visibleColumns)
            saved = SaveColumns(m_columns.get(), nullptr, SettingsReg()) && saved;
        saved = batch.commit() && saved;
    }
    if (!saved) {
        m_values.get() = oldValues;
        m_columns.get() = oldColumns;
        // On failure the values and columns are put back, and a setter's change that was still
        // waiting is scheduled again, because save() dropped it.
        if (wasPending)
            scheduleSave();
        return false;
    }
    // always is set so that the dialog's OK is announced even when it changed nothing.
    announce({}, true);
    if (m_columns.get().visible != oldColumns.visible)
        emit columnsChanged();
    return true;
}

void SettingsStore::announceAgain(const SettingSet& settings)
{
    announce(settings, true);
}

void SettingsStore::announce(const SettingSet& also, bool always)
{
    // A setter's own setting is added through also, so it is named even when m_announced already
    // held that value.
    SettingSet announced = DifferentSettings(m_announced, m_values.get());
    announced |= also;
    if (announced.isEmpty() && !always)
        return;
    m_announced = m_values.get();
    emit changed(announced);
}

bool SettingsStore::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= kColumnCount || m_columns.get().visible[size_t(column)] == visible)
        return false;
    // Nothing is written here; the file gets the change through writeColumns or setValues with
    // columns.
    m_columns.get().visible[size_t(column)] = visible;
    emit columnsChanged();
    return true;
}

void SettingsStore::setColumnPlaces(const ColumnSink& view)
{
    TakeColumnPlaces(m_columns.get(), view);
}

bool SettingsStore::writeColumns()
{
    return SaveColumns(m_columns.get(), nullptr, SettingsReg());
}

bool SettingsStore::flag(const QString& section, const QString& name, bool fallback) const
{
    return SettingsReg().readBool(section, name, fallback);
}

bool SettingsStore::setFlags(
    const QString& section, const QList<std::pair<QString, bool>>& flags, bool withValues)
{
    Registry::RegIniFile& reg = settingsKey();
    Registry::Batch batch(reg.hive());
    bool ok = true;
    for (const auto& [name, on] : flags)
        ok = reg.writeBool(section, name, on) && ok;
    if (withValues)
        ok = save() && ok;
    return batch.commit() && ok;
}

std::shared_ptr<SectionStorage> SettingsStore::sections(const QString& subKey) const
{
    QString path = QString::fromUtf16(kSettingsKeyPath);
    // A subkey is joined with a backslash, the separator the key path itself uses.
    if (!subKey.isEmpty())
        path += u'\\' + subKey;
    // The key is not touched now: the store may hand it out before the file may be read (the main
    // window is built before start-up loads the settings).
    return std::make_shared<Registry::RegIniFile>(
        Registry::RegIniFile::createdOnFirstUse(Registry::Hive::CurrentUser, path));
}

std::shared_ptr<RecordStorage> SettingsStore::records() const
{
    return std::make_shared<Registry::KeyRecords>(Registry::Hive::CurrentUser);
}

std::unique_ptr<SectionStorage::WriteHold> SettingsStore::holdWrites() const
{
    return settingsKey().holdWrites();
}

QString SettingsStore::fileName() const
{
    return Registry::hiveFileName(Registry::Hive::CurrentUser);
}

QStringList SettingsStore::fileNames()
{
    return { Registry::hiveFileName(Registry::Hive::CurrentUser),
        Registry::hiveFileName(Registry::Hive::LocalMachine) };
}

void SettingsStore::scheduleSave()
{
    // Settings that were never read are not written over.
    if (!SettingsLoaded())
        return;
    m_savePending = true;
    // A running timer is not restarted, so a burst of changes is written kSaveDelayMs after its
    // first change, not its last.
    if (!m_saveTimer->isActive())
        m_saveTimer->start();
}

void SettingsStore::savePendingChanges()
{
    // A load or an explicit save since the timer started has already handled the change.
    if (!m_savePending)
        return;
    // save() has cleared the pending flag, so a failed write is tried again only when another
    // change schedules it.
    if (!save())
        emit saveFailed();
}
