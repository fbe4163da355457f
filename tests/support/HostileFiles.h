#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

// Things found in place of one of the program's own files, by kind of damage. Every reader of
// our files must refuse them without blocking, without reading them whole, and leave them as
// they are. They are made at run time: git keeps no FIFO, device link or 40 MB file.
namespace HostileFiles {

enum class Kind { Fifo, Folder, DeviceLink, Device, Huge };

struct Case {
    Kind kind;
    const char* name;
};

inline const std::vector<Case>& all()
{
    static const std::vector<Case> cases {
        { Kind::Fifo, "fifo" },
        { Kind::Folder, "folder" },
        { Kind::DeviceLink, "link_to_dev_zero" },
        { Kind::Device, "dev_null_itself" },
        { Kind::Huge, "huge_40MB" },
    };
    return cases;
}

// Puts the damage at path (which must not exist) and gives the path to read, or an empty
// string when it could not be made. Kind::Device gives /dev/null itself and makes nothing.
inline QString make(const QString& path, Kind kind)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0 ? path : QString();
    case Kind::Folder:
        return ::mkdir(name.constData(), 0700) == 0 ? path : QString();
    case Kind::DeviceLink:
        return ::symlink("/dev/zero", name.constData()) == 0 ? path : QString();
    case Kind::Device:
        return QStringLiteral("/dev/null");
    case Kind::Huge: {
        // Sparse: 40 MB long, next to nothing on disk.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(40LL * 1024 * 1024))
            return QString();
        return path;
    }
    }
    return QString();
}

// What is there now, to check that it was left as it was: the kind and size of the thing.
inline std::string fingerprint(const QString& path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "gone";
    const std::string kind = std::to_string(st.st_mode & S_IFMT);
    if (S_ISCHR(st.st_mode))
        return kind; // others write to /dev/null all the time
    return kind + "/" + std::to_string(S_ISREG(st.st_mode) ? st.st_size : 0) + "/"
        + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

} // namespace HostileFiles
