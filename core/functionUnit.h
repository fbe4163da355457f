#pragma once

#include <QString>
#include <QStringList>

// Privileges, small file utilities and word-processor detection (the search itself is the
// platform's, platform/WordProcessor.h).

// Whether the process holds the rights behind a privilege name. "SeDebugPrivilege" stands for
// reading other users' processes and sockets (CAP_SYS_PTRACE and CAP_DAC_READ_SEARCH) and closing
// connections (CAP_NET_ADMIN). Capabilities cannot be raised at run time, so enable=true only checks
// and enable=false always succeeds. True when held; otherwise false and error (optional) tells
// which capabilities are missing and how to grant them. An unknown name is an error too.
bool EnablePrivilege(const QString& privilegeName, bool enable, QString* error = nullptr);

// Adds line (and a line break) at the end of the text file at path, starting it on a new line when
// the file does not end with one. False, with error (optional) set, when the file is missing or
// cannot be written; the file is then unchanged.
bool AppendLineToFile(const QString& path, const QString& line, QString* error = nullptr);
// Writes a text file whose only line is one blank. False when it cannot be written.
bool CreateBlankFile(const QString& path);
// The file URL of a local path ("file:///home/a%20b/x.html"); "\" becomes "/".
QString PathToFileURL(const QString& path);

// The first installed word processor found: a program on the search path (libreoffice, soffice,
// lowriter, abiword, calligrawords, wps) or, failing that, its desktop entry in an applications
// folder of the data folders. Empty when there is none.
QString FindWordProcessor(const QStringList& pathDirs, const QStringList& dataDirs);
// FindWordProcessor over $PATH and the XDG data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS).
bool IsWordProcessorInstalled();
