/*
 * Stores the tuning values in an INI file and reads the file again before every query or change,
 * so nothing works from stale contents. Each change goes through write(): it reloads, lets a
 * lambda edit the in-memory INI, then saves everything in one updateFile() call. A failed reload
 * stops the change before the lambda runs. m_problem is the shared state: reload() sets or clears
 * it, and write() overwrites it after a failed save.
 */
#include "tuner/TunerStore.h"

#include "platform/Paths.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSettings = u"Settings"_s;
const QString kRecorded = u"OriginalSettingsRecorded"_s;
const QString kAdapter = u"MTUAdapter"_s;
} // namespace

QString TunerStore::defaultFileName()
{
    return Paths::configDir() + u"/Kestrune1.ini"_s;
}

TunerStore::TunerStore(QString fileName)
    : m_ini(std::move(fileName))
{
    // Reading at once makes problem() meaningful before the first call.
    reload();
}

QString TunerStore::userSection(int slot)
{
    return u"User Setting "_s + QString::number(slot);
}

QString TunerStore::originalSection()
{
    return u"Original Settings"_s;
}

bool TunerStore::reload()
{
    if (!m_ini.reload()) {
        // A clause of the dialog's sentences, as the others are: without the reader's full stop.
        m_problem = m_ini.loadOutcome().reason;
        // Only one trailing full stop is removed; the rest of the reason stays as given.
        if (m_problem.endsWith(u'.'))
            m_problem.chop(1);
        return false;
    }
    if (m_ini.skippedLines() > 0) {
        // Writing it back would drop those lines, and with them maybe a slot.
        m_problem = QString::number(m_ini.skippedLines())
            + u" line(s) could not be read, the first at line "_s + QString::number(m_ini.firstSkippedLine());
        return false;
    }
    // A clean read also forgets the reason left by an earlier failed save.
    m_problem.clear();
    return true;
}

bool TunerStore::write(const std::function<void()>& change)
{
    if (!reload())
        return false;
    // The change edits what was just read, so keys in the file that it does not touch are kept.
    change();
    if (!m_ini.updateFile()) {
        reload(); // what is held is again what the file holds
        // This is set after reload(), because a clean reload clears m_problem.
        m_problem = u"it could not be written"_s;
        return false;
    }
    return true;
}

TuningValues TunerStore::load(const QString& section)
{
    reload();
    TuningValues v;
    for (int i = 0; i < kTuningFieldCount; ++i) {
        const auto f = TuningField(i);
        fieldRef(v, f) = m_ini.readInteger(section, fieldName(f), 1);
    }
    return v;
}

bool TunerStore::save(const QString& section, const TuningValues& values)
{
    return write([&] {
        for (int i = 0; i < kTuningFieldCount; ++i) {
            const auto f = TuningField(i);
            m_ini.writeInteger(section, fieldName(f), fieldValue(values, f));
        }
    });
}

bool TunerStore::originalSettingsRecorded()
{
    reload();
    return m_ini.readBool(kSettings, kRecorded, false);
}

bool TunerStore::recordOriginalSettings(const TuningValues& values, const QString& adapter)
{
    return write([&] {
        for (int i = 0; i < kTuningFieldCount; ++i) {
            const auto f = TuningField(i);
            m_ini.writeInteger(originalSection(), fieldName(f), fieldValue(values, f));
        }
        // With an empty adapter the key is not written, so an adapter name already in the section
        // stays.
        if (!adapter.isEmpty())
            m_ini.writeString(originalSection(), kAdapter, adapter);
        // The flag is saved by the same updateFile() call as the values.
        m_ini.writeBool(kSettings, kRecorded, true);
    });
}

QString TunerStore::originalAdapter()
{
    reload();
    return m_ini.readString(originalSection(), kAdapter, QString());
}

QString TunerStore::makerWebsite()
{
    reload();
    return m_ini.readString(kSettings, u"MakerWebsite"_s, QString());
}
