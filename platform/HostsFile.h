#pragma once

#include <QByteArray>
#include <QString>

// The system hosts file, which the banish list appends to.
namespace HostsFile {

// The hosts file: $QRV_HOSTS_FILE when set (tests point it at a file of their own), else /etc/hosts.
QString path();

// How an append came out: error is 0 on success, else the errno of the step that failed.
struct AppendResult {
    int error = 0;
    // The step that failed ("open", "read", "write", "sync", "close"), for the message.
    const char* step = "";
    explicit operator bool() const { return error == 0; }
};

// Appends one line to an existing file in a single write, then syncs it to disk: the file is
// opened for appending (never created, truncated or replaced, so its owner, mode and any bind mount
// stay as they are), a "\n" goes first when the file does not end with one, and the line gets its
// own "\n". line must not hold a line break. Costs one open, one read of the last byte, one write.
AppendResult appendLine(const QString& fileName, const QByteArray& line);

} // namespace HostsFile
