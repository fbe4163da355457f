/*
 * Presents registry keys under one base path as an INI-style file, where each section is a subkey
 * and the empty section is the base key itself. Reads open keys without creating them and return
 * the default when the key or value is missing. Writes create the key, store every value as a
 * string, and go through Key, so each change is saved unless a Batch from holdWrites defers it.
 * KeyRecords keeps one binary record per key in its unnamed value.
 */
#include "core/settingsfile/Registry.h"

namespace Registry {

namespace {

    // A DWORD is reinterpreted as int, so 0xFFFFFFFF reads as -1. A string is trimmed and read as
    // decimal, so " 42 " gives 42 and "0x10" fails.
    std::optional<int> toInteger(const std::optional<Value>& value)
    {
        if (!value)
            return std::nullopt;
        if (value->type == ValueType::DWord)
            return static_cast<int>(value->dword);
        if (value->type != ValueType::String)
            return std::nullopt;
        bool ok = false;
        const int number = value->text.trimmed().toInt(&ok, 10);
        return ok ? std::optional<int>(number) : std::nullopt;
    }

} // namespace

RegIniFile::RegIniFile(Hive hive, QString path)
    : m_hive(hive)
    , m_path(std::move(path))
{
    // The constructor creates the base key at once. deferred skips that step, and
    // createdOnFirstUse postpones it to the first sectionPath call.
    Key::open(m_hive, m_path, true);
}

RegIniFile::RegIniFile(Deferred, Hive hive, QString path)
    : m_hive(hive)
    , m_path(std::move(path))
{
}

RegIniFile RegIniFile::deferred(Hive hive, QString path)
{
    return RegIniFile(Deferred {}, hive, std::move(path));
}

RegIniFile RegIniFile::createdOnFirstUse(Hive hive, QString path)
{
    RegIniFile ini(Deferred {}, hive, std::move(path));
    ini.m_createPending = true;
    return ini;
}

QString RegIniFile::sectionPath(const QString& section) const
{
    // Clearing the flag before opening makes the creation happen once, on the first access to any
    // section, even from const readers.
    if (m_createPending) {
        m_createPending = false;
        Key::open(m_hive, m_path, true);
    }
    return section.isEmpty() ? m_path : m_path + u'\\' + section;
}

QString RegIniFile::readString(const QString& section, const QString& name, const QString& def) const
{
    const auto key = Key::open(m_hive, sectionPath(section), false);
    return key ? key->readString(name, def) : def;
}

int RegIniFile::readInteger(const QString& section, const QString& name, int def) const
{
    const auto key = Key::open(m_hive, sectionPath(section), false);
    return key ? toInteger(key->value(name)).value_or(def) : def;
}

bool RegIniFile::readBool(const QString& section, const QString& name, bool def) const
{
    // Any nonzero integer is true, and a value that is not a number gives def.
    return readInteger(section, name, def ? 1 : 0) != 0;
}

bool RegIniFile::writeString(const QString& section, const QString& name, const QString& value)
{
    auto key = Key::open(m_hive, sectionPath(section), true);
    return key && key->writeString(name, value);
}

bool RegIniFile::writeInteger(const QString& section, const QString& name, int value)
{
    // Integers are stored as strings, which readInteger accepts along with DWORD values.
    return writeString(section, name, QString::number(value));
}

bool RegIniFile::writeBool(const QString& section, const QString& name, bool value)
{
    return writeString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool RegIniFile::sectionExists(const QString& section) const
{
    return Key::exists(m_hive, sectionPath(section));
}

QStringList RegIniFile::readSection(const QString& section) const
{
    const auto key = Key::open(m_hive, sectionPath(section), false);
    return key ? key->valueNames() : QStringList();
}

void RegIniFile::eraseSection(const QString& section)
{
    // The empty section is the base key itself, which is never erased here.
    if (!section.isEmpty())
        Key::deleteKey(m_hive, sectionPath(section));
}

void RegIniFile::deleteKey(const QString& section, const QString& name)
{
    if (auto key = Key::open(m_hive, sectionPath(section), false))
        key->deleteValue(name);
}

namespace {

    // Holds a Batch on the hive for its lifetime, so writes made in the meantime are saved
    // together on commit or on destruction.
    class BatchHold final : public SectionStorage::WriteHold {
    public:
        explicit BatchHold(Hive hive)
            : m_batch(hive)
        {
        }
        bool commit() override { return m_batch.commit(); }

    private:
        Batch m_batch;
    };

} // namespace

std::unique_ptr<SectionStorage::WriteHold> RegIniFile::holdWrites()
{
    return std::make_unique<BatchHold>(m_hive);
}

std::optional<QByteArray> KeyRecords::readRecord(const QString& name) const
{
    const std::optional<Key> key = Key::open(m_hive, name, false);
    if (!key)
        return std::nullopt;
    // The record is the key's unnamed value and must be binary; a value of any other type reads as
    // no record.
    const std::optional<Value> value = key->value(QString());
    if (!value || value->type != ValueType::Binary)
        return std::nullopt;
    return value->binary;
}

bool KeyRecords::writeRecord(const QString& name, const QByteArray& record)
{
    std::optional<Key> key = Key::open(m_hive, name, true);
    return key && key->writeBinary(QString(), record);
}

} // namespace Registry
