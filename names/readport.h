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
class PortShortNameCache final {
public:
    // dbPath: the database file; empty means no database was found (every port shows its number).
    explicit PortShortNameCache(QString dbPath);

    // The short name of a port text. A cached non-empty value is a hit. Otherwise the file is
    // read: a text that is not a number or a file that cannot be opened gives the text itself;
    // the result is cached unless it is empty (an invalid database), so that port is read again
    // next time.
    QString GetPortShortName(const QString& portText);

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
    bool m_reportedMissing = false;
};
