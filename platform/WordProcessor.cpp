/*
 * Finds an installed word processor. find tries each known program name in every search-path
 * folder, so an earlier name in the list wins even when a later one sits earlier in PATH. Only
 * when none of the names is executable does it look for their desktop entries under applications/
 * in the data folders. installed builds both folder lists from the environment, with the XDG
 * defaults, and passes them to find.
 */
#include "platform/WordProcessor.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace WordProcessor {

QString find(const QStringList& pathDirs, const QStringList& dataDirs)
{
    static const char16_t* const kPrograms[]
        = { u"libreoffice", u"soffice", u"lowriter", u"abiword", u"calligrawords", u"wps" };
    static const char16_t* const kDesktopFiles[]
        = { u"libreoffice-writer.desktop", u"org.libreoffice.LibreOffice.writer.desktop", u"abiword.desktop",
              u"org.calligra.words.desktop", u"calligrawords.desktop", u"wps-office-wps.desktop" };
    for (const char16_t* program : kPrograms) {
        for (const QString& dir : pathDirs) {
            if (dir.isEmpty())
                continue;
            // QDir::filePath joins the name to the folder, so "/usr/bin" with "abiword" gives
            // "/usr/bin/abiword"; a file without the executable bit is passed over.
            const QFileInfo info(QDir(dir).filePath(QString::fromUtf16(program)));
            if (info.isFile() && info.isExecutable())
                return info.absoluteFilePath();
        }
    }
    for (const char16_t* name : kDesktopFiles) {
        for (const QString& dir : dataDirs) {
            if (dir.isEmpty())
                continue;
            const QFileInfo info(QDir(dir).filePath(u"applications/"_s + QString::fromUtf16(name)));
            if (info.isFile())
                return info.absoluteFilePath();
        }
    }
    return {};
}

QString installed()
{
    const QStringList pathDirs = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    QStringList dataDirs;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share, which is searched before every
    // system folder.
    dataDirs << (dataHome.isEmpty() ? QDir::homePath() + u"/.local/share"_s : dataHome);
    QString systemDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (systemDirs.isEmpty())
        systemDirs = u"/usr/local/share:/usr/share"_s;
    dataDirs << systemDirs.split(u':', Qt::SkipEmptyParts);
    dataDirs << u"/var/lib/flatpak/exports/share"_s;
    return find(pathDirs, dataDirs);
}

} // namespace WordProcessor
