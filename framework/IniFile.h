#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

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

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        // Up to this many keys a look-up compares them in place; a larger section is hashed.
        static constexpr size_t kScannedKeys = 12;
        QString name;
        std::vector<Entry> entries;
        QHash<QString, qsizetype> index; // case-folded key -> position in entries; empty when scanned

        qsizetype position(const QString& key) const;
        Entry* find(const QString& key);
        const Entry* find(const QString& key) const;
        void add(const QString& key, const QString& value);
        bool remove(const QString& key);
        void reindex();
    };

    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    Section& sectionForWrite(const QString& name);
    void rebuildIndex();

    QString m_fileName;
    std::vector<Section> m_sections;
    // A section name as the index holds it: the name itself (shared with the section), hashed and
    // compared ignoring case, so no folded copy of every name is kept.
    struct NameKey {
        QString text;
        bool operator==(const NameKey& other) const
        {
            return QStringView(text).compare(other.text, Qt::CaseInsensitive) == 0;
        }
        // Over the folded characters, as the comparison folds them; the halves of a character
        // beyond the 16-bit range are left out (their folding is not per half).
        friend size_t qHash(const NameKey& key, size_t seed) noexcept
        {
            size_t h = seed ^ 0x9E3779B97F4A7C15ull;
            for (const QChar c : key.text) {
                if (!c.isSurrogate())
                    h = (h ^ c.toCaseFolded().unicode()) * 0x100000001B3ull;
            }
            return h;
        }
    };
    QHash<NameKey, qsizetype> m_index; // section name (ignoring case) -> position in m_sections
    qsizetype m_skippedLines = 0;
    qsizetype m_firstSkippedLine = 0;
    TextFile::Outcome m_loadOutcome;
};
