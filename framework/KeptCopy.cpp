/*
 * Keeps copies of unusable files under fresh "<path>.bad-<timestamp>" names, trying "-2", "-3" and
 * so on, up to 1000 names. keep writes given bytes to a newly created file, and moveAside renames
 * the file itself. keepSkippedLines calls keep with the current bytes of an INI file whose last
 * read skipped lines. Each name search relies on the system refusing an existing name, so no
 * earlier copy is overwritten.
 */
#include "framework/KeptCopy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "framework/Clock.h"
#include "framework/IniFile.h"

namespace KeptCopy {

namespace {

    constexpr int kMaxTries = 1000;

    QString errnoText(const QString& what, int err)
    {
        return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    }

    QString candidate(const QString& base, int n)
    {
        // The first try is the bare base; try 3 gives the base followed by "-3".
        return n == 1 ? base : base + u'-' + QString::number(n);
    }

    QString baseName(const QString& path)
    {
        // Called once per keep or moveAside, so every try of one call shares the same timestamp
        // and only the suffix varies.
        return path + QStringLiteral(".bad-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    }

    std::optional<QString> fail(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return std::nullopt;
    }

} // namespace

std::optional<QString> keep(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString base = baseName(path);
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString name = candidate(base, n);
        const QByteArray native = QFile::encodeName(name);
        // O_EXCL: a name that appeared meanwhile is skipped, never written over.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Any error but EEXIST, such as no permission or a missing folder, ends the search at
        // once.
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(error, errnoText(QStringLiteral("Cannot create ") + name, errno));
        }
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        // write may take fewer bytes than asked; the loop goes on from where it stopped, and EINTR
        // retries.
        while (left > 0) {
            const ssize_t w = ::write(fd, p, size_t(left));
            if (w < 0 && errno == EINTR)
                continue;
            // A zero-byte write also counts as failure, so the loop cannot spin; the partial copy
            // is unlinked so no half file remains.
            if (w <= 0) {
                const int err = errno;
                ::close(fd);
                ::unlink(native.constData());
                return fail(error, errnoText(QStringLiteral("Cannot write ") + name, err));
            }
            p += w;
            left -= w;
        }
        // fsync comes before the name is returned, so the copy is on disk when the caller reports
        // it.
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            const int err = errno;
            ::unlink(native.constData());
            return fail(error, errnoText(QStringLiteral("Cannot write ") + name, err));
        }
        return name;
    }
    return fail(error, QStringLiteral("No free name for a copy of ") + path);
}

std::optional<QString> moveAside(const QString& path, QString* error)
{
    const QByteArray from = QFile::encodeName(path);
    const QString base = baseName(path);
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString name = candidate(base, n);
        const QByteArray to = QFile::encodeName(name);
        // RENAME_NOREPLACE fails with EEXIST instead of replacing a file already at the name, and
        // the loop moves to the next name.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        // EINVAL or ENOSYS mean no-replace renames are unsupported here; any other error ends the
        // search with the file left in place.
        if (errno != EINVAL && errno != ENOSYS)
            return fail(error, errnoText(QStringLiteral("Cannot rename ") + path, errno));
        // A file system without no-replace renames: a hard link refuses an existing name too.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return name;
        }
        // EEXIST from link also means a taken name; try the next.
        if (errno == EEXIST)
            continue;
        return fail(error, errnoText(QStringLiteral("Cannot rename ") + path, errno));
    }
    return fail(error, QStringLiteral("No free name for a copy of ") + path);
}

bool keepSkippedLines(const IniFile& ini, QString* error, QString* note)
{
    if (note)
        note->clear();
    // With nothing skipped the write loses nothing, so no copy is made and note stays empty.
    if (ini.skippedLines() == 0)
        return true;
    const QString& path = ini.fileName();
    QFile file(path);
    QString why;
    // The bytes come from the file on disk, not the INI object, so the copy still holds the
    // skipped lines.
    const std::optional<QString> kept
        = file.open(QIODevice::ReadOnly) ? keep(path, file.readAll(), &why) : std::nullopt;
    // why is empty when open failed and keep never ran, so the file's own error text is used.
    if (!kept) {
        if (error)
            *error = QStringLiteral("line ") + QString::number(ini.firstSkippedLine())
                + QStringLiteral(" of ") + path
                + QStringLiteral(" cannot be read, and no copy of the file could be kept: ")
                + (why.isEmpty() ? file.errorString() : why);
        return false;
    }
    if (note)
        *note = QStringLiteral("Lines of ") + path
            + QStringLiteral(" that could not be read were left out; the old file was kept as ") + *kept;
    return true;
}

} // namespace KeptCopy
