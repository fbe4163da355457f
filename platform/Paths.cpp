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
    QString g_exeDir; // guarded by g_mutex; empty until first use
    QString g_configDir; // guarded by g_mutex

    QString envPath(const char* name)
    {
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
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void resetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_exeDir.clear();
    g_configDir.clear();
}

bool ownedByUserAlone(const QString& path)
{
    const QFileInfo info(path);
    const bool othersWrite = info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
    return info.exists() && !othersWrite && info.ownerId() == ::geteuid();
}

} // namespace Paths
