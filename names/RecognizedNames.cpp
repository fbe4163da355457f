/*
 * Reads the friendly-name INI sections into a matching index and writes them back. reload()
 * decides from the file stamp and the INI object's generation whether to parse again; index() then
 * rebuilds the per-position state and hands FriendlyNameIndex callbacks that read texts through
 * textOf. Texts needing no cleaning are never copied but read from the INI object as views. Every
 * write reloads first, keeps a copy of skipped lines, then changes the INI object and updates the
 * file.
 */
#include "names/RecognizedNames.h"

#include <algorithm>

#include "framework/KeptCopy.h"
#include "framework/TextChars.h"

using namespace Qt::StringLiterals;

const QString FriendlyNames::kEmptyMarker = u"quorvelEmptyString"_s;
const QString FriendlyNames::kUnknown = u"???"_s;

namespace {

const QString kHostKey = u"Hostname"_s;
const QString kIpKey = u"IP"_s;
const QString kPartialKey = u"partial"_s;

bool usable(const QString& value)
{
    // An empty text is part of every text, so without this an empty host or address in a partial
    // entry would match every row.
    return !value.isEmpty() && value != FriendlyNames::kEmptyMarker;
}

// Outside text as the list may show it (oneLineOutsideText); the text itself, shared, when it is
// clean already, as nearly every one is.
QString clean(const QString& text)
{
    // Gives back the same QString, sharing its data, when nothing needs changing; index() relies
    // on isSharedWith to tell a changed text from an unchanged one.
    const bool needed = std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return isBreakingChar(c) || isBidiControl(c); });
    return needed ? oneLineOutsideText(text) : text;
}

} // namespace

FriendlyNames::FriendlyNames(IniFile& ini)
    : m_ini(ini)
{
}

int FriendlyNames::reload()
{
    // Taken before reading, so a change made while reading is seen next time.
    const TextFile::Stamp now = TextFile::stamp(m_ini.fileName());
    // A hit needs an earlier parse, an unchanged file stamp and no in-memory change to the INI
    // object since it was indexed.
    if (m_parsed && now == m_stamp && m_generation == m_ini.generation())
        return m_count;
    m_readFailed = !m_ini.reload();
    // A failed read with no earlier parse falls through and indexes whatever the INI object holds.
    if (m_readFailed && m_parsed) {
        // Not readable now: the last entries stay, and it is tried again next time (the INI
        // object holds them, as it was last read or changed).
        if (m_generation != m_ini.generation())
            index();
        return m_count;
    }
    // The stamp of this read is kept only when the load outcome allows writing; otherwise a
    // default-constructed stamp is stored.
    m_stamp = m_ini.loadOutcome().mayWrite() ? now : TextFile::Stamp {};
    m_parsed = true;
    ++m_parses;
    index();
    return m_count;
}

void FriendlyNames::index()
{
    m_generation = m_ini.generation();
    m_count = int(m_ini.sectionCount());
    // Both hashes are keyed by section position, which a new parse can shift, so they are emptied
    // instead of updated.
    m_cleaned.clear();
    m_rowNames.clear();
    m_partial.assign(size_t(m_count), false);
    for (int i = 0; i < m_count; ++i) {
        const QString name = IniFile::toString(m_ini.sectionNameAt(i));
        const std::optional<QUtf8StringView> host = m_ini.valueAt(i, kHostKey);
        const std::optional<QUtf8StringView> ip = m_ini.valueAt(i, kIpKey);
        const bool partial = m_ini.readBool(name, kPartialKey, false);
        m_partial[size_t(i)] = partial;
        const Entry read { name, host ? IniFile::toString(*host) : kUnknown,
            ip ? IniFile::toString(*ip) : kUnknown, partial };
        const Entry cleaned { clean(read.name), clean(read.host), clean(read.ip), partial };
        // Only entries where cleaning changed at least one text are stored: a host holding a line
        // break gets a cleaned copy here, while an all-plain entry stores nothing and textOf reads
        // it from the INI object.
        if (!cleaned.name.isSharedWith(read.name) || !cleaned.host.isSharedWith(read.host)
            || !cleaned.ip.isSharedWith(read.ip))
            m_cleaned.insert(i, cleaned);
    }
    // The callbacks read through this object, so the index holds only while m_cleaned and the INI
    // object keep the state indexed here; the next index() rebuilds it.
    m_index.build(
        m_count, [this](int entry, bool host) { return textOf(entry, host); },
        [this](int entry) { return bool(m_partial[size_t(entry)]); }, kEmptyMarker);
}

QAnyStringView FriendlyNames::textOf(int entry, bool host) const
{
    // The view points into storage of m_cleaned or the INI object, so it must not be kept past the
    // next change to either.
    const auto cleaned = m_cleaned.constFind(entry);
    if (cleaned != m_cleaned.cend())
        return host ? QAnyStringView(cleaned->host) : QAnyStringView(cleaned->ip);
    const std::optional<QUtf8StringView> value = m_ini.valueAt(entry, host ? kHostKey : kIpKey);
    return value ? QAnyStringView(*value) : QAnyStringView(kUnknown);
}

