#include "names/readport.h"

#include <cstdio>
#include <cstring>

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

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

class MemorySource final : public Source {
public:
    explicit MemorySource(QByteArrayView data)
        : m_data(data)
    {
    }
    qint64 size() const override { return m_data.size(); }
    bool readAt(qint64 off, char* buf, qint64 len) override
    {
        if (off < 0 || len < 0 || off > m_data.size() || len > m_data.size() - off)
            return false;
        std::memcpy(buf, m_data.data() + off, static_cast<size_t>(len));
        return true;
    }

private:
    QByteArrayView m_data;
};

class FileSource final : public Source {
public:
    explicit FileSource(QFile& file)
        : m_file(file)
        , m_size(file.size())
    {
    }
    qint64 size() const override { return m_size; }
    bool readAt(qint64 off, char* buf, qint64 len) override
    {
        if (off < 0 || len < 0 || off > m_size || len > m_size - off)
            return false;
        return m_file.seek(off) && m_file.read(buf, len) == len;
    }

private:
    QFile& m_file;
    qint64 m_size;
};

quint32 u32(const unsigned char* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

enum class Lookup { Invalid, NoRecord, Record };

// Checks the signature and reads port's table entry. Gives its record offset with Record.
Lookup findRecord(Source& src, qint64 port, quint32& offset)
{
    if (port < 0 || port >= PortDb::kPortCount || src.size() < PortDb::kSignatureSize)
        return Lookup::Invalid;
    char sig[PortDb::kSignatureSize];
    if (!src.readAt(0, sig, sizeof sig) || std::memcmp(sig, PortDb::kSignature, sizeof sig) != 0)
        return Lookup::Invalid;
    unsigned char entry[4];
    if (!src.readAt(PortDb::kSignatureSize + 4 * port, reinterpret_cast<char*>(entry), 4))
        return Lookup::Invalid;
    offset = u32(entry);
    if (offset == 0)
        return Lookup::NoRecord;
    return offset >= PortDb::kTableEnd ? Lookup::Record : Lookup::Invalid;
}

// Reads the record at offset and splits its text block into the seven strings.
bool readRecord(Source& src, qint64 port, quint32 offset, std::array<QString, 7>& strings)
{
    unsigned char head[8];
    if (!src.readAt(offset, reinterpret_cast<char*>(head), 8))
        return false;
    if (u32(head) != static_cast<quint32>(port))
        return false;
    const quint32 len = u32(head + 4);
    if (len == 0 || len > PortDb::kMaxBlock || len > src.size() - offset - 8)
        return false;
    QByteArray block(static_cast<qsizetype>(len), Qt::Uninitialized);
    if (!src.readAt(qint64(offset) + 8, block.data(), len))
        return false;
    // Every string must end with its NUL: an unterminated block is a damaged record.
    if (block.back() != '\0')
        return false;
    qsizetype start = 0;
    for (int i = 0; i < PortDb::kStringCount && start < block.size(); ++i) {
        const qsizetype nul = block.indexOf('\0', start);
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
        return QString::number(port);
    case Lookup::Record:
        break;
    }
    std::array<QString, 7> strings;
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
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    FileSource src(file);
    return shortNameFrom(src, port);
}

bool ReadPortRecord(const QString& path, qint64 port, PortRecord& rec)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        rec = PortRecord {};
        rec.Port = static_cast<int>(port);
        return false;
    }
    FileSource src(file);
    rec = recordFrom(src, port);
    return true;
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
    t.memo << rec.Description().split(u'|');
    t.memo << QString();
    QString note = rec.Note();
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

QString PortShortNameCache::GetPortShortName(const QString& portText)
{
    QElapsedTimer timer;
    timer.start();
    const auto it = m_names.constFind(portText);
    if (it != m_names.constEnd() && !it->isEmpty()) {
        ++m_hits;
        m_totalNs += timer.nsecsElapsed();
        return *it;
    }
    ++m_lookups;
    bool ok = false;
    const qint64 port = portText.toLongLong(&ok);
    QString result;
    if (!ok) {
        result = portText;
    } else if (const auto name = ReadPortShortName(m_dbPath, port)) {
        result = *name;
    } else {
        if (!m_reportedMissing) {
            std::fprintf(stderr, "quorvel: cannot open the port database \"%s\"\n",
                qPrintable(m_dbPath.isEmpty() ? u"portdb.ppd"_s : m_dbPath));
            m_reportedMissing = true;
        }
        result = portText;
    }
    if (result.isEmpty())
        m_names.remove(portText);
    else
        m_names.insert(portText, result);
    m_totalNs += timer.nsecsElapsed();
    return result;
}

QString PortShortNameCache::statisticsText() const
{
    return QString::number(m_hits) + u" cache hits, "_s + QString::number(m_lookups)
        + u" looked up thru file"_s;
}
