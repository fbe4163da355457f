#include "names/RecognizedNames.h"

using namespace Qt::StringLiterals;

const QString FriendlyNames::kEmptyMarker = u"quorvelEmptyString"_s;
const QString FriendlyNames::kUnknown = u"???"_s;

namespace {

const QString kHostKey = u"Hostname"_s;
const QString kIpKey = u"IP"_s;
const QString kPartialKey = u"partial"_s;

bool usable(const QString& value)
{
    return !value.isEmpty() && value != FriendlyNames::kEmptyMarker;
}

} // namespace

FriendlyNames::FriendlyNames(IniFile& ini)
    : m_ini(ini)
{
}

const std::vector<FriendlyNames::Entry>& FriendlyNames::reloadEntries()
{
    // Taken before reading, so a change made while reading is seen next time.
    const TextFile::Stamp now = TextFile::stamp(m_ini.fileName());
    if (m_parsed && now == m_stamp) {
        FriendlyNamesList = m_ini.sections();
        return m_entries;
    }
    m_readFailed = !m_ini.reload();
    if (m_readFailed && m_parsed)
        return m_entries; // not readable now: the last entries stay, and it is tried again next time
    m_stamp = m_ini.loadOutcome().mayWrite() ? now : TextFile::Stamp {};
    m_parsed = true;
    ++m_parses;
    FriendlyNamesList = m_ini.sections();
    m_entries.clear();
    m_entries.reserve(static_cast<size_t>(FriendlyNamesList.size()));
    for (const QString& section : std::as_const(FriendlyNamesList)) {
        m_entries.push_back(Entry { section, m_ini.readString(section, kHostKey, kUnknown),
            m_ini.readString(section, kIpKey, kUnknown), m_ini.readBool(section, kPartialKey, false) });
    }
    return m_entries;
}

bool FriendlyNames::matches(const Entry& entry, const TConnection& row)
{
    if (entry.partial) {
        return (usable(entry.ip) && row.RemoteIP.contains(entry.ip))
            || (usable(entry.host) && row.ResolvedRemoteHost.contains(entry.host));
    }
    return (usable(entry.ip) && row.RemoteIP == entry.ip)
        || (usable(entry.host) && row.ResolvedRemoteHost == entry.host);
}

void FriendlyNames::applyTo(const std::vector<Entry>& entries, TConnection& row)
{
    // The last matching section wins: search from the end.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (matches(*it, row)) {
            row.Recognized = it->name.left(kMaxNameLength);
            return;
        }
    }
}

FriendlyNames::Entry FriendlyNames::entryFor(const QString& name) const
{
    Entry e;
    e.name = name;
    if (!m_ini.sectionExists(name))
        return e;
    e.host = m_ini.readString(name, kHostKey, QString());
    e.ip = m_ini.readString(name, kIpKey, QString());
    e.partial = m_ini.readBool(name, kPartialKey, false);
    return e;
}

std::optional<QString> FriendlyNames::checkName(const QString& name, QString* error)
{
    const QString text = name.trimmed().left(kMaxNameLength).trimmed();
    QString why;
    if (text.isEmpty())
        why = u"Please enter a friendly name."_s;
    else if (text.contains(u']') || !IniFile::isSafeText(text))
        why = u"A friendly name cannot contain \"]\" or line breaks."_s;
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return text;
}

bool FriendlyNames::SaveFriendlyName(
    const QString& host, const QString& ip, const QString& name, bool partial, QString* error)
{
    const auto section = checkName(name, error);
    if (!section)
        return false;
    const QString hostValue = host.trimmed().isEmpty() ? kEmptyMarker : host.trimmed();
    const QString ipValue = ip.trimmed().isEmpty() ? kEmptyMarker : ip.trimmed();
    if (!IniFile::isSafeText(hostValue) || !IniFile::isSafeText(ipValue)) {
        if (error)
            *error = u"A host name or address cannot contain line breaks."_s;
        return false;
    }
    // Start from the file as it is now; never write over a file that could not be read.
    if (!m_ini.reload()) {
        if (error)
            *error = u"Could not read "_s + m_ini.fileName() + u"."_s;
        return false;
    }
    if (!m_ini.writeString(*section, kHostKey, hostValue) || !m_ini.writeString(*section, kIpKey, ipValue)
        || !m_ini.writeBool(*section, kPartialKey, partial)) {
        m_ini.reload();
        if (error)
            *error = u"The friendly name cannot be stored."_s;
        return false;
    }
    if (!m_ini.updateFile()) {
        if (error)
            *error = u"Could not write "_s + m_ini.fileName() + u"."_s;
        return false;
    }
    return true;
}

bool FriendlyNames::eraseName(const QString& name, QString* error)
{
    // "" is part of every text: stopping it would reset every row.
    if (name.isEmpty()) {
        if (error)
            *error = u"Please enter a friendly name."_s;
        return false;
    }
    FriendlyNamesList.removeAll(name);
    if (!m_ini.reload()) {
        if (error)
            *error = u"Could not read "_s + m_ini.fileName() + u"."_s;
        return false;
    }
    if (!m_ini.sectionExists(name))
        return true;
    m_ini.eraseSection(name);
    if (!m_ini.updateFile()) {
        if (error)
            *error = u"Could not write "_s + m_ini.fileName() + u"."_s;
        return false;
    }
    return true;
}
