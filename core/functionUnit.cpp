/*
 * Checks the Linux capabilities behind one privilege name, appends lines to and creates small text
 * files, turns paths into file URLs, and hands word-processor lookups to the platform's
 * WordProcessor search. The functions share no state. Those that can fail return false and, when
 * given an error pointer, put the reason there.
 */
#include "core/functionUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "platform/Processes.h"
#include "platform/WordProcessor.h"

using namespace Qt::StringLiterals;

bool EnablePrivilege(const QString& privilegeName, bool enable, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Only this name is recognised, compared without regard to case; any other name fails even
    // when enable is false.
    if (privilegeName.compare(u"SeDebugPrivilege"_s, Qt::CaseInsensitive) != 0)
        return fail(
            u"A required privilege is not held by the client: unknown privilege \""_s + privilegeName + u'"');
    if (!enable) {
        if (error)
            error->clear();
        return true;
    }
    QStringList missing;
    // Each missing right adds its capability names, so a process lacking both rights reports all
    // three.
    if (!Processes::hasPrivilege(Processes::Privilege::ReadOtherSockets))
        missing << u"cap_sys_ptrace"_s << u"cap_dac_read_search"_s;
    if (!Processes::hasPrivilege(Processes::Privilege::CloseConnections))
        missing << u"cap_net_admin"_s;
    if (missing.isEmpty()) {
        if (error)
            error->clear();
        return true;
    }
    return fail(u"A required privilege is not held by the client: the program lacks "_s
        + missing.join(u", "_s)
        + u". Grant them with: setcap cap_sys_ptrace,cap_dac_read_search,cap_net_admin+ep <program>"_s);
}

bool AppendLineToFile(const QString& path, const QString& line, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.exists())
        return fail(u"Cannot open file \""_s + path + u"\". No such file or directory"_s);
    if (!file.open(QIODevice::ReadWrite))
        return fail(u"Cannot open file \""_s + path + u"\". "_s + file.errorString());
    QByteArray bytes;
    // Reading the last byte needs ReadWrite mode. An empty file gets no leading break, so
    // appending "x" to a file holding "a" gives "a\nx\n".
    if (file.size() > 0) {
        // Start on a fresh line when the last line has no line break.
        file.seek(file.size() - 1);
        char last = '\n';
        file.getChar(&last);
        if (last != '\n')
            bytes += '\n';
    }
    bytes += line.toUtf8();
    bytes += '\n';
    const qint64 original = file.size();
    file.seek(original);
    // A short write or a failed flush counts as failure. The error text is read before the resize
    // so that the write's reason is the one reported.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.resize(original); // leave the file as it was
        return fail(u"Cannot write file \""_s + path + u"\". "_s + why);
    }
    return true;
}

bool CreateBlankFile(const QString& path)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(" \n");
    return file.commit();
}

QString PathToFileURL(const QString& path)
{
    QString local = path;
    // Backslashes become slashes before conversion, and FullyEncoded percent-encodes characters
    // such as blanks.
    local.replace(u'\\', u'/');
    return QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded);
}

QString FindWordProcessor(const QStringList& pathDirs, const QStringList& dataDirs)
{
    return WordProcessor::find(pathDirs, dataDirs);
}

bool IsWordProcessorInstalled()
{
    return !WordProcessor::installed().isEmpty();
}
