#pragma once

#include <QString>

// The desktop session's autostart entry that starts the program at log-in:
// $XDG_CONFIG_HOME/autostart/qrv5.desktop (default ~/.config/autostart).
namespace Autostart {

QString entryFileName();
bool exists();
// Writes the entry (atomically) to start programPath. False when it cannot be written.
bool write(const QString& programPath);
// Deletes the entry; true when it is gone (also when there was none).
bool remove();

// The entry's text for a program path.
QString entryText(const QString& programPath);
// One argument of an Exec line, quoted and escaped as the desktop-entry rules require
// (the quoting rule first, then "%" doubled, then the string escapes of the file format).
QString quoteExecArgument(const QString& argument);

} // namespace Autostart
