#include "core/ProgramsIni.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <functional>

#include "core/ProgramState.h"
#include "framework/IniFile.h"
#include "framework/KeptCopy.h"
#include "framework/Launcher.h"
#include "platform/Paths.h"

using namespace Qt::StringLiterals;

namespace {

const QString kProgramsSection = u"Programs"_s;

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The text without one pair of surrounding double quotes and blanks.
QString unquoted(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

// Rule 3: where the first of the five extensions that ends a word ends (the index after it),
// or -1. A later extension counts only when none of the earlier ones ends a word.
qsizetype extensionSplit(const QString& value)
{
    static const QString kExtensions[] = { u".exe"_s, u".com"_s, u".bat"_s, u".pif"_s, u".scr"_s };
    for (const QString& ext : kExtensions) {
        qsizetype from = 0;
        while (true) {
            const qsizetype at = value.indexOf(ext, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            const qsizetype end = at + ext.size();
            if (end == value.size() || value.at(end).isSpace() || value.at(end) == u'"')
                return end;
            from = at + 1;
        }
    }
    return -1;
}

ProgramLaunch runPlan(const QString& program, const QStringList& arguments)
{
    ProgramLaunch plan;
    if (program.isEmpty())
        return plan;
    plan.kind = ProgramLaunch::Kind::Run;
    plan.program = program;
    plan.arguments = CapArguments(arguments);
    return plan;
}

} // namespace

QString ProgramsIniFileName(const StartupFacts& facts)
{
    return facts.ExeDir() + u"programs.ini"_s;
}

QList<ProgramEntry> ProgramEntriesFromIni(const IniFile& ini)
{
    QList<ProgramEntry> entries;
    for (const QString& key : ini.keys(kProgramsSection)) {
        // The INI reader took away a pair of double quotes around the value; the classic profile
        // functions that wrote these files take single ones too, and no shell is there to do it.
        QString value = ini.readString(kProgramsSection, key, QString());
        if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'')
            value = value.mid(1, value.size() - 2);
        entries.append({ key, value });
    }
    return entries;
}

QString ProgramNameProblem(const QString& caption)
{
    if (caption.isEmpty())
        return u"Enter a name for the program."_s;
    if (caption.trimmed() != caption)
        return u"A program name cannot start or end with a blank."_s;
    if (!IniFile::isSafeText(caption))
        return u"A program name cannot hold line breaks or other control characters."_s;
    if (caption.contains(u'='))
        return u"A program name cannot hold \"=\"."_s;
    if (caption.startsWith(u'[') || caption.startsWith(u';'))
        return u"A program name cannot start with \"[\" or \";\"."_s;
    return {};
}

namespace {

// Changes the file through edit, then writes it: a file that is not the user's alone, or that
// cannot be read, is not written; lines the reader skips are kept in a copy first.
bool EditProgramsFile(
    const QString& path, QString* reason, QString* note, const std::function<bool(IniFile&)>& edit)
{
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (note)
        note->clear();
    const QFileInfo info(path);
    if (const QString why = info.exists() || info.isSymLink() ? Paths::userFileProblem(path) : QString();
        !why.isEmpty())
        return fail(why);
    IniFile ini(path);
    if (!ini.reload())
        return fail(ini.loadOutcome().reason);
    if (QString error; !KeptCopy::keepSkippedLines(ini, &error, note))
        return fail(error);
    if (!edit(ini))
        return fail(u"The program could not be written to "_s + path);
    if (!ini.updateFile())
        return fail(path + u" could not be saved"_s);
    return true;
}

} // namespace

bool WriteProgramEntry(
    const QString& path, const QString& caption, const QString& value, QString* reason, QString* note)
{
    if (const QString problem = ProgramNameProblem(caption); !problem.isEmpty()) {
        if (reason)
            *reason = problem;
        return false;
    }
    if (!IniFile::isSafeText(value)) {
        if (reason)
            *reason = u"The program file or URL cannot hold line breaks or other control characters."_s;
        return false;
    }
    return EditProgramsFile(
        path, reason, note, [&](IniFile& ini) { return ini.writeString(kProgramsSection, caption, value); });
}

bool DeleteProgramEntry(const QString& path, const QString& caption, QString* reason, QString* note)
{
    return EditProgramsFile(path, reason, note, [&](IniFile& ini) {
        ini.deleteKey(kProgramsSection, caption);
        return true;
    });
}

bool ClearProgramEntries(const QString& path, QString* reason, QString* note)
{
    return EditProgramsFile(path, reason, note, [&](IniFile& ini) {
        ini.eraseSection(kProgramsSection);
        return true;
    });
}

ProgramsLoad LoadProgramEntries(const QString& path, QList<ProgramEntry>& entries, QString* reason)
{
    entries.clear();
    if (reason)
        reason->clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return ProgramsLoad::Missing;
    if (const QString why = info.exists() ? Paths::userFileProblem(path) : QString(); !why.isEmpty()) {
        if (reason)
            *reason = why;
        return ProgramsLoad::Unsafe;
    }
    IniFile ini(path);
    if (!ini.reload()) {
        if (reason)
            *reason = ini.loadOutcome().reason;
        return ProgramsLoad::Unreadable;
    }
    if (ini.loadOutcome().missing())
        return ProgramsLoad::Missing;
    entries = ProgramEntriesFromIni(ini);
    return ProgramsLoad::Loaded;
}

PathKind ProbePath(const QString& path)
{
    // Only absolute paths: what a relative one named would depend on the folder the program
    // happened to start in.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return PathKind::Missing;
    const QFileInfo info(path);
    if (!info.exists())
        return PathKind::Missing;
    if (info.isFile() && info.isExecutable())
        return PathKind::Executable;
    return PathKind::Document;
}

bool StartsWithUrlScheme(const QString& text)
{
    if (text.isEmpty() || !isAsciiLetter(text.at(0)))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u':')
            return text.mid(i, 3) == u"://";
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-')
            return false;
    }
    return false;
}

