#pragma once

// File probes the tests share: a file's bytes and its permission bits.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace TestFiles {

// The whole file, or empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The permission bits (07777) of a file or folder; 0 when it cannot be read.
inline mode_t modeOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace TestFiles
