#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include <QHash>
#include <QString>

#include "platform/DpkgDb.h"

// Version details of an executable or library file, the Linux stand-in for a file version
// resource: the ELF package-metadata note when the file carries one, else the dpkg database.
namespace Version {

// Items by index, in the order of a version resource's string table.
enum Item {
    kCompanyName,
    kFileDescription,
    kFileVersion,
    kInternalName,
    kLegalCopyright,
    kLegalTrademarks,
    kOriginalFilename,
    kProductName,
    kProductVersion,
    kComments,
    kItemCount
};

// File flags, as bits.
enum Flag : uint32_t {
    kFlagDebug = 1u << 0,
    kFlagInfoInferred = 1u << 1,
    kFlagPatched = 1u << 2,
    kFlagPreRelease = 1u << 3,
    kFlagPrivate = 1u << 4,
    kFlagSpecial = 1u << 5,
};

struct VersionData {
    bool found = false; // false: no version information (all else empty)
    std::array<QString, kItemCount> items; // texts by Item
    std::array<uint16_t, 4> fileVersion {}; // a.b.c.d
    std::array<uint16_t, 4> productVersion {};
    uint32_t flags = 0; // Flag bits
};

// The leading "a.b.c.d" of a version text after its epoch ("1:2.3-4" -> 2.3.0.0); each part
// clamped to 65535. Missing parts are 0.
std::array<uint16_t, 4> parseNumbers(const QString& version);

// The texts of an ELF package-metadata note (a JSON object written by whoever built the file):
// each key whose value is a string, with that string. Anything that is not a JSON object gives
// none; other values are left out.
QHash<QString, QString> packageNoteTexts(const QByteArray& json);

class VersionSource {
public:
    virtual ~VersionSource() = default;
    // The details of the file at `path`; found false when it has none or cannot be read.
    virtual VersionData read(const QString& path) = 0;
};

// The real source: package note, then dpkg. Results are cached by path, device, inode, size and
// modification time, so a process panel that asks again on every selection costs one stat.
// Safe to call from several threads (one lock around the cache and the dpkg index).
class LinuxVersionSource final : public VersionSource {
public:
    explicit LinuxVersionSource(QString dpkgAdminDir = QStringLiteral("/var/lib/dpkg"),
        QString docRoot = QStringLiteral("/usr/share/doc"));
    VersionData read(const QString& path) override;
    // Builds the dpkg index now (about 0.2 s for 900 packages), e.g. on a worker thread at start-up,
    // so the first look-up from the GUI does not wait for it.
    void prepare();

private:
    VersionData readUncached(const QString& path);
    struct Cached {
        uint64_t dev = 0, ino = 0;
        int64_t size = 0, mtime = 0;
        VersionData data;
    };
    std::mutex m_lock;
    DpkgDatabase m_dpkg;
    QHash<QString, Cached> m_cache;
};

// The source the program uses (shared, created on first use).
std::shared_ptr<VersionSource> defaultSource();

} // namespace Version
