#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// Copies of the program's own files that could not be used, kept for the user to look at:
// "<file>.bad-<yyyyMMdd-HHmmss>" beside the file, with "-2", "-3", ... when that name is taken.
// An existing copy is never replaced or removed.
class IniFile;

namespace KeptCopy {

// Writes bytes (the file's content as read) to a new copy, mode 0600. The name of the copy, or
// nullopt with error set.
std::optional<QString> keep(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Renames path to a new copy name without replacing anything. The new name, or nullopt with
// error set (the file then stays where it was).
std::optional<QString> moveAside(const QString& path, QString* error = nullptr);
// Before an INI file is written back whose last read skipped lines (the write would lose them):
// keeps a copy of the file as it is now. True when there was nothing to keep or the copy was made
// (note then says where, for the user; cleared otherwise); false with error set when no copy could
// be made, and the file must then not be written.
bool keepSkippedLines(const IniFile& ini, QString* error, QString* note);

} // namespace KeptCopy
