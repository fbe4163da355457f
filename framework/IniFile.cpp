// IMPLEMENTATION NOTES
// The whole file is held in memory as sections in file order, each with its entries in file order.
// A value is stored as the caller gave it; when it would not read back the same (blanks at either
// end, or a pair of surrounding double quotes), the file form wraps it in one pair of double quotes,
// which the reader removes again. Lines that cannot be represented (no "=", a key before any section,
// a control character, a broken section header) are skipped when reading, and counted, so a caller
// can tell a file that did not read cleanly. Duplicate sections are
// merged into the first; for a duplicate key the first one wins, as the classic profile functions do.
#include "framework/IniFile.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

#include "framework/SaveFile.h"
#include "framework/TextFile.h"
#include "framework/TextChars.h"

namespace {

// Values this short are held once however many sections repeat them.
constexpr qsizetype kSharedValueLength = 4;

QString foldKey(const QString& name)
{
    return name.toCaseFolded();
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool hasOuterBlank(const QString& text)
{
    return !text.isEmpty() && (isBlank(text.front()) || isBlank(text.back()));
}

bool isValidSectionName(const QString& name)
{
    return !name.isEmpty() && IniFile::isSafeText(name) && !name.contains(u']') && !hasOuterBlank(name);
}

// A key must also not look like a comment or a section header, or it would not read back.
bool isValidKey(const QString& key)
{
    return !key.isEmpty() && IniFile::isSafeText(key) && !key.contains(u'=') && !hasOuterBlank(key)
        && !key.startsWith(u';') && !key.startsWith(u'[');
}

bool isQuoted(const QString& text)
{
    return text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
}

QString encodeValue(const QString& value)
{
    if (hasOuterBlank(value) || isQuoted(value))
        return u'"' + value + u'"';
    return value;
}

QString decodeValue(const QString& raw)
{
    const QString text = raw.trimmed();
    if (isQuoted(text))
        return text.mid(1, text.size() - 2);
    return text;
}

std::optional<int> parseInteger(const QString& raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == u'-' || text.front() == u'+') {
        negative = text.front() == u'-';
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty() || text.front() == u'-' || text.front() == u'+')
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong signedValue = negative ? -value : value;
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<quint32>(value)); // "$FFFFFFFF" is -1, as classic code expects
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(signedValue);
}

} // namespace

IniFile::IniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
    reload();
}

bool IniFile::isSafeText(const QString& text)
{
    return std::none_of(text.begin(), text.end(), isBreakingChar);
}

bool IniFile::reload()
{
    TextFile::Text read = TextFile::readText(m_fileName);
    m_loadOutcome = read;
    if (read.missing())
        clear();
    else if (read.loaded())
        setText(read.text);
    // Unreadable or refused: what is held stays as it was.
    return read.mayWrite();
}

bool IniFile::updateFile() const
{
    return SaveFile::writeAtomically(m_fileName, toText().toUtf8());
}

void IniFile::rebuildIndex()
{
    m_index.clear();
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i)
        m_index.insert(NameKey { m_sections[size_t(i)].name }, i);
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    const auto it = m_index.constFind(NameKey { name });
    return it == m_index.cend() ? nullptr : &m_sections[size_t(*it)];
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto it = m_index.constFind(NameKey { name });
    return it == m_index.cend() ? nullptr : &m_sections[size_t(*it)];
}

IniFile::Section& IniFile::sectionForWrite(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    Section section;
    section.name = name;
    m_sections.push_back(std::move(section));
    m_index.insert(NameKey { m_sections.back().name }, qsizetype(m_sections.size()) - 1);
    return m_sections.back();
}

