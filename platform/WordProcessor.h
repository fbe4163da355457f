#pragma once

#include <QString>
#include <QStringList>

// The desktop's word processor, for the exports that open in one.
namespace WordProcessor {

// The first installed word processor found: a program on the search path (libreoffice, soffice,
// lowriter, abiword, calligrawords, wps) or, failing that, its desktop entry in an applications
// folder of the data folders. Empty when there is none.
QString find(const QStringList& pathDirs, const QStringList& dataDirs);
// find over $PATH and the XDG data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS, the flatpak exports).
QString installed();

} // namespace WordProcessor
