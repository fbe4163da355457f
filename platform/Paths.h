#pragma once

#include <QString>

// Where the program keeps and finds its files.
namespace Paths {

// The writable per-user data folder with a trailing "/": $QRV_HOME, else
// $XDG_DATA_HOME/quorvel/ (default ~/.local/share/quorvel/). Folders it creates get mode 0700;
// an existing folder keeps its mode.
// Base of every data file, log and temporary file.
QString ExeDir();
// The settings folder: $QRV_CONFIG, else $XDG_CONFIG_HOME/quorvel (default ~/.config/quorvel),
// created like ExeDir.
QString configDir();
// A shipped read-only file (portdb.ppd, whoislist.dat, tips): ExeDir first, then <prefix>/share/quorvel,
// then next to the executable and its data/ folder (build tree). Empty when found nowhere.
QString findShippedFile(const QString& name);
// The full path of the running program file.
QString programFile();
// Why a file that names programs to run (rules.dat, programs.ini) must not be used, or an empty
// text when it may: it must belong to the effective user, and neither its group nor others may
// write it (a link is followed). A link that leads nowhere is refused too. Anything else that is
// not a regular file (a folder, a device, a link to /dev/zero) gives an empty text: the file's
// reader refuses it and says what it is.
QString userFileProblem(const QString& path);
// True when path names an executable regular file that the program may run as the user: the file
// and the folder it lies in belong to the effective user, and neither their group nor others may
// write them. A symbolic link is followed; the link must be the user's, and its target and the
// target's folder must pass too. Otherwise false, and why (when given) says what failed.
bool runnableByUserAlone(const QString& path, QString* why = nullptr);
// Re-reads the environment (tests change QRV_HOME / QRV_CONFIG between cases).
void resetForTesting();

} // namespace Paths
