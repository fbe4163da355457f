#pragma once

#include <sys/types.h>

#include <optional>

#include <QByteArray>
#include <QString>

// Crash-safe file writes: the data goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the target, so a reader (or the next start after a
// crash or power loss) sees either the old or the new content, never a mix.
namespace SaveFile {

// Writes data to path atomically. mode: the new file's permissions; without it an existing
// file keeps its mode and a new one gets 0644. On failure the target is untouched, the
// temporary file is removed and error (when given) says why.
bool writeAtomically(const QString& path, const QByteArray& data, std::optional<mode_t> mode = std::nullopt,
    QString* error = nullptr);

} // namespace SaveFile
