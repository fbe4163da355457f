#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include "toolkit/export/ListExport.h"

namespace ListExport {

// The file an export writes: atomically (QSaveFile, committed only when everything was written),
// through a write buffer, with the failure named by file and reason.
class SaveTarget final {
public:
    explicit SaveTarget(const QString& fileName);
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // False (with error()) when the file cannot be created.
    bool open();
    // Buffers data; flushes every few hundred kilobytes.
    void write(const QByteArray& data);
    void write(const QString& text) { write(text.toUtf8()); }
    // Flushes and renames over the target. Written, or Failed with the reason.
    Result commit();

    // The failure text for this file and a reason.
    Result failed(const QString& reason) const;
    static Result failed(const QString& fileName, const QString& reason);

private:
    void flush();

    QString m_fileName;
    QSaveFile m_file;
    QByteArray m_buffer;
    bool m_writeFailed = false;
};

} // namespace ListExport
