#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Crash-safe file writes: the data goes to a temporary file in the same folder, which is
// flushed to disk and then renamed over the target, so a reader (or the next start after a
// crash or power loss) sees either the old or the new content, never a mix.
namespace SaveFile {

// Writes data to path atomically. mode: the new file's permissions; without it an existing
// file keeps its mode and a new one gets 0600 (the program's data is the user's alone). Missing
// folders are made as makePrivateFolder() makes them. On failure the target is untouched, the
// temporary file is removed and error (when given) says why.
bool writeAtomically(const QString& path, const QByteArray& data, std::optional<mode_t> mode = std::nullopt,
    QString* error = nullptr);

// Creates the folder and any missing parents, each made private (mode 0700 whatever the umask).
// A folder that already exists keeps its mode. True when the folder exists afterwards.
bool makePrivateFolder(const QString& path);

// Removes what saves cut short (a kill between creating and renaming the temporary file) left
// beside the given files: "<name>.tmp-XXXXXX" with the six characters mkostemp() picks, a regular
// file (not a link) owned by this user and not changed for minAge, so a save under way in
// another process is never touched. Nothing else in the folders is looked at. Gives the count
// removed.
int removeStaleTemporaries(
    const QStringList& targets, std::chrono::seconds minAge = std::chrono::seconds(60));

} // namespace SaveFile
