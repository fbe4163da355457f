/*
 * Manages the desktop autostart entry file that starts the program at log-in. entryFileName picks
 * the config directory from the environment, entryText builds the entry with a quoted Exec line,
 * and write and remove create or delete the file.
 */
#include "platform/Autostart.h"
#include "framework/Product.h"

#include <QDir>
#include <QFile>

#include "framework/SaveFile.h"

namespace Autostart {

QString entryFileName()
{
    QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored, and HOME, then Qt's home path, supplies the base
    // instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        QString home = QFile::decodeName(qgetenv("HOME"));
        if (home.isEmpty())
            home = QDir::homePath();
        base = home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/autostart/qrv5.desktop");
}

bool exists()
{
    return QFile::exists(entryFileName());
}

QString quoteExecArgument(const QString& argument)
{
    // Inside double quotes, ", `, $ and \ take a backslash.
    QString quoted = QStringLiteral("\"");
    // For /opt/x$y this step gives "/opt/x\$y" with its double quotes.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // "%" starts a field code.
    quoted.replace(u'%', QStringLiteral("%%"));
    // The value is a string of the file format: backslashes and line breaks are escaped again.
    QString value;
    // The earlier backslash is doubled here, so /opt/x$y ends up in the file as "/opt/x\\$y".
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QString entryText(const QString& programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=")
        + Product::title()
        + QStringLiteral("\n"
                         "Comment=Network connection monitor\n"
                         "Exec=")
        + quoteExecArgument(programPath)
        + QStringLiteral("\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n");
}

bool write(const QString& programPath)
{
    // An empty path would give an Exec line with nothing to run, so nothing is written.
    if (programPath.isEmpty())
        return false;
    // Written whole with mode 0644.
    return SaveFile::writeAtomically(entryFileName(), entryText(programPath).toUtf8(), 0644);
}

bool remove()
{
    const QString name = entryFileName();
    // A missing file counts as removed.
    return !QFile::exists(name) || QFile::remove(name);
}

} // namespace Autostart
