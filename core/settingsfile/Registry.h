#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "framework/SettingsStorage.h"

// The registry store that stands in for the Windows registry.
// One file per hive under the config folder ($QRV_CONFIG, else $XDG_CONFIG_HOME/quorvel, mode 0700;
// files 0600). Key paths use "\" separators ("\SOFTWARE\Quorvel Professional 5\Settings");
// key and value names compare case-insensitively and keep the case they were created with.
// Values are typed (string, DWORD, binary); the empty value name is the key's default value.
// All users in the process share one in-memory copy per hive; every change is written at once,
// atomically (temporary file, fsync, rename). A file that does not parse is renamed to a kept copy
// "*.bad-<date>" (an earlier copy is never replaced), reported once through Problems::report, and
// the hive starts empty. A file that cannot be read is reported the same way but left as it is:
// the hive starts empty and is not saved for the rest of the session (writes return false).
namespace Registry {

enum class Hive {
    CurrentUser,
    LocalMachine,
};

enum class ValueType {
    String,
    DWord,
    Binary,
};

struct Value {
    ValueType type = ValueType::String;
    QString text; // String
    quint32 dword = 0; // DWord
    QByteArray binary; // Binary
};

// A key opened on a path of a hive. Cheap to copy; all copies see the same data.
class Key final {
public:
    // Opens the key; with create, missing keys on the path are created.
    // Returns nullopt when the key does not exist and create is false.
    static std::optional<Key> open(Hive hive, const QString& path, bool create);
    static bool exists(Hive hive, const QString& path);
    // Deletes the key with all its subkeys and values. False when it did not exist.
    static bool deleteKey(Hive hive, const QString& path);

    const QString& path() const { return m_path; }
    Hive hive() const { return m_hive; }

    QStringList subKeys() const;
    QStringList valueNames() const;
    bool hasValue(const QString& name) const;
    std::optional<Value> value(const QString& name) const;

    // Typed reads: the default when the value is missing or of another type.
    QString readString(const QString& name, const QString& def = {}) const;
    quint32 readDWord(const QString& name, quint32 def = 0) const;
    QByteArray readBinary(const QString& name) const;

    // Writes return false when the hive file could not be saved (the change is then kept in memory).
    bool writeString(const QString& name, const QString& value);
    bool writeDWord(const QString& name, quint32 value);
    bool writeBinary(const QString& name, const QByteArray& value);
    bool deleteValue(const QString& name);

private:
    Key(Hive hive, QString path);
    Hive m_hive;
    QString m_path;
};

// An INI-style view of a key: a section is a subkey, a setting is a string value in it.
// This is how the program reads and writes its settings, and what the settings store hands the
// controls as their SectionStorage.
class RegIniFile final : public SectionStorage {
public:
    // Opens (creating when missing) the key at path.
    RegIniFile(Hive hive, QString path);
    // A view that touches no file until it is used (a read of a missing key gives the default,
    // a write creates it): safe to build inside a static initialiser, since loading the hive may
    // report a problem.
    static RegIniFile deferred(Hive hive, QString path);
    // A view that creates its key when it is first used, read or written, not when it is built:
    // what the settings store hands a control, which may be built before the file may be read.
    static RegIniFile createdOnFirstUse(Hive hive, QString path);

    QString readString(const QString& section, const QString& name, const QString& def) const override;
    // Reads a string value as a decimal integer (a DWORD value as it is); missing or not a number
    // gives def.
    int readInteger(const QString& section, const QString& name, int def) const override;
    bool readBool(const QString& section, const QString& name, bool def) const override;

    bool writeString(const QString& section, const QString& name, const QString& value) override;
    bool writeInteger(const QString& section, const QString& name, int value) override;
    bool writeBool(const QString& section, const QString& name, bool value) override;

    bool sectionExists(const QString& section) const override;
    QStringList readSection(const QString& section) const override; // value names in the section
    void eraseSection(const QString& section) override;
    void deleteKey(const QString& section, const QString& name) override;
    // A Batch of the key's hive.
    std::unique_ptr<WriteHold> holdWrites() override;

    Hive hive() const { return m_hive; }
    const QString& path() const { return m_path; }

private:
    struct Deferred { };
    RegIniFile(Deferred, Hive hive, QString path);
    // The key path of a section; creates the key first when it waits for its first use.
    QString sectionPath(const QString& section) const;
    Hive m_hive;
    QString m_path;
    mutable bool m_createPending = false;
};

// Records kept as the binary default value of a key of a hive: a record's name is the key's path.
class KeyRecords final : public RecordStorage {
public:
    explicit KeyRecords(Hive hive)
        : m_hive(hive)
    {
    }
    // The key's default value when it is binary; nullopt when the key or the value is missing.
    std::optional<QByteArray> readRecord(const QString& name) const override;
    // Creates the key when missing.
    bool writeRecord(const QString& name, const QByteArray& record) override;

private:
    Hive m_hive;
};

// Holds back the file writes of a hive while it lives, so a run of changes (saving every setting)
// costs one atomic write. Writes made meanwhile return true; commit() or the destructor saves.
// Batches nest; the outermost one saves.
class Batch final {
public:
    explicit Batch(Hive hive);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Saves now if this is the outermost batch and something changed. False when the save failed.
    bool commit();

private:
    std::shared_ptr<void> m_data;
    bool m_open = true;
};

// Drops the in-memory copies so the next open re-reads the files (tests point QRV_CONFIG elsewhere).
void resetForTesting();
// The file that holds a hive.
QString hiveFileName(Hive hive);

} // namespace Registry