qsizetype IniFile::Section::position(const QString& key) const
{
    if (!index.isEmpty()) {
        const auto it = index.constFind(foldKey(key));
        return it == index.cend() ? -1 : *it;
    }
    // A few keys: compared in place (the same folding as foldKey), with no hash to keep per section.
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
        if (QStringView(entries[size_t(i)].key).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

IniFile::Entry* IniFile::Section::find(const QString& key)
{
    const qsizetype at = position(key);
    return at < 0 ? nullptr : &entries[size_t(at)];
}

const IniFile::Entry* IniFile::Section::find(const QString& key) const
{
    const qsizetype at = position(key);
    return at < 0 ? nullptr : &entries[size_t(at)];
}

void IniFile::Section::reindex()
{
    index.clear();
    if (entries.size() <= kScannedKeys)
        return;
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i)
        index.insert(foldKey(entries[size_t(i)].key), i);
}

void IniFile::Section::add(const QString& key, const QString& value)
{
    entries.push_back(Entry { key, value });
    if (!index.isEmpty())
        index.insert(foldKey(key), qsizetype(entries.size()) - 1);
    else if (entries.size() > kScannedKeys)
        reindex();
}

bool IniFile::Section::remove(const QString& key)
{
    const qsizetype at = position(key);
    if (at < 0)
        return false;
    entries.erase(entries.begin() + at);
    reindex();
    return true;
}

QStringList IniFile::sections() const
{
    QStringList names;
    names.reserve(qsizetype(m_sections.size()));
    for (const Section& s : m_sections)
        names.append(s.name);
    return names;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && s->find(key);
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries)
            result.append(e.key);
    }
    return result;
}

QStringList IniFile::sectionValues(const QString& section) const
{
    QStringList result;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries)
            result.append(e.key + u'=' + e.value);
    }
    return result;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = findSection(section);
    if (!s)
        return def;
    const Entry* e = s->find(key);
    return e ? e->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Section* s = findSection(section);
    const Entry* e = s ? s->find(key) : nullptr;
    if (!e)
        return def;
    return parseInteger(e->value).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (!isValidSectionName(section) || !isValidKey(key) || !isSafeText(value))
        return false;
    Section& s = sectionForWrite(section);
    if (Entry* e = s.find(key))
        e->value = value;
    else
        s.add(key, value);
    return true;
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString& section)
{
    const auto it = m_index.constFind(NameKey { section });
    if (it == m_index.cend())
        return;
    m_sections.erase(m_sections.begin() + *it);
    rebuildIndex();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = findSection(section))
        s->remove(key);
}

void IniFile::clear()
{
    m_sections.clear();
    m_index.clear();
    m_skippedLines = 0;
    m_firstSkippedLine = 0;
}

QString IniFile::toText() const
{
    QString text;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Entry& e : s.entries)
            text += e.key + u'=' + encodeValue(e.value) + QStringLiteral("\r\n");
    }
    return text;
}

void IniFile::setText(const QString& text)
{
    clear();
    // A key (or a short value such as "0" or "1") that many sections repeat is held once.
    QSet<QString> repeated;
    const auto shared = [&repeated](QStringView view) {
        const QString text = view.toString();
        return *repeated.insert(text);
    };
    Section* current = nullptr;
    qsizetype pos = 0;
    qsizetype lineNo = 0;
    const auto skip = [&] {
        if (m_skippedLines++ == 0)
            m_firstSkippedLine = lineNo;
    };
    if (text.startsWith(QChar(0xFEFF)))
        pos = 1;
    const qsizetype n = text.size();
    while (pos <= n) {
        ++lineNo;
        // CR LF, LF and a lone CR all end a line.
        qsizetype end = pos;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        QStringView line = QStringView(text).mid(pos, end - pos);
        pos = end + 1;
        if (end < n && text[end] == u'\r' && pos < n && text[pos] == u'\n')
            ++pos;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString name = close > 0 ? line.mid(1, close - 1).trimmed().toString() : QString();
            // Keys after a broken header are skipped rather than put into the section before it.
            current = isValidSectionName(name) ? &sectionForWrite(name) : nullptr;
            if (!current || !line.mid(close + 1).trimmed().isEmpty())
                skip();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0) {
            skip();
            continue;
        }
        const QString key = shared(line.left(eq).trimmed());
        QString value = decodeValue(line.mid(eq + 1).toString());
        if (value.size() <= kSharedValueLength)
            value = shared(value);
        if (!isValidKey(key) || !isSafeText(value) || current->find(key)) {
            skip();
            continue;
        }
        current->add(key, value);
    }
    // Sections are read once and seldom written: no room kept for growth.
    for (Section& section : m_sections)
        section.entries.shrink_to_fit();
    m_sections.shrink_to_fit();
}