FriendlyNames::Entry FriendlyNames::entryAt(int entry) const
{
    const auto cleaned = m_cleaned.constFind(entry);
    if (cleaned != m_cleaned.cend())
        return *cleaned;
    // With no cleaned copy, none of the entry's texts needed cleaning, so the raw name already is
    // its cleaned form.
    return Entry { IniFile::toString(m_ini.sectionNameAt(entry)), textOf(entry, true).toString(),
        textOf(entry, false).toString(), bool(m_partial[size_t(entry)]) };
}

const QString& FriendlyNames::rowName(int entry) const
{
    auto it = m_rowNames.constFind(entry);
    if (it == m_rowNames.cend())
        it = m_rowNames.insert(entry, entryAt(entry).name.left(kMaxNameLength));
    return *it;
}

std::vector<FriendlyNames::Entry> FriendlyNames::reloadEntries()
{
    const int count = reload();
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(entryAt(i));
    return entries;
}

QStringList FriendlyNames::FriendlyNamesList() const
{
    QStringList names;
    // Uses the INI object as last read, without reload(), so it can lag behind the file.
    const auto count = m_ini.sectionCount();
    names.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        names.append(clean(IniFile::toString(m_ini.sectionNameAt(i))));
    return names;
}

bool FriendlyNames::matches(const Entry& entry, const TConnection& row)
{
    if (entry.partial) {
        return (usable(entry.ip) && row.RemoteIP.contains(entry.ip))
            || (usable(entry.host) && row.ResolvedRemoteHost().contains(entry.host));
    }
    return (usable(entry.ip) && row.RemoteIP == entry.ip)
        || (usable(entry.host) && row.ResolvedRemoteHost() == entry.host);
}

void FriendlyNames::applyTo(TConnection& row) const
{
    // The last matching section wins: the index gives the highest matching entry.
    const int best = m_index.bestMatch(row.RemoteIP, row.ResolvedRemoteHost());
    if (best >= 0) {
        const QString& name = rowName(best);
        // Assigning only when the row does not already share this text leaves rows untouched on
        // repeated applies.
        if (!row.Recognized.isSharedWith(name))
            row.Recognized = name;
    }
}

QString FriendlyNames::sectionOf(const QString& name) const
{
    if (m_ini.sectionExists(name))
        return name;
    // Names are shown cleaned, so a name not found as typed is looked for among cleaned section
    // names, the first equal one winning; with none, the name comes back and sectionExists fails
    // for the caller.
    for (const QString& section : m_ini.sections()) {
        if (clean(section) == name)
            return section;
    }
    return name;
}

FriendlyNames::Entry FriendlyNames::entryFor(const QString& name) const
{
    Entry e;
    e.name = name;
    const QString section = sectionOf(name);
    if (!m_ini.sectionExists(section))
        return e;
    // A missing key reads as an empty text here.
    e.host = clean(m_ini.readString(section, kHostKey, QString()));
    e.ip = clean(m_ini.readString(section, kIpKey, QString()));
    e.partial = m_ini.readBool(section, kPartialKey, false);
    return e;
}

std::optional<QString> FriendlyNames::checkName(const QString& name, QString* error)
{
    // Trimmed again after the cut, since cutting can leave a trailing blank: 254 letters, a space
    // and more letters give the 254 letters. A "]" would end the section header early once
    // written.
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

bool FriendlyNames::keepSkippedLines(QString* error, QString* note) const
{
    QString why;
    if (KeptCopy::keepSkippedLines(m_ini, &why, note))
        return true;
    if (error)
        *error = u"Nothing was written: "_s + why + u'.';
    return false;
}

bool FriendlyNames::SaveFriendlyName(
    const QString& host, const QString& ip, const QString& name, bool partial, QString* error, QString* note)
{
    if (note)
        note->clear();
    const auto section = checkName(name, error);
    if (!section)
        return false;
    // An empty field is stored as the marker, so the key is written and reads back as matching
    // nothing.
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
    if (!keepSkippedLines(error, note))
        return false;
    if (!m_ini.writeString(*section, kHostKey, hostValue) || !m_ini.writeString(*section, kIpKey, ipValue)
        || !m_ini.writeBool(*section, kPartialKey, partial)) {
        // Reloads from the file so the INI object does not keep a half-written section.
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

bool FriendlyNames::eraseName(const QString& name, QString* error, QString* note)
{
    if (note)
        note->clear();
    // "" is part of every text: stopping it would reset every row.
    if (name.isEmpty()) {
        if (error)
            *error = u"Please enter a friendly name."_s;
        return false;
    }
    if (!m_ini.reload()) {
        if (error)
            *error = u"Could not read "_s + m_ini.fileName() + u"."_s;
        return false;
    }
    const QString section = sectionOf(name);
    // A name without a section is not an error: nothing is written and no copy is kept.
    if (!m_ini.sectionExists(section))
        return true;
    if (!keepSkippedLines(error, note))
        return false;
    m_ini.eraseSection(section);
    if (!m_ini.updateFile()) {
        if (error)
            *error = u"Could not write "_s + m_ini.fileName() + u"."_s;
        return false;
    }
    return true;
}
