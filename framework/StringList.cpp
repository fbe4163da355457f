/*
 * Implements TStringList as a list of lines with name=value lookups, CR LF joining and splitting,
 * and loading and saving through TextFile and SaveFile. Every lookup by name goes through
 * IndexOfName, so Values and SetValue act on the first matching line. An index out of range gives
 * an empty result or does nothing.
 */
#include "framework/StringList.h"

#include "framework/SaveFile.h"
#include "framework/TextFile.h"

int TStringList::Add(const QString& line)
{
    m_lines.append(line);
    return Count() - 1;
}

void TStringList::Insert(int index, const QString& line)
{
    // The index is clamped: with 3 lines, index 9 appends at 3 and index -1 inserts at the front.
    m_lines.insert(qBound(0, index, Count()), line);
}

void TStringList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_lines.removeAt(index);
}

int TStringList::IndexOf(const QString& text) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_lines[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& line = m_lines[i];
        // Only the first "=" splits, so "a=b=c" has name "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const qsizetype eq = m_lines[index].indexOf(u'=');
    return eq >= 0 ? m_lines[index].left(eq) : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const qsizetype eq = m_lines[index].indexOf(u'=');
    return eq >= 0 ? m_lines[index].mid(eq + 1) : QString();
}

QString TStringList::Values(const QString& name) const
{
    // A missing name gives -1, which ValueFromIndex's range check turns into an empty string.
    return ValueFromIndex(IndexOfName(name));
}

void TStringList::SetValue(const QString& name, const QString& value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        // When the name is absent the index is -1, and Delete ignores it.
        Delete(index);
        return;
    }
    const QString line = name + u'=' + value;
    if (index >= 0)
        m_lines[index] = line;
    else
        m_lines.append(line);
}

QString TStringList::Text() const
{
    QString text;
    for (const QString& line : m_lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TStringList::SetText(const QString& text)
{
    m_lines.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            m_lines.append(text.mid(start, i - start));
            // A CR followed by LF is one line end, so "a\r\nb" gives "a" and "b", while "a\n\n"
            // gives "a" and "".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // A text ending in a line end leaves start equal to n, so no empty last line is added.
    if (start < n)
        m_lines.append(text.mid(start));
}

bool TStringList::LoadFromFile(const QString& fileName)
{
    const TextFile::Bytes read = TextFile::readBytes(fileName);
    if (!read.loaded())
        return false;
    // The lines are replaced only after a successful load, so a failed read leaves the list
    // unchanged.
    m_lines = TextFile::decodeLines(read.data);
    return true;
}

bool TStringList::SaveToFile(const QString& fileName) const
{
    return SaveFile::writeAtomically(fileName, Text().toUtf8());
}
