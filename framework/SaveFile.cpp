/*
 * Writes files so that a reader sees either the old or the complete new content: writeAtomically
 * writes a uniquely named temporary beside the target, syncs it, renames it over the target and
 * syncs the folder. makePrivateFolder first creates missing parent folders with mode 0700.
 * removeStaleTemporaries deletes leftover temporaries of that ".tmp-" form that are old enough and
 * owned by this user.
 */
#include "framework/SaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SaveFile {

namespace {

    QString errnoText(const QString& what, int err)
    {
        return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    }

    bool writeAll(int fd, const QByteArray& data)
    {
        const char* p = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            // A short write continues from where it stopped; EINTR retries, other errors fail.
            const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += n;
            left -= n;
        }
        return true;
    }

    // Makes the rename itself durable.
    void syncFolder(const QByteArray& folder)
    {
        // Errors are ignored here, because the rename has already replaced the file.
        const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }

} // namespace

bool makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Walks up from the path collecting folders that do not exist, outermost first: for /a/b/c
    // with only /a present, missing becomes /a/b, then /a/b/c.
    for (QString dir = clean; !dir.isEmpty() && !QFileInfo::exists(dir);) {
        missing.prepend(dir);
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            break;
        dir = parent;
    }
    for (const QString& dir : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(dir);
        // The mode is set only when this call made the folder (not when another process raced us).
        if (::mkdir(native.constData(), 0700) == 0)
            ::chmod(native.constData(), 0700);
    }
    // Success is judged by the result, so a folder another process made meanwhile still counts.
    return QFileInfo(clean).isDir();
}

bool writeAtomically(const QString& path, const QByteArray& data, std::optional<mode_t> mode, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"));

    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!makePrivateFolder(folder))
        return fail(QStringLiteral("Cannot create folder ") + folder);

    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // Without a mode, an existing target keeps its permission bits and a new one gets 0600.
    mode_t finalMode = mode.value_or(0600);
    if (!mode) {
        struct stat st { };
        if (::stat(target.constData(), &st) == 0)
            finalMode = st.st_mode & 07777;
    }

    QByteArray tmpl = target + ".tmp-XXXXXX";
    // mkostemp replaces the six X's with a unique suffix and creates the file exclusively, in the
    // target's folder, so the rename stays within one file system.
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errnoText(QStringLiteral("Cannot create a temporary file in ") + folder, errno));

    // errno is saved first, because close and unlink can change it.
    auto abandon = [&](const QString& what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.constData());
        return fail(errnoText(what, err));
    };
    // The mode is set explicitly because mkostemp creates the file with 0600.
    if (::fchmod(fd, finalMode) != 0)
        return abandon(QStringLiteral("Cannot set the permissions of ") + path);
    if (!writeAll(fd, data))
        return abandon(QStringLiteral("Cannot write ") + path);
    if (::fsync(fd) != 0)
        return abandon(QStringLiteral("Cannot flush ") + path);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(errnoText(QStringLiteral("Cannot write ") + path, err));
    }
    // rename replaces the target in one step; on failure the target is untouched and the temporary
    // is removed.
    if (::rename(tmpl.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(errnoText(QStringLiteral("Cannot replace ") + path, err));
    }
    syncFolder(QFile::encodeName(folder));
    return true;
}

int removeStaleTemporaries(const QStringList& targets, std::chrono::seconds minAge)
{
    const auto isTemplateChar
        = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    // Files modified after newest are younger than minAge and may belong to a write still in
    // progress.
    const time_t newest = ::time(nullptr) - time_t(minAge.count());
    int removed = 0;
    for (const QString& target : targets) {
        const QFileInfo info(target);
        const QByteArray folder = QFile::encodeName(info.absolutePath());
        const QByteArray prefix = QFile::encodeName(info.fileName()) + ".tmp-";
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            continue;
        while (const dirent* e = ::readdir(dir)) {
            const QByteArrayView name(e->d_name);
            // Only names of exactly the prefix plus six letters or digits, the form mkostemp
            // makes, are considered.
            if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
                continue;
            const QByteArrayView suffix = name.sliced(prefix.size());
            if (!std::all_of(suffix.begin(), suffix.end(), isTemplateChar))
                continue;
            struct stat st { };
            // Not following links, and requiring a regular file owned by this user, keeps the
            // sweep from removing anything else.
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
                || st.st_uid != ::geteuid() || st.st_mtime > newest)
                continue;
            if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0)
                ++removed;
        }
        ::closedir(dir);
    }
    return removed;
}

} // namespace SaveFile
