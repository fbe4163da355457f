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
}

QString TunerStore::userSection(int slot)
{
    return u"User Setting "_s + QString::number(slot);
}

QString TunerStore::originalSection()
{
    return u"Original Settings"_s;
}

TuningValues TunerStore::load(const QString& section)
{
    m_ini.reload();
    TuningValues v;
    for (int i = 0; i < kTuningFieldCount; ++i) {
        const auto f = TuningField(i);
        fieldRef(v, f) = m_ini.readInteger(section, fieldName(f), 1);
    }
    return v;
}

bool TunerStore::save(const QString& section, const TuningValues& values)
{
    m_ini.reload();
    for (int i = 0; i < kTuningFieldCount; ++i) {
        const auto f = TuningField(i);
        m_ini.writeInteger(section, fieldName(f), fieldValue(values, f));
    }
    return m_ini.updateFile();
}

bool TunerStore::originalSettingsRecorded()
{
    m_ini.reload();
    return m_ini.readBool(kSettings, kRecorded, false);
}

bool TunerStore::recordOriginalSettings(const TuningValues& values, const QString& adapter)
{
    m_ini.reload();
    for (int i = 0; i < kTuningFieldCount; ++i) {
        const auto f = TuningField(i);
        m_ini.writeInteger(originalSection(), fieldName(f), fieldValue(values, f));
    }
    if (!adapter.isEmpty())
        m_ini.writeString(originalSection(), kAdapter, adapter);
    m_ini.writeBool(kSettings, kRecorded, true);
    return m_ini.updateFile();
}

QString TunerStore::originalAdapter()
{
    m_ini.reload();
    return m_ini.readString(originalSection(), kAdapter, QString());
}

QString TunerStore::makerWebsite()
{
    m_ini.reload();
    return m_ini.readString(kSettings, u"MakerWebsite"_s, QString());
}
