#pragma once

// Where a program the tests run is installed: on PATH, else in the administrator's folders
// (/usr/sbin, /sbin), which an ordinary user's PATH may leave out. Empty when it is not installed.

#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace TestTools {

inline QString findTool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty()
        ? QStandardPaths::findExecutable(name, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
        : found;
}

} // namespace TestTools
