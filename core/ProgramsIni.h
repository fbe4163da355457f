#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class IniFile;
class Launcher;
class StartupFacts;

// programs.ini: the user's own list behind the Programs menu (section "Programs", caption=value
// lines in file order), and how one value or one typed command line is started. Nothing here
// goes through a shell: a program always gets its arguments as a list.
//
// How a value is started (PlanProgramLaunch):
//  1. Empty: nothing.
//  2. It starts with a URL scheme and "://" ("https://host/", "ftp://..."), or holds "tp://":
//     opened as a URL, only when its scheme is one that may be opened from data (http, https,
//     ftp, mailto, file); any other is refused.
//  3. One of ".exe", ".com", ".bat", ".pif", ".scr" (looked for in that order, case-insensitive)
//     ends a word of it (end, blank or '"' after it): the text up to and including that
//     extension, without its opening quote, is the program when it was quoted (an opening or a
//     closing quote), holds no blank or names an existing file; the rest, without the closing
//     quote, is split into arguments (QProcess::splitCommand).
//  4. The whole value is the absolute path of an existing file or folder: an executable file
//     runs without arguments (a path with blanks needs no quotes); anything else is opened with
//     the desktop's default application.
//  5. Otherwise the value is split as a command line (QProcess::splitCommand): the first word is
//     the program, the others its arguments.
// The arguments together hold at most kMaxProgramArgumentChars characters (a blank between two
// counted): the argument that crosses the limit is cut, later ones are dropped.

struct ProgramEntry {
    QString caption;
    QString value;
    bool operator==(const ProgramEntry&) const = default;
};

// The data folder + "programs.ini".
QString ProgramsIniFileName(const StartupFacts& facts);

enum class ProgramsLoad {
    Loaded, // entries hold the file's lines
    Missing, // no file: no entries
    Unsafe, // not the user's alone (others may write it): not read, no entries
    Unreadable, // not a regular file, too large or unreadable: no entries
};
// Reads the section "Programs" of the file at path. The file names programs to run, so it is read
// only when it belongs to the user alone; reason (when given) says why it was not read.
ProgramsLoad LoadProgramEntries(const QString& path, QList<ProgramEntry>& entries, QString* reason = nullptr);
// The lines of the section "Programs" of a loaded INI, in file order, each value without the one
// pair of quotes, double (the INI reader's) or single, that may wrap it in the file.
QList<ProgramEntry> ProgramEntriesFromIni(const IniFile& ini);

// Why a caption cannot be a key of the section (it would not read back as itself, or would break
// the file): empty, a blank at either end, a "=", a "[" or ";" first, a control character. Empty
// when it can.
QString ProgramNameProblem(const QString& caption);
// Writes caption=value into the section "Programs" of the file at path, so that the reader gives
// both back exactly: a caption already there (in any letter case) keeps its place and takes the
// value, a new one goes last. A file that is not the user's alone, or that cannot be read, is not
// written. Lines of the file that the reader skips are lost by the write, so a copy of the file is
// kept first (KeptCopy) and named in note. False with reason when nothing was written.
bool WriteProgramEntry(const QString& path, const QString& caption, const QString& value,
    QString* reason = nullptr, QString* note = nullptr);

// Deletes the line of caption (in any letter case) from the section "Programs", or the whole
// section, with the same checks and the same kept copy as WriteProgramEntry. Deleting what is not
// there writes the file unchanged. False with reason when nothing was written.
bool DeleteProgramEntry(
    const QString& path, const QString& caption, QString* reason = nullptr, QString* note = nullptr);
bool ClearProgramEntries(const QString& path, QString* reason = nullptr, QString* note = nullptr);

constexpr int kMaxProgramArgumentChars = 999;

struct ProgramLaunch {
    enum class Kind { None, Url, OpenFile, Run };
    Kind kind = Kind::None;
    QUrl url; // Url, OpenFile (a file: URL)
    QString program; // Run; also the file named by OpenFile
    QStringList arguments; // Run
};

// What is at a path, for rules 3 and 4 (the real probe asks the file system and takes a relative
// path for missing; tests and the fuzz target pass their own).
enum class PathKind { Missing, Executable, Document };
using PathProbe = std::function<PathKind(const QString& path)>;
PathKind ProbePath(const QString& path);

// True when the text starts with a URL scheme followed by "://" (^[A-Za-z][A-Za-z0-9+.-]*://).
bool StartsWithUrlScheme(const QString& text);
// The launch plan of a programs.ini value (rules above).
ProgramLaunch PlanProgramLaunch(const QString& value, const PathProbe& probe = ProbePath);
// The launch plan of a command line typed in the Run box: QProcess::splitCommand, no cap.
ProgramLaunch PlanCommandLine(const QString& text);
// Arguments cut to maxChars characters in all (see above).
QStringList CapArguments(const QStringList& arguments, int maxChars = kMaxProgramArgumentChars);
// Starts a plan through the launcher: Url and OpenFile open, Run starts detached. False for None
// and when the launcher failed.
bool StartProgramLaunch(const ProgramLaunch& plan, Launcher& launcher);
