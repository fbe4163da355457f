#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QString>

// The package database of dpkg: which installed package a file belongs to and that package's
// details. Used by the version reader for files that carry no package note.
class DpkgDatabase final {
public:
    struct Package {
        QString name; // Package
        QString version; // Version
        QString maintainer; // Maintainer
        QString summary; // the first line of Description
        QString homepage; // Homepage
        QString copyright; // first Copyright line of <docRoot>/<name>/copyright
        QString listedPath; // the path as the package lists it (before the /usr merge maybe)
    };

    explicit DpkgDatabase(QString adminDir = QStringLiteral("/var/lib/dpkg"),
        QString docRoot = QStringLiteral("/usr/share/doc"));

    // The package that installed `path`. The /usr-merge aliases are tried too (/usr/bin <-> /bin,
    // /usr/sbin <-> /sbin, /usr/lib* <-> /lib*). Cost: the first call (and the first after
    // <admin>/status changed) reads every info/*.list file; later calls are hash look-ups.
    std::optional<Package> lookup(const QString& path);
    // Reads the index now when it is missing or stale.
    void prepare() { rebuildIfStale(); }

    // The other spellings of `path` under the /usr merge, the path itself first.
    static std::vector<QString> aliases(const QString& path);

    // The parsers of the database's files (also fuzzed). The fields of a status paragraph:
    struct StatusFields {
        QString version, maintainer, summary, homepage;
    };
    // <admin>/status: "name:arch" and "name" of every installed package -> its fields.
    static std::unordered_map<std::string, StatusFields> parseStatus(const QByteArray& text);
    // info/<pkg>.list: f(path, length) for every line that is an absolute path.
    static void forEachListedPath(const QByteArray& list, const std::function<void(const char*, size_t)>& f);
    // <doc>/<pkg>/copyright: the first Copyright line of the "Files: *" paragraph of a
    // machine-readable file, else the first line that starts with "Copyright".
    static QString copyrightFrom(const QByteArray& text);

private:
    struct PackageRecord {
        QString listName; // "name" or "name:arch", as in info/<listName>.list
        QString name;
        QString arch;
    };
    void rebuildIfStale();
    void readStatus();
    void indexLists();
    std::optional<Package> details(const PackageRecord& pkg) const;
    QString copyrightOf(const QString& package) const;

    QString m_adminDir;
    QString m_docRoot;
    qint64 m_statusStamp = -1; // mtime of <admin>/status in ns when indexed
    // Paths are kept as 64-bit hashes: with about 100,000 files a collision is not to be expected,
    // and it saves storing every path.
    std::unordered_map<uint64_t, uint32_t> m_pathToPackage;
    std::vector<PackageRecord> m_packages;
    // "name:arch" and "name" -> the status paragraph's fields.
    std::unordered_map<std::string, StatusFields> m_status;
};
