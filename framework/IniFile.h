#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUtf8StringView>

#include "framework/TextFile.h"

// An INI file with the behaviour of the classic profile-file functions:
// sections and keys keep their file order and their case, look-ups ignore case,
// a value is the trimmed text after the first "=" with one pair of surrounding
// double quotes removed, and nothing inside a value is split or interpreted.
// Section names, keys and values holding CR, LF or another control character are
// refused, so outside text can never plant a section or a key.
// Changes stay in memory until updateFile() (atomic: temporary file, fsync, rename).
class IniFile final {
public:
    // Loads the file (see reload()).
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // Reloads the file through TextFile (regular files only, size-limited; CR, LF and CR LF line
    // ends; a line that is not UTF-8 is read as Latin-1). A missing file gives an empty INI.
    // False when it exists but was not loaded (unreadable or refused): the content is then left
    // as it was, and loadOutcome() says why.
    bool reload();
    // How the last reload went (Loaded, Missing, Unreadable or Refused, with the reason).
    const TextFile::Outcome& loadOutcome() const { return m_loadOutcome; }
    // Writes the file atomically. False (and the file unchanged) on failure.
    bool updateFile() const;

    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // The keys of a section, in file order.
    QStringList keys(const QString& section) const;
    // "key=value" lines of a section, in file order.
    QStringList sectionValues(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal with "0x" or "$"; def when missing or not a number.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Read as an integer: any number other than 0 is true.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // False, and nothing changed, when a name or the value holds a control character
    // or a name is empty, holds "]" (section) or "=" (key), or starts/ends with a blank.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    void clear();

    // The text the file would hold (CR LF line ends).
    QString toText() const;
    // Replaces the content by parsed text. Malformed lines are skipped.
    void setText(const QString& text);
    // Lines the last read skipped (not a section header, a comment or key=value in a section; a
    // broken header and the keys after it; a control character; a repeated key), and the number of
    // the first of them (1-based, 0 when none). Writing the INI back would lose them.
    qsizetype skippedLines() const { return m_skippedLines; }
    qsizetype firstSkippedLine() const { return m_firstSkippedLine; }

    // True when the text holds no control character (C0, DEL, C1) and no line or paragraph separator.
    static bool isSafeText(const QString& text);

    // Reading without copies, for a reader that indexes a large file itself: the sections by
    // position (file order), their names and values as the UTF-8 the object holds, and a count of
    // the changes of the content (a reload, a write, an erase), so that such a reader can tell when
    // the positions it indexed no longer hold.
    qsizetype sectionCount() const { return qsizetype(m_sections.size()); }
    QUtf8StringView sectionNameAt(qsizetype section) const
    {
        return textAt(m_sections[size_t(section)].name);
    }
    // The value of key in the section at a position; nullopt when the section has no such key.
    std::optional<QUtf8StringView> valueAt(qsizetype section, QStringView key) const;
    quint64 generation() const { return m_generation; }
    // A held text as the string it was given. QString::fromUtf8 takes a byte order mark at the
    // start for an encoding mark and drops it: a name that began with U+FEFF would no longer find
    // itself.
    static QString toString(QUtf8StringView held);

private:
    // Every text of the file (section names, keys, values) lives in one buffer, as UTF-8 after its
    // length: a section or key=value pair costs a few offsets, not a string object and an
    // allocation of its own. A text is named by its offset in the buffer.
    using TextRef = quint32;
    struct Entry {
        TextRef key;
        TextRef value;
    };
    // Its entries are m_entries[first, first + count).
    struct Section {
        TextRef name;
        quint32 first;
        quint32 count;
    };

    TextRef addText(QStringView text);
    QUtf8StringView textAt(TextRef ref) const;
    QString stringAt(TextRef ref) const { return toString(textAt(ref)); }
    qsizetype findSection(QStringView name) const; // its position, or -1
    qsizetype findKey(const Section& section, QStringView key) const; // its index in m_entries, or -1
    qsizetype sectionForWrite(const QString& name);
    void addEntry(qsizetype section, TextRef key, TextRef value);
    void eraseEntries(qsizetype first, qsizetype count);
    void rebuildIndex();
    void indexSection(qsizetype position);
    // Texts that no entry names any more are dropped once they fill half the buffer.
    void dropped(TextRef ref);
    void compactTexts();

    QString m_fileName;
    QByteArray m_texts;
    std::vector<Section> m_sections;
    std::vector<Entry> m_entries;
    // The sections by name, ignoring case: open addressing over positions + 1 (0 is a free slot).
    std::vector<quint32> m_index;
    qsizetype m_garbage = 0; // bytes of m_texts no entry names
    quint64 m_generation = 0;
    qsizetype m_skippedLines = 0;
    qsizetype m_firstSkippedLine = 0;
    TextFile::Outcome m_loadOutcome;
};
