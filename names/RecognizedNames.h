#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "core/Connection.h"
#include "framework/IniFile.h"
#include "framework/TextFile.h"
#include "names/FriendlyNameIndex.h"

// Recognized ("friendly") names, kept in "qrvfnames.ini": one section per friendly name with the
// keys "Hostname", "IP" and "partial". Applied to the whole connection list after every refresh.
class FriendlyNames final {
public:
    // The text written for an empty host name or address; like an empty value, it matches nothing.
    static const QString kEmptyMarker;
    // The row marker for an unrecognized connection.
    static const QString kUnknown;
    static constexpr int kMaxNameLength = 255;

    struct Entry {
        QString name;
        QString host;
        QString ip;
        bool partial = false;
    };

    // ini stays owned by the caller and must outlive this object.
    explicit FriendlyNames(IniFile& ini);

    // The friendly names of the file (its section names, cleaned as below), in file order, as the
    // names were last read.
    QStringList FriendlyNamesList() const;

    // The entries in file order. The file is parsed again only when it changed since the last
    // parse (another inode, size or time); otherwise the entries of that parse are given. Missing
    // keys read as "???", a missing "partial" as false. Names, host names and addresses are outside
    // text: they are cleaned as names from the resolver and /proc are (oneLineOutsideText: no
    // bidirectional controls, no line breaks). A file that cannot be read gives the entries last
    // read, and readFailed() is then true. The entries are made for the call: the object keeps
    // the file's texts once, in the INI object, and an index into them.
    std::vector<Entry> reloadEntries();
    bool readFailed() const { return m_readFailed; }
    // How many times the file was parsed (tests, statistics).
    int parseCount() const { return m_parses; }
    // True when the entry names the row (case-sensitive; an empty value or the marker never matches).
    static bool matches(const Entry& entry, const TConnection& row);

    // Applies every entry to every row; the last matching section wins, rows that match nothing
    // keep their text. rows: any range of pointers (or smart pointers) to TConnection. The entries
    // are indexed when the file is parsed, so this costs time in the rows, not rows x entries.
    template <class Range> void ApplyFriendlyNames(const Range& rows)
    {
        if (reload() == 0)
            return;
        for (const auto& row : rows)
            applyTo(*row);
    }

    // The stored entry of a friendly name as reloadEntries() gives names (empty texts when there is
    // no such section).
    Entry entryFor(const QString& name) const;

    // Checks a friendly name typed by the user and gives the text to store (blanks trimmed, cut
    // at 255 characters). Empty names and names holding "]", a line break or another control
    // character are refused with error set: they would corrupt the file.
    static std::optional<QString> checkName(const QString& name, QString* error);

    // Writes one section; an empty host name or address is written as the marker. False with
    // error set when the name is refused or the file cannot be written. Lines of the file that the
    // reader skips would be lost by the write: a copy of the file is kept first (KeptCopy) and
    // named in note, and without a copy nothing is written.
    bool SaveFriendlyName(const QString& host, const QString& ip, const QString& name, bool partial,
        QString* error = nullptr, QString* note = nullptr);

    // "Stop recognizing": erases the name's section and sets every row whose Recognized text
    // contains the name to "???". rows as for ApplyFriendlyNames; the kept copy as for
    // SaveFriendlyName.
    template <class Range>
    bool StopRecognizing(
        const QString& name, const Range& rows, QString* error = nullptr, QString* note = nullptr)
    {
        if (!eraseName(name, error, note))
            return false;
        for (const auto& row : rows) {
            if (row->Recognized.contains(name))
                row->Recognized = kUnknown;
        }
        return true;
    }

private:
    // Parses the file again when it (or the INI object) changed since the last parse, and indexes
    // it; the number of entries.
    int reload();
    void index();
    Entry entryAt(int entry) const;
    // The entry's host (host true) or address as matching compares it.
    QAnyStringView textOf(int entry, bool host) const;
    // The name rows get: one text per entry, shared by every row it names.
    const QString& rowName(int entry) const;
    bool eraseName(const QString& name, QString* error, QString* note);
    // After a reload, before a write: keeps the file aside when the write would lose lines.
    bool keepSkippedLines(QString* error, QString* note) const;
    void applyTo(TConnection& row) const;
    // The section of the file that holds a friendly name as shown (its cleaned form).
    QString sectionOf(const QString& name) const;

    IniFile& m_ini;
    bool m_readFailed = false;
    int m_count = 0; // the entries: the INI object's sections, by position
    quint64 m_generation = 0; // the INI object's, when it was indexed
    std::vector<bool> m_partial;
    // The few entries whose texts cleaning changed, in their cleaned form (the rest are read from
    // the INI object as they are).
    QHash<int, Entry> m_cleaned;
    mutable QHash<int, QString> m_rowNames;
    FriendlyNameIndex m_index;
    TextFile::Stamp m_stamp; // of the file as last parsed
    bool m_parsed = false;
    int m_parses = 0;
};
