#include "platform/DpkgDb.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "framework/TextFile.h"

// Implementation notes.
// <admin>/status holds one paragraph per package ("Field: value" lines, continuation lines start
// with a blank). Only installed packages are kept. <admin>/info/<pkg>[:arch].list names every file
// of a package, one absolute path per line; dpkg records many of them under the paths before the
// /usr merge (/bin/ls), while processes report the merged one (/usr/bin/ls).

namespace {

constexpr qint64 kMaxStatusBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxCopyrightBytes = 64 * 1024;

// The hash runs over raw bytes, so both sides must use the same encoding: lists are hashed as
// read, and lookup hashes QFile::encodeName of each candidate.
uint64_t pathHash(const char* p, size_t n)
{
    // FNV-1a, 64 bits.
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= uint8_t(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t pathHash(const QByteArray& path)
{
    return pathHash(path.constData(), size_t(path.size()));
}

// The whole file when it is a regular one of at most cap bytes; the buffer is sized by the file.
QByteArray readWhole(const QString& path, qint64 cap)
{
    return TextFile::readBytes(path, cap).data;
}

// The result is -1 when stat fails, which rebuildIfStale treats as no database.
qint64 mtimeNs(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

DpkgDatabase::DpkgDatabase(QString adminDir, QString docRoot)
    : m_adminDir(std::move(adminDir))
    , m_docRoot(std::move(docRoot))
{
}

// For example, "/usr/bin/ls" gives {"/usr/bin/ls", "/bin/ls"} and "/lib64/x" gives {"/lib64/x",
// "/usr/lib64/x"}. The trailing slash keeps "/usr/lib64/" from matching "/lib/".
std::vector<QString> DpkgDatabase::aliases(const QString& path)
{
    std::vector<QString> out { path };
    static const char* const kMerged[] = { "/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/" };
    for (const char* dir : kMerged) {
        const QString plain = QLatin1String(dir);
        const QString usr = QStringLiteral("/usr") + plain;
        if (path.startsWith(usr))
            out.push_back(path.mid(4));
        else if (path.startsWith(plain))
            out.push_back(QStringLiteral("/usr") + path);
    }
    return out;
}

void DpkgDatabase::rebuildIfStale()
{
    const qint64 stamp = mtimeNs(m_adminDir + QStringLiteral("/status"));
    // A stamp of -1 is never taken as fresh, so a missing status file is checked again on each
    // call and read once it appears.
    if (stamp == m_statusStamp && stamp != -1)
        return;
    m_statusStamp = stamp;
    m_status.clear();
    m_packages.clear();
    m_pathToPackage.clear();
    // Without a status file the index stays empty, and lookup returns nothing at once.
    if (stamp == -1)
        return;
    readStatus();
    indexLists();
}

void DpkgDatabase::readStatus()
{
    m_status = parseStatus(readWhole(m_adminDir + QStringLiteral("/status"), kMaxStatusBytes));
}

std::unordered_map<std::string, DpkgDatabase::StatusFields> DpkgDatabase::parseStatus(const QByteArray& text)
{
    std::unordered_map<std::string, StatusFields> out;
    QByteArray name, arch, status, lastField;
    StatusFields fields;
    // Only paragraphs whose Status ends in " installed" are kept. The "name:arch" key is
    // overwritten, while the bare "name" key keeps the first installed paragraph in file order,
    // for example the first architecture of a multi-arch package.
    const auto flush = [&] {
        if (!name.isEmpty() && status.endsWith(" installed")) {
            if (!arch.isEmpty())
                out[QByteArray(name + ':' + arch).toStdString()] = fields;
            out.try_emplace(name.toStdString(), fields);
        }
        name.clear();
        arch.clear();
        status.clear();
        fields = {};
    };
    for (const QByteArray& line : text.split('\n')) {
        // A blank line ends a paragraph; the flush after the loop covers a last paragraph with no
        // blank line after it.
        if (line.isEmpty()) {
            flush();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue; // continuation lines: only the first line of each field is used
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or with nothing before it, have no field name and are skipped.
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon);
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
        // Package, Architecture and Status stay as bytes because they form the keys and the status
        // test; the other fields are decoded as UTF-8.
        if (key == "Package")
            name = line.mid(colon + 1).trimmed();
        else if (key == "Architecture")
            arch = line.mid(colon + 1).trimmed();
        else if (key == "Status")
            status = line.mid(colon + 1).trimmed();
        else if (key == "Version")
            fields.version = value;
        else if (key == "Maintainer")
            fields.maintainer = value;
        else if (key == "Description")
            fields.summary = value;
        else if (key == "Homepage")
            fields.homepage = value;
    }
    flush();
    return out;
}

void DpkgDatabase::forEachListedPath(
    const QByteArray& list, const std::function<void(const char*, size_t)>& f)
{
    const char* p = list.constData();
    const char* end = p + list.size();
    while (p < end) {
        // The last line may lack a newline (stop is then end), and p = stop + 1 ending past end
        // stops the loop. Empty lines and lines that do not start with '/' are skipped.
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        if (stop > p && *p == '/')
            f(p, size_t(stop - p));
        p = stop + 1;
    }
}

void DpkgDatabase::indexLists()
{
    const QString infoDir = m_adminDir + QStringLiteral("/info");
    DIR* dir = ::opendir(QFile::encodeName(infoDir).constData());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const size_t len = std::strlen(e->d_name);
        // len <= 5 rejects a name that is only ".list".
        if (len <= 5 || std::strcmp(e->d_name + len - 5, ".list") != 0)
            continue;
        PackageRecord rec;
        rec.listName = QFile::decodeName(QByteArray(e->d_name, qsizetype(len - 5)));
        const qsizetype colon = rec.listName.indexOf(QLatin1Char(':'));
        rec.name = colon < 0 ? rec.listName : rec.listName.left(colon);
        rec.arch = colon < 0 ? QString() : rec.listName.mid(colon + 1);
        const QByteArray list
            = readWhole(infoDir + QLatin1Char('/') + QFile::decodeName(e->d_name), kMaxListBytes);
        // The index is the record's position, so it stays valid only until the next rebuild clears
        // both containers together. A list that cannot be read still gets a record, but no paths.
        const auto index = uint32_t(m_packages.size());
        m_packages.push_back(std::move(rec));
        forEachListedPath(list, [&](const char* path, size_t length) {
            // try_emplace keeps the first list that names a path. A path listed by several
            // packages, such as a shared directory, maps to whichever list readdir returns first,
            // and that order is not specified.
            m_pathToPackage.try_emplace(pathHash(path, length), index);
        });
    }
    ::closedir(dir);
}

QString DpkgDatabase::copyrightOf(const QString& package) const
{
    // A machine-readable file: the first Copyright line of the "Files: *" paragraph. Otherwise the
    // first line that starts with "Copyright".
    // Only its head is needed: a long licence text is not read whole.
    return copyrightFrom(TextFile::readHead(
        m_docRoot + QLatin1Char('/') + package + QStringLiteral("/copyright"), kMaxCopyrightBytes)
                             .data);
}

QString DpkgDatabase::copyrightFrom(const QByteArray& text)
{
    bool inFilesStar = false;
    QByteArray firstPlain;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        // A blank or whitespace-only line ends a paragraph, so a Files: * section never carries
        // over into the next one.
        if (raw.isEmpty() || line.isEmpty()) {
            inFilesStar = false;
            continue;
        }
        // The untrimmed line is tested, so indented continuation lines are never taken as field
        // starts.
        if (raw.startsWith("Files:"))
            inFilesStar = raw.mid(6).trimmed() == "*";
        else if (inFilesStar && raw.startsWith("Copyright:")) {
            const QByteArray value = raw.mid(10).trimmed();
            if (!value.isEmpty())
                return QString::fromUtf8(value);
        } else if (firstPlain.isEmpty() && line.startsWith("Copyright") && !line.startsWith("Copyright:"))
            firstPlain = line;
    }
    return QString::fromUtf8(firstPlain);
}

std::optional<DpkgDatabase::Package> DpkgDatabase::details(const PackageRecord& pkg) const
{
    // The arch-qualified key is tried first, then the bare name, matching the two keys parseStatus
    // writes.
    auto it = m_status.find(pkg.listName.toStdString());
    if (it == m_status.end())
        it = m_status.find(pkg.name.toStdString());
    if (it == m_status.end())
        return std::nullopt; // listed but not installed (half-removed)
    Package out;
    out.name = pkg.name;
    out.version = it->second.version;
    out.maintainer = it->second.maintainer;
    out.summary = it->second.summary;
    out.homepage = it->second.homepage;
    out.copyright = copyrightOf(pkg.name);
    return out;
}

std::optional<DpkgDatabase::Package> DpkgDatabase::lookup(const QString& path)
{
    rebuildIfStale();
    // An empty index short-circuits before aliases are built or hashed.
    if (m_pathToPackage.empty())
        return std::nullopt;
    for (const QString& candidate : aliases(path)) {
        const auto it = m_pathToPackage.find(pathHash(QFile::encodeName(candidate)));
        if (it == m_pathToPackage.end())
            continue;
        // A candidate whose package is no longer installed falls through to the next alias.
        auto pkg = details(m_packages[it->second]);
        if (pkg) {
            pkg->listedPath = candidate;
            return pkg;
        }
    }
    return std::nullopt;
}
