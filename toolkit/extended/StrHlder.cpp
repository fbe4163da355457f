/*
 * Holds a list of text lines with optional case-insensitive sorting and duplicate rules. It also
 * tracks the macro names found in the text and converts the lines to and from a keyed stored form.
 * Every edit runs changing(), then the mutation, then changed(). changed() rescans the whole text
 * with ScanMacroNames and then emits OnChange; the loading flag suppresses both events and the
 * scan until EndLoading. TMacros is a name-unique, case-insensitive collection that rescan
 * rebuilds each time, carrying over only the values of macros whose names remain.
 */
#include "toolkit/extended/StrHlder.h"

#include <algorithm>

#include "toolkit/extended/exStrUtils.h"

// ---- TMacro / TMacros ----

QString TMacro::Text() const
{
    QString text = m_value.toString();
    // The handler may rewrite the text derived from the value.
    if (OnGetText)
        OnGetText(*this, text);
    return text;
}

int TMacros::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        // This is a linear, case-insensitive search. Names are unique under this comparison, so
        // the first match is the only one.
        if (m_items[i].m_name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

TMacro* TMacros::FindMacro(const QString& name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

const TMacro* TMacros::FindMacro(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

TMacro& TMacros::Add(const QString& name)
{
    if (IndexOf(name) >= 0)
        throw EDuplicateName();
    m_items.emplace_back();
    m_items.back().m_name = name;
    return m_items.back();
}

void TMacros::SetName(int index, const QString& name)
{
    const int other = IndexOf(name);
    // Renaming a macro to its own name, or changing only its case, is allowed because the match is
    // the same index.
    if (other >= 0 && other != index)
        throw EDuplicateName();
    m_items[size_t(index)].m_name = name;
}

void TMacros::AssignValues(const TMacros& source)
{
    for (const TMacro& macro : source.m_items) {
        // Macros of source with no match here are ignored; no macro is added.
        if (TMacro* mine = FindMacro(macro.m_name))
            mine->m_value = macro.m_value;
    }
}

// ---- the scanner ----

namespace {

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

bool isDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u',':
    case u';':
    case u')':
    case u'\r':
    case u'\n':
    case u'.':
        return true;
    default:
        return false;
    }
}

QString stripPair(QString name, QChar quote)
{
    // Each end is stripped on its own, so "'a" becomes "a" as well.
    if (name.startsWith(quote))
        name.remove(0, 1);
    if (name.endsWith(quote))
        name.chop(1);
    return name;
}

} // namespace

QStringList ScanMacroNames(const QString& text, QChar macroChar)
{
    QStringList names;
    if (macroChar.isNull())
        return names;
    bool inQuote = false;
    const qsizetype len = text.size();
    qsizetype i = 0;
    while (i < len) {
        const QChar c = text[i];
        if (isQuote(c)) {
            // One flag serves both quote kinds, so a ' can close a " opened earlier.
            inQuote = !inQuote;
            ++i;
            continue;
        }
        if (inQuote || c != macroChar) {
            ++i;
            continue;
        }
        // A doubled macro character is skipped as text and starts no name.
        if (i + 1 < len && text[i + 1] == macroChar) {
            i += 2; // a literal macro character
            continue;
        }
        // A name: up to the next delimiter outside quotes, quotes inside it toggling the state.
        qsizetype j = i + 1;
        // With '%', in "%'my name' x" the first quote turns inQuote on and the space inside is
        // passed over. The closing quote turns it off, the next space ends the name, and stripping
        // leaves my name. The quote state reached here carries on past the name.
        while (j < len) {
            const QChar ch = text[j];
            if (isQuote(ch))
                inQuote = !inQuote;
            else if (!inQuote && isDelimiter(ch))
                break;
            ++j;
        }
        const QString name
            = stripPair(stripPair(text.mid(i + 1, j - i - 1), QLatin1Char('\'')), QLatin1Char('"'));
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
        i = j;
    }
    return names;
}

// ---- TStrHolder ----

TStrHolder::TStrHolder(QObject* owner)
    : QObject(owner)
{
}

TStrHolder::~TStrHolder() = default;

QString TStrHolder::Text() const
{
    QString text;
    // Every line, the last included, ends in CR LF, so an empty holder gives an empty string.
    for (const QString& line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TStrHolder::changing()
{
    if (!m_loading)
        emit OnChanging();
}

void TStrHolder::changed()
{
    if (m_loading)
        return;
    // The scan runs before OnChange, so handlers already see the new macros.
    rescan();
    emit OnChange();
}

void TStrHolder::rescan()
{
    if (m_macroChar.isNull())
        return;
    const QStringList names = ScanMacroNames(Text(), m_macroChar);
    TMacros fresh;
    for (const QString& name : names) {
        // Add cannot raise here, because the scanned names are already unique without regard to
        // case. Only values carry over; an OnGetText handler of the old macro does not.
        TMacro& macro = fresh.Add(name);
        if (const TMacro* old = m_macros.FindMacro(name))
            macro.SetValue(old->Value());
    }
    m_macros = std::move(fresh);
}

void TStrHolder::EndLoading()
{
    // The scan skipped during loading is done once here; no OnChange is sent.
    m_loading = false;
    rescan();
}

void TStrHolder::SetText(const QString& text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF is folded first, so it does not count as two breaks.
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    // "a\r\nb\r\n" splits into a, b and an empty piece, and only a and b are kept. So
    // SetText(Text()) gives back the same lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetStrings(lines);
}

void TStrHolder::SetStrings(const QStringList& lines)
{
    changing();
    m_lines.clear();
    if (m_sorted) {
        const bool wasLoading = m_loading;
        m_loading = true; // one change for the whole assignment
        // When sorted, each line goes through Add, so it is placed in order and duplicates follow
        // the Duplicates rule.
        for (const QString& line : lines)
            Add(line);
        m_loading = wasLoading;
    } else {
        m_lines = lines;
    }
    changed();
}

int TStrHolder::findSorted(const QString& line, bool* found) const
{
    const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), line,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    *found = it != m_lines.end() && it->compare(line, Qt::CaseInsensitive) == 0;
    return int(it - m_lines.begin());
}

int TStrHolder::Add(const QString& line)
{
    int index = Count();
    if (m_sorted) {
        bool found = false;
        index = findSorted(line, &found);
        if (found) {
            if (m_duplicates == TDuplicates::dupIgnore)
                return -1;
            if (m_duplicates == TDuplicates::dupError)
                throw EDuplicateName();
        }
    }
    changing();
    m_lines.insert(index, line);
    changed();
    return index;
}

void TStrHolder::Insert(int index, const QString& line)
{
    if (m_sorted)
        throw EInvalidOperation(QStringLiteral("Operation not allowed on sorted string list"));
    changing();
    // Out-of-range indexes are clamped: -5 inserts at 0, and anything past the end appends.
    m_lines.insert(qBound(0, index, Count()), line);
    changed();
}

void TStrHolder::Delete(int index)
{
    // Invalid indexes are ignored, and no events are sent.
    if (index < 0 || index >= Count())
        return;
    changing();
    m_lines.removeAt(index);
    changed();
}

void TStrHolder::Put(int index, const QString& line)
{
    if (index < 0 || index >= Count())
        return;
    if (m_sorted)
        throw EInvalidOperation(QStringLiteral("Operation not allowed on sorted string list"));
    changing();
    m_lines[index] = line;
    changed();
}

void TStrHolder::Clear()
{
    // Clearing an empty holder sends no events.
    if (m_lines.isEmpty())
        return;
    changing();
    m_lines.clear();
    changed();
}

void TStrHolder::SetCapacity(int capacity)
{
    m_capacity = std::max(capacity, 0);
    m_lines.reserve(m_capacity);
}

void TStrHolder::SetSorted(bool sorted)
{
    if (m_sorted == sorted)
        return;
    m_sorted = sorted;
    // Turning sorting off leaves the order as it is and sends no events. stable_sort keeps lines
    // that are equal without regard to case in their old order.
    if (sorted) {
        changing();
        std::stable_sort(m_lines.begin(), m_lines.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        changed();
    }
}

void TStrHolder::SetMacroChar(QChar ch)
{
    if (ch == m_macroChar)
        return;
    m_macroChar = ch;
    // While loading, the scan is left to EndLoading.
    if (!m_loading) {
        if (ch.isNull())
            m_macros.Clear();
        else
            rescan();
    }
}

TStrHolderData TStrHolder::WriteData(const TStrHolder* ancestor) const
{
    TStrHolderData data;
    if (!ancestor)
        data.InternalVer = 1;
    bool write = !m_lines.isEmpty() || !m_key.isEmpty();
    if (ancestor) {
        // The key is compared exactly but the lines without regard to case, so a change of letter
        // case alone in a line is not written.
        bool differs = ancestor->Count() != Count() || ancestor->KeyString() != m_key;
        for (int i = 0; !differs && i < Count(); ++i)
            differs = ancestor->Strings()[i].compare(m_lines[i], Qt::CaseInsensitive) != 0;
        write = differs;
    }
    if (write) {
        QStringList items;
        items.reserve(m_lines.size() + 1);
        // The key goes first in clear; each line follows, encoded with it.
        items.append(m_key);
        for (const QString& line : m_lines)
            items.append(exStrUtils::XorEncode(m_key, line));
        data.StrData = items;
    }
    return data;
}

void TStrHolder::ReadData(const TStrHolderData& data)
{
    if (!data.StrData || data.StrData->isEmpty())
        return;
    const QStringList& items = *data.StrData;
    // A missing InternalVer counts as 0 and selects the older per-character form.
    const bool hexForm = data.InternalVer.value_or(0) >= 1;
    m_key = items.first();
    QStringList lines;
    lines.reserve(items.size() - 1);
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (hexForm)
            lines.append(exStrUtils::XorDecode(m_key, items[i]));
        else
            lines.append(exStrUtils::XorString(m_key, items[i].left(255)));
    }
    // Going through SetStrings means sorting, duplicate rules, events and the macro scan all apply
    // to the read lines.
    SetStrings(lines);
}
