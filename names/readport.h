#pragma once

#include <array>
#include <optional>

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Reading the read-only port database "portdb.ppd" (layout in PortDbFormat.h).
// Every problem inside the file (bad signature, offsets or lengths past the end, a record of
// another port, a text block without its NUL) reads as "not found"; only a file that cannot be
// opened is reported apart, as the callers treat it differently.

struct PortRecord {
    bool Found = false;
    int Port = 0;
    std::array<QString, 7> Strings; // short name, unused, description, trojans, unused, unused, note

    const QString& ShortName() const { return Strings[0]; }
    const QString& Description() const { return Strings[2]; }
    const QString& Trojans() const { return Strings[3]; }
    const QString& Note() const { return Strings[6]; }
};

// The short name of a port: its decimal number when its table entry is 0, empty when the file is
// not a valid database or the record cannot be read. nullopt when the file cannot be opened.
std::optional<QString> ReadPortShortName(const QString& path, qint64 port);
// Fills rec (Found tells whether the port has a valid record). False only when the file cannot be
// opened.
bool ReadPortRecord(const QString& path, qint64 port, PortRecord& rec);

// A real port database is about 1 MB; anything far larger is refused unread.
inline constexpr qint64 kMaxDatabaseBytes = 16 * 1024 * 1024;

// Checks every record of a whole database file: empty when all can be read, else what is wrong
// ("it is cut short", "it is not a port database", "3 of its 589 records cannot be read").
QString checkPortDatabase(QByteArrayView file);

// The same two readers over the bytes of a whole file (fuzzing and tests).
QString readPortShortNameFrom(QByteArrayView file, qint64 port);
PortRecord readPortRecordFrom(QByteArrayView file, qint64 port);

// One trojan of a record's trojan list.
struct TrojanLink {
    QString name;
    QString url;
    bool operator==(const TrojanLink&) const = default;
};

// Parses "**name%%url**name%%url...". Each round takes the name after the first "**" up to the
// next "%%" and the URL up to the next "**" (or the end), then removes "**" + name + "%%"
// everywhere, so a name given twice keeps its first URL. A round that removes nothing ends the
// parse: malformed text such as "**Foo" can never loop forever. At most 256 entries are taken.
QList<TrojanLink> ParseTrojans(const QString& text);

// The URL to open for a trojan: every double quote removed, and only an http or https address;
// empty for anything else.
QString trojanUrlToOpen(const QString& raw);

// The texts of the port information window for a port, from its record.
struct PortInfoTexts {
    QString heading; // "Port Info: " + port
    QStringList memo; // "[short]", the description lines, "", the note without quotes
    QList<TrojanLink> trojans;
    QString trojanLabel; // "These trojans are associated with port " + port + "."
    bool found = false;
};
PortInfoTexts portInfoTexts(const PortRecord& rec, qint64 port);

// The short-name cache in front of the port database: port text -> short name.
// The database file is read once, whole, at the first look-up (through TextFile: a regular file
// of at most kMaxDatabaseBytes), and checked once; a missing, refused or damaged file is
// described by problem() (the program tells the user) and never read again for each cell.
class PortShortNameCache final {
public:
    // dbPath: the database file; empty means no database was found (every port shows its number).
    explicit PortShortNameCache(QString dbPath);

    // The short name of a port text, cached: a hit when the text was asked before. A text that is
    // not a number, a port without a record, no usable database or a record that cannot be read
    // gives the text itself.
    QString GetPortShortName(const QString& portText);
    // Empty when the database was read and every record is sound; otherwise one sentence for the
    // user saying what is wrong with it (loads the database when not done yet).
    const QString& problem();

    const QString& dbPath() const { return m_dbPath; }
    qint64 hits() const { return m_hits; }
    qint64 lookups() const { return m_lookups; }
    qint64 totalMs() const { return m_totalNs / 1000000; }
    int size() const { return static_cast<int>(m_names.size()); }
    // hits + " cache hits, " + look-ups + " looked up thru file"
    QString statisticsText() const;

private:
    QString m_dbPath;
    QHash<QString, QString> m_names;
    qint64 m_hits = 0;
    qint64 m_lookups = 0;
    qint64 m_totalNs = 0;
    void loadOnce();
    bool m_loaded = false;
    QByteArray m_data; // the whole file; empty when there is no usable one
    QString m_problem;
};
