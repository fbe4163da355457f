/*
 * Reads port records from the port database and turns them into short names and window texts.
 * findRecord checks the file signature and reads a port's 4-byte record offset from the table
 * after it. readRecord reads the record at that offset and splits its NUL-ended text block into
 * strings. The public readers wrap file bytes in a MemorySource and run these two steps, and
 * checkPortDatabase runs them over every port to count damaged records. ParseTrojans,
 * trojanUrlToOpen and portInfoTexts shape a record's strings for display, and PortShortNameCache
 * loads the file once on first use, keeps its bytes and a problem sentence, and remembers each
 * port text's short name.
 */
#include "names/readport.h"

#include <cstring>

#include <QStringDecoder>
#include <QUrl>

#include "framework/TextFile.h"
#include "names/PortDbFormat.h"

using namespace Qt::StringLiterals;

namespace {

// A random-access view of a database: the bytes of a file in memory, or an open file.
class Source {
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // Exactly len bytes at off into buf; false when they are not all there.
    virtual bool readAt(qint64 off, char* buf, qint64 len) = 0;
};

// Reads straight from bytes held elsewhere: a QByteArrayView does not own them, so the array must
// outlive this source.
class MemorySource final : public Source {
public:
    explicit MemorySource(QByteArrayView data)
        : m_data(data)
    {
    }
    qint64 size() const override { return m_data.size(); }
    bool readAt(qint64 off, char* buf, qint64 len) override
    {
        // off is tested against the size before size - off is taken, so the subtraction is never
        // negative; with size 10, off 8 and len 3, 3 > 2 refuses the read.
        if (off < 0 || len < 0 || off > m_data.size() || len > m_data.size() - off)
            return false;
        std::memcpy(buf, m_data.data() + off, static_cast<size_t>(len));
        return true;
    }

private:
    QByteArrayView m_data;
};

quint32 u32(const unsigned char* p)
{
    // Little-endian: the bytes 01 02 00 00 give 0x0201 = 513.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // Text that is not valid UTF-8 is taken as Latin-1, one character per byte, so a damaged
    // string still shows something.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Invalid marks a bad file or table entry, NoRecord a table entry of 0, and Record a plausible
// offset.
enum class Lookup { Invalid, NoRecord, Record };

// Checks the signature and reads port's table entry. Gives its record offset with Record.
Lookup findRecord(Source& src, qint64 port, quint32& offset)
{
    // The port range and the signature size are tested before any read, so a negative or too large
    // port never reaches the table arithmetic.
    if (port < 0 || port >= PortDb::kPortCount || src.size() < PortDb::kSignatureSize)
        return Lookup::Invalid;
    char sig[PortDb::kSignatureSize];
    if (!src.readAt(0, sig, sizeof sig) || std::memcmp(sig, PortDb::kSignature, sizeof sig) != 0)
        return Lookup::Invalid;
    unsigned char entry[4];
    // Port p's entry is 4 bytes at kSignatureSize + 4 * p; port 80's starts 320 bytes after the
    // signature.
    if (!src.readAt(PortDb::kSignatureSize + 4 * port, reinterpret_cast<char*>(entry), 4))
        return Lookup::Invalid;
    offset = u32(entry);
    if (offset == 0)
        return Lookup::NoRecord;
    // A non-zero offset below kTableEnd would point into the signature or table itself, so it
    // counts as damage, not as a record.
    return offset >= PortDb::kTableEnd ? Lookup::Record : Lookup::Invalid;
}

// Reads the record at offset and splits its text block into the seven strings.
bool readRecord(Source& src, qint64 port, quint32 offset, std::array<QString, 7>& strings)
{
    unsigned char head[8];
    if (!src.readAt(offset, reinterpret_cast<char*>(head), 8))
        return false;
    // The record head repeats its port number; a different number means the table entry points at
    // some other record.
    if (u32(head) != static_cast<quint32>(port))
        return false;
    const quint32 len = u32(head + 4);
    // The block must be non-empty, at most kMaxBlock bytes, and fit in the file after the 8-byte
    // head; only then is a buffer of len bytes allocated.
    if (len == 0 || len > PortDb::kMaxBlock || len > src.size() - offset - 8)
        return false;
    QByteArray block(static_cast<qsizetype>(len), Qt::Uninitialized);
    if (!src.readAt(qint64(offset) + 8, block.data(), len))
        return false;
    // Every string must end with its NUL: an unterminated block is a damaged record.
    if (block.back() != '\0')
        return false;
    qsizetype start = 0;
    // With the block "a\0\0b\0" the rounds give "a", "" and "b", and start reaches 5, the block
    // size, so the loop ends; strings past the last NUL keep whatever the array held.
    for (int i = 0; i < PortDb::kStringCount && start < block.size(); ++i) {
        const qsizetype nul = block.indexOf('\0', start);
        // The last byte is a NUL, so indexOf always finds one at or after start and the slice
        // length is never negative.
        strings[static_cast<size_t>(i)] = decode(QByteArrayView(block).sliced(start, nul - start));
        start = nul + 1;
    }
    return true;
}

QString shortNameFrom(Source& src, qint64 port)
{
    quint32 offset = 0;
    switch (findRecord(src, port, offset)) {
    case Lookup::Invalid:
        return QString();
    case Lookup::NoRecord:
        // A table entry of 0 gives the number itself, such as "80" for port 80.
        return QString::number(port);
    case Lookup::Record:
        break;
    }
    std::array<QString, 7> strings;
    // Only the first string is used; a record that fails its checks gives an empty name.
    return readRecord(src, port, offset, strings) ? strings[0] : QString();
}

PortRecord recordFrom(Source& src, qint64 port)
{
    PortRecord rec;
    rec.Port = static_cast<int>(port);
    quint32 offset = 0;
    if (findRecord(src, port, offset) == Lookup::Record)
        rec.Found = readRecord(src, port, offset, rec.Strings);
    if (!rec.Found)
        rec.Strings = {};
    return rec;
}

} // namespace

std::optional<QString> ReadPortShortName(const QString& path, qint64 port)
{
    if (path.isEmpty())
        return std::nullopt;
    // readBytes refuses files larger than kMaxDatabaseBytes, which then count as not loaded.
    const TextFile::Bytes file = TextFile::readBytes(path, kMaxDatabaseBytes);
    if (!file.loaded())
        return std::nullopt;
    return readPortShortNameFrom(file.data, port);
}

bool ReadPortRecord(const QString& path, qint64 port, PortRecord& rec)
{
    const TextFile::Bytes file
        = path.isEmpty() ? TextFile::Bytes {} : TextFile::readBytes(path, kMaxDatabaseBytes);
    if (!file.loaded()) {
        // rec is reset whole, so no strings from an earlier port survive; only the port number is
        // set.
        rec = PortRecord {};
        rec.Port = static_cast<int>(port);
        return false;
    }
    rec = readPortRecordFrom(file.data, port);
    // True whenever the file loaded, even when the port has no valid record; rec.Found tells that
    // apart.
    return true;
}

QString checkPortDatabase(QByteArrayView file)
{
    // The signature is tested first, so a short file that is not a database is reported as such
    // rather than as cut short.
    if (!file.startsWith(QByteArrayView(PortDb::kSignature, PortDb::kSignatureSize)))
        return u"it is not a port database"_s;
    if (file.size() < PortDb::kTableEnd)
        return u"it is cut short"_s;
    MemorySource src(file);
    quint32 offset = 0;
    int damaged = 0;
    int records = 0;
    std::array<QString, 7> strings;
    // Each port with a non-zero table entry counts as a record, and the offset and strings buffers
    // are reused from port to port.
    for (qint64 port = 0; port < PortDb::kPortCount; ++port) {
        const Lookup l = findRecord(src, port, offset);
        if (l == Lookup::NoRecord)
            continue;
        ++records;
        // An entry pointing into the table counts as a damaged record, as does a record that fails
        // readRecord.
        if (l == Lookup::Invalid || !readRecord(src, port, offset, strings))
            ++damaged;
    }
    if (damaged == 0)
        return QString();
    return QString::number(damaged) + u" of its "_s + QString::number(records) + u" records cannot be read"_s;
}

QString readPortShortNameFrom(QByteArrayView file, qint64 port)
{
    MemorySource src(file);
    return shortNameFrom(src, port);
}

PortRecord readPortRecordFrom(QByteArrayView file, qint64 port)
{
    MemorySource src(file);
    return recordFrom(src, port);
}

QList<TrojanLink> ParseTrojans(const QString& text)
{
    // Each round scans the whole text, so a damaged record with a huge list is cut short.
    constexpr qsizetype kMaxTrojans = 256;
    const QString stars = u"**"_s;
    const QString percents = u"%%"_s;
    QList<TrojanLink> out;
    QString rest = text;
    while (rest.contains(stars) && out.size() < kMaxTrojans) {
        // For "**A%%u1**B%%u2", round one takes name "A" and URL "u1" and leaves "u1**B%%u2";
        // round two takes "B" and "u2" and leaves "u1u2", which has no "**".
        const qsizetype nameStart = rest.indexOf(stars) + 2;
        const qsizetype nameEnd = rest.indexOf(percents, nameStart);
        TrojanLink link;
        if (nameEnd < 0) {
            link.name = rest.mid(nameStart);
        } else {
            link.name = rest.mid(nameStart, nameEnd - nameStart);
            const qsizetype urlStart = nameEnd + 2;
            const qsizetype urlEnd = rest.indexOf(stars, urlStart);
            link.url = urlEnd < 0 ? rest.mid(urlStart) : rest.mid(urlStart, urlEnd - urlStart);
        }
        out.append(link);
        const qsizetype before = rest.size();
        // Every occurrence is removed, so a repeated name is not taken again.
        rest.remove(stars + link.name + percents);
        if (rest.size() == before)
            break; // nothing removed: malformed text, stop instead of looping
    }
    return out;
}

QString trojanUrlToOpen(const QString& raw)
{
    QString text = raw;
    text.remove(u'"');
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // A URL without a host, such as "http:foo", is refused along with anything invalid in strict
    // mode.
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

PortInfoTexts portInfoTexts(const PortRecord& rec, qint64 port)
{
    PortInfoTexts t;
    const QString number = QString::number(port);
    t.heading = u"Port Info: "_s + number;
    t.found = rec.Found;
    if (!rec.Found) {
        t.memo << u"Port "_s + number + u" not found."_s;
        return t;
    }
    t.memo << u"["_s + rec.ShortName() + u"]"_s;
    // Each '|'-separated part of the description becomes its own memo line.
    t.memo << rec.Description().split(u'|');
    t.memo << QString();
    QString note = rec.Note();
    // Only a note of at least two characters loses its outer quotes; a lone '"' stays as it is.
    if (note.size() >= 2 && note.startsWith(u'"') && note.endsWith(u'"'))
        note = note.mid(1, note.size() - 2);
    t.memo << note;
    t.trojans = ParseTrojans(rec.Trojans());
    t.trojanLabel = u"These trojans are associated with port "_s + number + u"."_s;
    return t;
}

PortShortNameCache::PortShortNameCache(QString dbPath)
    : m_dbPath(std::move(dbPath))
{
}

void PortShortNameCache::loadOnce()
{
    if (m_loaded)
        return;
    // Set before reading, so a missing or refused file is tried only once for the cache's life.
    m_loaded = true;
    // The default name appears only in the message when no path was given.
    const QString shown = m_dbPath.isEmpty() ? u"portdb.ppd"_s : m_dbPath;
    if (m_dbPath.isEmpty()) {
        m_problem = u"The port database \""_s + shown + u"\" was not found; ports show their numbers."_s;
    } else {
        TextFile::Bytes file = TextFile::readBytes(m_dbPath, kMaxDatabaseBytes);
        if (file.missing()) {
            m_problem = u"The port database \""_s + shown + u"\" was not found; ports show their numbers."_s;
        } else if (!file.loaded()) {
            m_problem = file.reason + u" Ports show their numbers."_s;
        } else {
            const QString damage = checkPortDatabase(file.data);
            if (!damage.isEmpty())
                m_problem = u"The port database \""_s + shown + u"\" is damaged ("_s + damage
                    + u"); those ports show their numbers."_s;
            // A damaged database is still kept: its readable records give names and the rest fall
            // back to their numbers.
            m_data = std::move(file.data);
        }
    }
}

const QString& PortShortNameCache::problem()
{
    loadOnce();
    return m_problem;
}

QString PortShortNameCache::GetPortShortName(const QString& portText)
{
    // The timer covers both hits and misses, so totalMs() is the whole time spent in this method.
    QElapsedTimer timer;
    timer.start();
    const auto it = m_names.constFind(portText);
    if (it != m_names.constEnd()) {
        ++m_hits;
        m_totalNs += timer.nsecsElapsed();
        return *it;
    }
    // m_lookups counts misses only, each one going to the loaded bytes.
    ++m_lookups;
    loadOnce();
    bool ok = false;
    // A text such as "080" parses as 80, and a port without a record then caches "80" under "080".
    const qint64 port = portText.toLongLong(&ok);
    QString result;
    if (ok && !m_data.isEmpty())
        result = readPortShortNameFrom(m_data, port);
    // Not a number, no database, or a record that cannot be read: the text itself.
    if (result.isEmpty())
        result = portText;
    // Fallback results are cached too, so a failing text is not looked up again.
    m_names.insert(portText, result);
    m_totalNs += timer.nsecsElapsed();
    return result;
}

QString PortShortNameCache::statisticsText() const
{
    return QString::number(m_hits) + u" cache hits, "_s + QString::number(m_lookups)
        + u" looked up thru file"_s;
}
