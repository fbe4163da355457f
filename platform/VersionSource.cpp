/*
 * Builds version details for a file from its ELF package note and fills missing texts from the
 * dpkg record of the package that owns the file. read() keeps a per-path cache under m_lock, keyed
 * on device, inode, size and nanosecond mtime. It calls readUncached only on a miss, so the dpkg
 * lookup also runs under the lock. prepare() takes the same lock to build the dpkg index ahead of
 * time.
 */
#include "platform/VersionSource.h"

#include <sys/stat.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/ElfNote.h"

namespace Version {

namespace {

    constexpr qsizetype kMaxCache = 512;

    QString baseName(const QString& path)
    {
        // lastIndexOf gives -1 when there is no slash, so the +1 returns the whole string.
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }

} // namespace

std::array<uint16_t, 4> parseNumbers(const QString& version)
{
    std::array<uint16_t, 4> out {};
    QStringView v(version);
    const qsizetype colon = v.indexOf(QLatin1Char(':'));
    // Drops a Debian epoch: "1:2.3-4" is parsed from "2.3-4".
    if (colon >= 0)
        v = v.mid(colon + 1);
    qsizetype i = 0;
    for (size_t part = 0; part < out.size(); ++part) {
        if (i >= v.size() || !v[i].isDigit())
            break;
        uint32_t n = 0;
        while (i < v.size() && v[i].unicode() >= '0' && v[i].unicode() <= '9') {
            // Clamping at each digit keeps n from overflowing, e.g. "70000" gives 65535.
            n = std::min<uint32_t>(n * 10 + uint32_t(v[i].unicode() - '0'), 65535);
            ++i;
        }
        out[part] = uint16_t(n);
        // Parsing stops at the first character after a number that is not a dot, so "2.3-4" gives
        // 2 and 3 and leaves the other parts 0.
        if (i >= v.size() || v[i] != QLatin1Char('.'))
            break;
        ++i;
    }
    return out;
}

LinuxVersionSource::LinuxVersionSource(QString dpkgAdminDir, QString docRoot)
    : m_dpkg(std::move(dpkgAdminDir), std::move(docRoot))
{
}

VersionData LinuxVersionSource::read(const QString& path)
{
    struct stat st { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // Seconds and nanoseconds are combined into one count, so a change within the same second
    // still misses the cache.
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_cache.constFind(path);
    if (it != m_cache.cend() && it->dev == st.st_dev && it->ino == st.st_ino && it->size == st.st_size
        && it->mtime == mtime)
        return it->data;
    // Instead of evicting single entries, the whole cache is dropped once it holds kMaxCache
    // paths.
    if (m_cache.size() >= kMaxCache)
        m_cache.clear();
    Cached c { st.st_dev, st.st_ino, st.st_size, mtime, readUncached(path) };
    m_cache.insert(path, c);
    return c.data;
}

void LinuxVersionSource::prepare()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_dpkg.prepare();
}

QHash<QString, QString> packageNoteTexts(const QByteArray& json)
{
    QHash<QString, QString> out;
    if (json.isEmpty())
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            out.insert(it.key(), it.value().toString());
    }
    return out;
}

VersionData LinuxVersionSource::readUncached(const QString& path)
{
    VersionData d;
    const ElfNote::ElfInfo elf = ElfNote::parseFile(path);
    const QHash<QString, QString> note = packageNoteTexts(elf.packageNote);
    const auto noteText = [&note](const char* key) { return note.value(QLatin1String(key)); };
    // Each item comes from the note when it has it, else from the package that installed the file.
    std::optional<DpkgDatabase::Package> pkg;
    const bool needDpkg = note.isEmpty() || noteText("vendor").isEmpty() || noteText("description").isEmpty()
        || noteText("copyright").isEmpty() || noteText("comments").isEmpty();
    if (needDpkg)
        pkg = m_dpkg.lookup(path);
    if (note.isEmpty() && !pkg)
        return d;

    const auto pick = [](const QString& fromNote, const QString& fromDpkg) {
        return fromNote.isEmpty() ? fromDpkg : fromNote;
    };
    // With no package, p is default-constructed, so pick falls back to empty texts.
    const DpkgDatabase::Package p = pkg.value_or(DpkgDatabase::Package {});
    const QString version = pick(noteText("version"), p.version);
    d.found = true;
    d.items[kCompanyName] = pick(noteText("vendor"), p.maintainer);
    d.items[kFileDescription] = pick(noteText("description"), p.summary);
    d.items[kFileVersion] = version;
    // A shared object reports its soname; any other file reports its file name.
    d.items[kInternalName] = elf.sharedObject ? QString::fromUtf8(elf.soname) : baseName(path);
    d.items[kLegalCopyright] = pick(noteText("copyright"), p.copyright);
    d.items[kOriginalFilename]
        = pick(noteText("originalFilename"), p.listedPath.isEmpty() ? QString() : baseName(p.listedPath));
    d.items[kProductName] = pick(noteText("name"), p.name);
    d.items[kProductVersion] = version;
    d.items[kComments] = pick(noteText("comments"), p.homepage);
    d.fileVersion = parseNumbers(version);
    d.productVersion = d.fileVersion;
    // Only Debug can be known: a "~" in a Debian version marks a stable update, not a pre-release.
    if (elf.hasDebugInfo)
        d.flags |= kFlagDebug;
    return d;
}

std::shared_ptr<VersionSource> defaultSource()
{
    static const std::shared_ptr<VersionSource> source = std::make_shared<LinuxVersionSource>();
    return source;
}

} // namespace Version
