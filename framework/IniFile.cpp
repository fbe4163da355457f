// IMPLEMENTATION NOTES
// The whole file is held in memory as sections in file order, each with its entries in file order.
// The texts are UTF-8 in one buffer (each after its length), the entries of all sections one array
// of offsets in section order, and the sections are found by name through an open-addressing table;
// a key in its section by comparing in place (sections hold a few keys). Keys and short values that
// many sections repeat are held once. A replaced or erased text stays in the buffer until such texts
// fill half of it; then the buffer is written anew with the texts still named.
// A value is stored as the caller gave it; when it would not read back the same (blanks at either
// end, or a pair of surrounding double quotes), the file form wraps it in one pair of double quotes,
// which the reader removes again. Lines that cannot be represented (no "=", a key before any section,
// a control character, a broken section header) are skipped when reading, and counted, so a caller
// can tell a file that did not read cleanly. Duplicate sections are
// merged into the first; for a duplicate key the first one wins, as the classic profile functions do.
#include "framework/IniFile.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "framework/SaveFile.h"
#include "framework/TextFile.h"
#include "framework/TextChars.h"

namespace {

// Values this short are held once however many sections repeat them.
constexpr qsizetype kSharedValueLength = 4;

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
    clear();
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

// ----- the text buffer -----

IniFile::TextRef IniFile::addText(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto ref = TextRef(m_texts.size());
    // The length as a varint: seven bits a byte, low bits first.
    quint32 length = quint32(utf8.size());
    do {
        const char byte = char((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
        m_texts.append(byte);
        length >>= 7;
    } while (length != 0);
    m_texts.append(utf8);
    return ref;
}

QString IniFile::toString(QUtf8StringView held)
{
    const QByteArrayView bytes(held.data(), held.size());
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(held);
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QUtf8StringView IniFile::textAt(TextRef ref) const
{
    const char* p = m_texts.constData() + ref;
    quint32 length = 0;
    int shift = 0;
    for (;; ++p, shift += 7) {
        length |= quint32(uchar(*p) & 0x7F) << shift;
        if (!(uchar(*p) & 0x80))
            break;
    }
    return QUtf8StringView(p + 1, qsizetype(length));
}

void IniFile::dropped(TextRef ref)
{
    m_garbage += textAt(ref).size() + 1;
}

void IniFile::compactTexts()
{
    if (m_garbage < 4096 || m_garbage * 2 < m_texts.size())
        return;
    const QByteArray old = std::exchange(m_texts, QByteArray());
    QHash<TextRef, TextRef> moved; // a text named by many entries is copied once
    const auto move = [&](TextRef& ref) {
        const auto it = moved.constFind(ref);
        if (it != moved.cend()) {
            ref = *it;
            return;
        }
        const char* p = old.constData() + ref;
        qsizetype header = 1;
        quint32 length = 0;
        for (int shift = 0;; ++header, shift += 7) {
            length |= quint32(uchar(p[header - 1]) & 0x7F) << shift;
            if (!(uchar(p[header - 1]) & 0x80))
                break;
        }
        const auto now = TextRef(m_texts.size());
        m_texts.append(p, header + qsizetype(length));
        moved.insert(ref, now);
        ref = now;
    };
    m_texts.reserve(old.size() - m_garbage);
    TextRef empty = 0;
    move(empty); // the empty text stays first
    for (Section& section : m_sections)
        move(section.name);
    for (Entry& e : m_entries) {
        move(e.key);
        move(e.value);
    }
    m_texts.squeeze();
    m_garbage = 0;
}

// ----- sections and keys -----

namespace {

// Over the folded UTF-16 units, as the case-insensitive comparison folds them; the halves of a
// character beyond the 16-bit range are left out (their folding is not per half).
size_t foldedHash(QStringView text)
{
    size_t h = 0x9E3779B97F4A7C15ull;
    for (const QChar c : text) {
        if (!c.isSurrogate())
            h = (h ^ c.toCaseFolded().unicode()) * 0x100000001B3ull;
    }
    return h ^ (h >> 29);
}

bool sameIgnoringCase(QUtf8StringView held, QStringView text)
{
    return QAnyStringView::compare(held, text, Qt::CaseInsensitive) == 0;
}

} // namespace

void IniFile::indexSection(qsizetype position)
{
    const QString name = stringAt(m_sections[size_t(position)].name);
    const size_t mask = m_index.size() - 1;
    for (size_t i = foldedHash(name) & mask;; i = (i + 1) & mask) {
        if (m_index[i] == 0) {
            m_index[i] = quint32(position + 1);
            return;
        }
    }
}

void IniFile::rebuildIndex()
{
    size_t capacity = 16;
    while (capacity * 3 < m_sections.size() * 4 + 4)
        capacity *= 2;
    m_index.assign(capacity, 0);
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i)
        indexSection(i);
}

qsizetype IniFile::findSection(QStringView name) const
{
    const size_t mask = m_index.size() - 1;
    for (size_t i = foldedHash(name) & mask;; i = (i + 1) & mask) {
        const quint32 slot = m_index[i];
        if (slot == 0)
            return -1;
        if (sameIgnoringCase(textAt(m_sections[slot - 1].name), name))
            return qsizetype(slot - 1);
    }
}

qsizetype IniFile::findKey(const Section& section, QStringView key) const
{
    for (quint32 i = section.first; i < section.first + section.count; ++i) {
        if (sameIgnoringCase(textAt(m_entries[i].key), key))
            return qsizetype(i);
    }
    return -1;
}

qsizetype IniFile::sectionForWrite(const QString& name)
{
    const qsizetype found = findSection(name);
    if (found >= 0)
        return found;
    m_sections.push_back(Section { addText(name), quint32(m_entries.size()), 0 });
    const auto position = qsizetype(m_sections.size()) - 1;
    if (m_sections.size() * 4 > m_index.size() * 3)
        rebuildIndex();
    else
        indexSection(position);
    return position;
}

void IniFile::addEntry(qsizetype section, TextRef key, TextRef value)
{
    Section& s = m_sections[size_t(section)];
    const quint32 at = s.first + s.count;
    m_entries.insert(m_entries.begin() + at, Entry { key, value });
    ++s.count;
    for (size_t i = size_t(section) + 1; i < m_sections.size(); ++i)
        ++m_sections[i].first;
}

void IniFile::eraseEntries(qsizetype first, qsizetype count)
{
    for (qsizetype i = first; i < first + count; ++i) {
        dropped(m_entries[size_t(i)].key);
        dropped(m_entries[size_t(i)].value);
    }
    m_entries.erase(m_entries.begin() + first, m_entries.begin() + first + count);
}

std::optional<QUtf8StringView> IniFile::valueAt(qsizetype section, QStringView key) const
{
    const qsizetype at = findKey(m_sections[size_t(section)], key);
    if (at < 0)
        return std::nullopt;
    return textAt(m_entries[size_t(at)].value);
}

QStringList IniFile::sections() const
{
    QStringList names;
    names.reserve(qsizetype(m_sections.size()));
    for (const Section& s : m_sections)
        names.append(stringAt(s.name));
    return names;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const qsizetype s = findSection(section);
    return s >= 0 && findKey(m_sections[size_t(s)], key) >= 0;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    const qsizetype s = findSection(section);
    if (s >= 0) {
        const Section& sec = m_sections[size_t(s)];
        for (quint32 i = sec.first; i < sec.first + sec.count; ++i)
            result.append(stringAt(m_entries[i].key));
    }
    return result;
}

QStringList IniFile::sectionValues(const QString& section) const
{
    QStringList result;
    const qsizetype s = findSection(section);
    if (s >= 0) {
        const Section& sec = m_sections[size_t(s)];
        for (quint32 i = sec.first; i < sec.first + sec.count; ++i)
            result.append(stringAt(m_entries[i].key) + u'=' + stringAt(m_entries[i].value));
    }
    return result;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return def;
    const std::optional<QUtf8StringView> value = valueAt(s, key);
    return value ? toString(*value) : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const qsizetype s = findSection(section);
    const std::optional<QUtf8StringView> value = s >= 0 ? valueAt(s, key) : std::nullopt;
    if (!value)
        return def;
    return parseInteger(toString(*value)).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (!isValidSectionName(section) || !isValidKey(key) || !isSafeText(value))
        return false;
    ++m_generation;
    const qsizetype s = sectionForWrite(section);
    const qsizetype at = findKey(m_sections[size_t(s)], key);
    if (at >= 0) {
        Entry& e = m_entries[size_t(at)];
        if (QAnyStringView::equal(textAt(e.value), value))
            return true;
        dropped(e.value);
        e.value = addText(value);
        compactTexts();
    } else {
        const TextRef keyRef = addText(key);
        addEntry(s, keyRef, addText(value));
    }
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
    const qsizetype s = findSection(section);
    if (s < 0)
        return;
    ++m_generation;
    const Section gone = m_sections[size_t(s)];
    eraseEntries(gone.first, gone.count);
    dropped(gone.name);
    m_sections.erase(m_sections.begin() + s);
    for (size_t i = size_t(s); i < m_sections.size(); ++i)
        m_sections[i].first -= gone.count;
    rebuildIndex();
    compactTexts();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return;
    const qsizetype at = findKey(m_sections[size_t(s)], key);
    if (at < 0)
        return;
    ++m_generation;
    eraseEntries(at, 1);
    --m_sections[size_t(s)].count;
    for (size_t i = size_t(s) + 1; i < m_sections.size(); ++i)
        --m_sections[i].first;
    compactTexts();
}

void IniFile::clear()
{
    ++m_generation;
    m_sections.clear();
    m_entries.clear();
    m_texts.clear();
    addText(QStringView()); // offset 0: the empty text
    m_garbage = 0;
    rebuildIndex();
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
        text += u'[' + stringAt(s.name) + QStringLiteral("]\r\n");
        for (quint32 k = s.first; k < s.first + s.count; ++k) {
            const Entry& e = m_entries[k];
            text += stringAt(e.key) + u'=' + encodeValue(stringAt(e.value)) + QStringLiteral("\r\n");
        }
    }
    return text;
}

void IniFile::setText(const QString& text)
{
    clear();
    // A key (or a short value such as "0" or "1") that many sections repeat is held once.
    QHash<QString, TextRef> repeated;
    const auto shared = [&](const QString& t) {
        auto it = repeated.constFind(t);
        if (it == repeated.cend())
            it = repeated.insert(t, addText(t));
        return *it;
    };
    qsizetype current = -1;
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
            current = isValidSectionName(name) ? sectionForWrite(name) : -1;
            if (current < 0 || !line.mid(close + 1).trimmed().isEmpty())
                skip();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current < 0 || eq <= 0) {
            skip();
            continue;
        }
        const QString key = line.left(eq).trimmed().toString();
        const QString value = decodeValue(line.mid(eq + 1).toString());
        if (!isValidKey(key) || !isSafeText(value) || findKey(m_sections[size_t(current)], key) >= 0) {
            skip();
            continue;
        }
        const TextRef valueRef = value.size() <= kSharedValueLength ? shared(value) : addText(value);
        addEntry(current, shared(key), valueRef);
    }
    // Read once and seldom written: no room kept for growth.
    m_entries.shrink_to_fit();
    m_sections.shrink_to_fit();
    m_texts.squeeze();
}
