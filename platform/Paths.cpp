/*
 * Resolves the per-user data and settings folders from environment variables with XDG fallbacks,
 * and locates shipped read-only files in several candidate folders. It also checks that files
 * naming programs to run cannot be changed by anyone but the effective user. ExeDir and configDir
 * create their folder on first use and cache the path under one mutex; resetForTesting clears both
 * caches so the next call reads the environment again. findShippedFile calls ExeDir, so it may
 * create the data folder.
 */
#include "platform/Paths.h"

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "framework/SaveFile.h"

namespace Paths {

namespace {

    std::mutex g_mutex;
    // An empty cache means "not yet resolved"; the resolved path is never empty, because
    // makePrivateFolder returns a cleaned absolute path.
    QString g_exeDir; // guarded by g_mutex; empty until first use
    QString g_configDir; // guarded by g_mutex

    QString envPath(const char* name)
    {
        // An unset variable and an empty one both give an empty text, and callers treat both as
        // absent.
        return QFile::decodeName(qgetenv(name));
    }

    QString homeDir()
    {
        const QString home = envPath("HOME");
        return home.isEmpty() ? QDir::homePath() : home;
    }

    // Creates the folder and any missing parents, each made private (0700). A folder that already
    // exists keeps its mode: $QRV_HOME may name a shared folder such as /tmp.
    QString makePrivateFolder(const QString& path)
    {
        const QString clean = QDir::cleanPath(path);
        SaveFile::makePrivateFolder(clean);
        return clean;
    }

    // XDG base folders must be absolute; a relative value is ignored, as the specification of them says.
    QString xdgBase(const char* variable, const QString& fallback)
    {
        const QString value = envPath(variable);
        // For example, XDG_DATA_HOME=data is relative, so the fallback ~/.local/share is used
        // instead.
        return (!value.isEmpty() && QDir::isAbsolutePath(value)) ? value : fallback;
    }

} // namespace

QString ExeDir()
{
    std::lock_guard lock(g_mutex);
    if (g_exeDir.isEmpty()) {
        QString dir = envPath("QRV_HOME");
        if (dir.isEmpty())
            dir = xdgBase("XDG_DATA_HOME", homeDir() + QStringLiteral("/.local/share"))
                + QStringLiteral("/quorvel");
        // absolutePath resolves a relative $QRV_HOME against the working directory at the first
        // call, and the cache keeps that result. The trailing slash lets callers append file names
        // directly.
        g_exeDir = makePrivateFolder(QDir(dir).absolutePath()) + u'/';
    }
    return g_exeDir;
}

QString configDir()
{
    std::lock_guard lock(g_mutex);
    if (g_configDir.isEmpty()) {
        QString dir = envPath("QRV_CONFIG");
        if (dir.isEmpty())
            dir = xdgBase("XDG_CONFIG_HOME", homeDir() + QStringLiteral("/.config"))
                + QStringLiteral("/quorvel");
        g_configDir = makePrivateFolder(QDir(dir).absolutePath());
    }
    return g_configDir;
}

QString findShippedFile(const QString& name)
{
    if (name.isEmpty())
        return {};
    // The order is the search order, and the first regular file found wins, so a copy in the
    // user's data folder overrides the installed one.
    QStringList candidates { ExeDir() + name, QStringLiteral(QRV_SHARE_DIR "/") + name };
    const QString programDir = QFileInfo(programFile()).absolutePath();
    if (!programDir.isEmpty()) {
        candidates.append(programDir + u'/' + name);
        candidates.append(programDir + QStringLiteral("/data/") + name);
    }
    for (const QString& candidate : std::as_const(candidates)) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString programFile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without an application object Qt cannot give the program path, so the /proc link to the
    // running executable is resolved instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void resetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_exeDir.clear();
    g_configDir.clear();
}

namespace {

    // Says why a file or folder may be changed by someone else than the user, or an empty text.
    QString othersMayChange(const QString& path, const struct stat& st, bool checkMode)
    {
        // Ownership is checked first. For a symbolic link only ownership counts, because callers
        // pass checkMode false for links.
        if (st.st_uid != ::geteuid())
            return path + QStringLiteral(" belongs to another user");
        if (checkMode && (st.st_mode & (S_IWGRP | S_IWOTH)))
            return path + QStringLiteral(" may be changed by other users");
        return {};
    }

    bool fail(QString* why, const QString& text)
    {
        if (why)
            *why = text;
        return false;
    }

} // namespace

bool runnableByUserAlone(const QString& path, QString* why)
{
    struct stat st { };
    // lstat examines a link itself rather than its target, so the link's owner can be checked.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(why, path + QStringLiteral(" does not exist"));
    QStringList places { path };
    if (S_ISLNK(st.st_mode)) {
        // The link's own mode means nothing; who made it does.
        if (const QString problem = othersMayChange(path, st, false); !problem.isEmpty())
            return fail(why, problem);
        const QString target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty())
            return fail(why, path + QStringLiteral(" links to nothing"));
        // For a link /a/l pointing to /b/t, places becomes /b/t, /a and then /b. For a plain file
        // /a/f, it becomes /a/f and /a.
        places = { target };
        places << QFileInfo(path).absolutePath();
    }
    places << QFileInfo(places.first()).absolutePath();
    for (qsizetype i = 0; i < places.size(); ++i) {
        const QString& place = places.at(i);
        // stat follows links, so folders are judged by what they resolve to. Only the first place
        // must be an executable regular file.
        if (::stat(QFile::encodeName(place).constData(), &st) != 0)
            return fail(why, place + QStringLiteral(" cannot be read"));
        if (i == 0 && !S_ISREG(st.st_mode))
            return fail(why, place + QStringLiteral(" is not a file"));
        if (i == 0 && !(st.st_mode & S_IXUSR))
            return fail(why, place + QStringLiteral(" is not executable"));
        if (const QString problem = othersMayChange(place, st, true); !problem.isEmpty())
            return fail(why, problem);
    }
    return true;
}

QString userFileProblem(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st { };
    if (::stat(name.constData(), &st) != 0) {
        if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return path + QStringLiteral(" links to nothing");
        // A missing file is not a problem here, so the text is empty.
        return {};
    }
    if (!S_ISREG(st.st_mode))
        return {};
    if (const QString problem = othersMayChange(path, st, true); !problem.isEmpty())
        return problem + QStringLiteral(" (it must be yours and writable only by you)");
    return {};
}

} // namespace Paths
