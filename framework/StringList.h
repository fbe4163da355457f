#pragma once

#include <QString>
#include <QStringList>

// A list of text lines with the classic name=value helpers and CR LF text.
// A line "name=value" has the name before the first "=" and the value after it; a line without
// "=" has no name. Names compare without regard to case; IndexOfName finds the FIRST line with
// the name, so a later duplicate is shadowed (as in the classic string list).
class TStringList final {
public:
    TStringList() = default;
    explicit TStringList(QStringList lines)
        : m_lines(std::move(lines))
    {
    }

    int Count() const { return int(m_lines.size()); }
    const QString& operator[](int index) const { return m_lines[index]; }
    const QStringList& Strings() const { return m_lines; }

    // Appends a line; returns its index.
    int Add(const QString& line);
    void Insert(int index, const QString& line);
    // Removes the line at index; nothing happens for an index out of range.
    void Delete(int index);
    void Clear() { m_lines.clear(); }
    void Put(int index, const QString& line) { m_lines[index] = line; }

    // The first line equal to text (case-insensitive), or -1.
    int IndexOf(const QString& text) const;
    // The first line whose name is name (case-insensitive), or -1.
    int IndexOfName(const QString& name) const;
    // The name of the line at index: the text before the first "=", empty when there is none.
    QString Names(int index) const;
    // The value of the first line with that name; empty when there is none.
    QString Values(const QString& name) const;
    QString ValueFromIndex(int index) const;
    // Sets the value of the first line with that name, or appends "name=value".
    // An empty value deletes the line, as the classic list does.
    void SetValue(const QString& name, const QString& value);

    // Every line followed by CR LF.
    QString Text() const;
    // Replaces the lines by those of text; CR LF, LF and a lone CR all end a line.
    void SetText(const QString& text);

    // Reads a text file through TextFile::readBytes (a line that is not UTF-8 is read as Latin-1).
    // False (and the list unchanged) when it is missing or was not loaded.
    bool LoadFromFile(const QString& fileName);
    // Writes Text() as UTF-8, atomically. False when it cannot be written.
    bool SaveToFile(const QString& fileName) const;

private:
    QStringList m_lines;
};