ProgramLaunch PlanProgramLaunch(const QString& rawValue, const PathProbe& probe)
{
    ProgramLaunch plan;
    const QString value = rawValue.trimmed();
    if (value.isEmpty())
        return plan;

    // 2: URLs, opened only with a scheme that may come from data.
    if (StartsWithUrlScheme(value) || value.contains(u"tp://"_s)) {
        const QUrl url(value, QUrl::TolerantMode);
        if (url.isValid() && !url.isRelative() && isOpenableScheme(url)) {
            plan.kind = ProgramLaunch::Kind::Url;
            plan.url = url;
        }
        return plan;
    }

    // 3: a program path ending in one of the five extensions, then its argument text.
    // The split is taken when the program part is quoted, holds no blank, or is there; else a
    // host name such as "ssh me@host.com -p 22" would be taken for a program path.
    // A closing quote right after the extension marks a quoted path whose opening quote the INI
    // reader took away with the value's last one ("/opt/My Apps/x.exe" -v "a b").
    const qsizetype split = extensionSplit(value);
    if (split > 0) {
        const bool opened = value.startsWith(u'"');
        const bool closed = split < value.size() && value.at(split) == u'"';
        const QString program = value.left(split).mid(opened ? 1 : 0).trimmed();
        if (opened || closed || !program.contains(u' ') || (probe && probe(program) != PathKind::Missing)) {
            QString rest = value.mid(split);
            if (closed)
                rest.remove(0, 1);
            return runPlan(program, QProcess::splitCommand(rest.trimmed()));
        }
    }

    // 4: the whole value names a file or folder.
    const QString path = unquoted(value);
    switch (probe ? probe(path) : PathKind::Missing) {
    case PathKind::Executable:
        return runPlan(path, {});
    case PathKind::Document:
        plan.kind = ProgramLaunch::Kind::OpenFile;
        plan.program = path;
        plan.url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        return plan;
    case PathKind::Missing:
        break;
    }

    // 5: a command line.
    QStringList words = QProcess::splitCommand(value);
    if (words.isEmpty())
        return plan;
    const QString program = words.takeFirst();
    return runPlan(program, words);
}

ProgramLaunch PlanCommandLine(const QString& text)
{
    ProgramLaunch plan;
    QStringList words = QProcess::splitCommand(text.trimmed());
    if (words.isEmpty() || words.first().isEmpty())
        return plan;
    plan.kind = ProgramLaunch::Kind::Run;
    plan.program = words.takeFirst();
    plan.arguments = words;
    return plan;
}

QStringList CapArguments(const QStringList& arguments, int maxChars)
{
    QStringList kept;
    qsizetype used = 0;
    for (const QString& argument : arguments) {
        const qsizetype room = maxChars - used - (kept.isEmpty() ? 0 : 1);
        if (room <= 0)
            break;
        if (argument.size() > room) {
            kept.append(argument.left(room));
            break;
        }
        kept.append(argument);
        used += argument.size() + (kept.size() > 1 ? 1 : 0);
    }
    return kept;
}

bool StartProgramLaunch(const ProgramLaunch& plan, Launcher& launcher)
{
    switch (plan.kind) {
    case ProgramLaunch::Kind::Url:
    case ProgramLaunch::Kind::OpenFile:
        return launcher.openUrl(plan.url);
    case ProgramLaunch::Kind::Run:
        return launcher.startDetached(plan.program, plan.arguments);
    case ProgramLaunch::Kind::None:
        break;
    }
    return false;
}
