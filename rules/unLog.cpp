#include "rules/unLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/ConnectionList.h"
#include "framework/Problems.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/DateTimeText.h"
#include "framework/SaveFile.h"
#include "framework/TextFile.h"
#include "platform/Paths.h"
#include "core/LogLines.h"
#include "rules/RuleActions.h"
#include "rules/RuleText.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;
// A batch writes its lines when they reach this many bytes, and at its end.
constexpr qsizetype kBatchWriteBytes = 64 * 1024;

QStringList connectionListSnapshot(const TConnectionList* connections, const SettingsValues* settings)
{
    QStringList lines;
    if (!connections || !settings)
        return lines;
    lines.reserve(connections->Count());
    for (const auto& row : *connections)
        lines.append(LogLines::snapshot(*settings, *row));
    return lines;
}

} // namespace

TDailyLog::TDailyLog(QString dir, const TConnectionList* connections, const SettingsValues* settings)
    : snapshotLines([this] { return connectionListSnapshot(m_connections, m_settings); })
    , m_dir(std::move(dir))
    , m_connections(connections)
    , m_settings(settings)
{
    if (!m_dir.endsWith(u'/'))
        m_dir += u'/';
}

TDailyLog::~TDailyLog() = default;

QString TDailyLog::fileNameFor(const QDate& date)
{
    return DateTimeText::monthDayYear(date) + u".txt"_s;
}

QString TDailyLog::pathFor(const QDate& date) const
{
    return m_dir + fileNameFor(date);
}

QDateTime TDailyLog::lineTime()
{
    if (m_batchDepth == 0)
        return Clock::now();
    // Reading the local time sets up the time zone at every call: once for the batch's lines.
    if (!m_batchTime.isValid())
        m_batchTime = Clock::now();
    return m_batchTime;
}

bool TDailyLog::AddLogLine(const QString& text, const SettingsValues& settings)
{
    const bool sameBatchTime = m_batchDepth > 0 && m_batchTime.isValid();
    const QDateTime now = lineTime();
    if (!sameBatchTime) {
        m_logFileName = pathFor(now.date());
        m_batchPrefix.clear();
    }
    // The batch's open file is today's: it exists.
    const bool open = m_batchFile && m_batchPath == m_logFileName;
    if (!open && !QFileInfo::exists(m_logFileName)) {
        if (!settings.lDoLog)
            return false;
        CreateLogFile(m_logFileName);
    }
    QString line = RuleText::oneLine(text);
    if (settings.llTimestamp) {
        if (m_batchDepth == 0)
            line = u'[' % RuleText::longTime(now.time()) % u"] "_s % line;
        else {
            if (m_batchPrefix.isEmpty())
                m_batchPrefix = u'[' % RuleText::longTime(now.time()) % u"] "_s;
            line.prepend(m_batchPrefix);
        }
    }
    line += kCrLf;
    return writeLine(m_logFileName, line.toUtf8());
}

bool TDailyLog::CreateLogFile(const QString& path)
{
    const QFileInfo info(path);
    if (!SaveFile::makePrivateFolder(info.absolutePath())) {
        reportFailure(path);
        return false;
    }
    QString header = u"-- Quorvel log file -- created "_s % RuleText::dateTime(Clock::now()) % kCrLf % kCrLf
        % u"Existing Connections:"_s % kCrLf;
    const QStringList rows = snapshotLines ? snapshotLines() : QStringList();
    for (const QString& row : rows)
        header += RuleText::oneLine(row) + kCrLf;
    header += kCrLf;

    if (m_batchFile && m_batchPath == path) {
        flushBatch();
        m_batchFile.reset();
    }
    QFile file(path);
    const QByteArray bytes = header.toUtf8();
    // Only a regular file, opened without blocking (a FIFO in its place would hang).
    const bool ok = TextFile::openForWrite(file, path, false) && file.write(bytes) == bytes.size();
    file.close();
    if (!ok) {
        reportFailure(path);
        return false;
    }
    if (m_actions)
        m_actions->rebuildLogsMenu();
    return true;
}

bool TDailyLog::writeLine(const QString& path, const QByteArray& bytes)
{
    if (m_batchDepth > 0) {
        if (!m_batchFile || m_batchPath != path) {
            flushBatch();
            // The path is kept apart: a QFile opened on a descriptor does not tell its name.
            m_batchFile = std::make_unique<QFile>();
            m_batchPath = path;
            if (!TextFile::openForWrite(*m_batchFile, path, true)) {
                m_batchFile.reset();
                reportFailure(path);
                return false;
            }
        }
        // Whole lines gathered: one write() for many of them.
        m_batchBytes += bytes;
        return m_batchBytes.size() < kBatchWriteBytes || flushBatch();
    }
    // Unbuffered and opened for append (O_APPEND): one write() per line.
    QFile file;
    const bool ok = TextFile::openForWrite(file, path, true) && file.write(bytes) == bytes.size();
    if (!ok) {
        reportFailure(path);
        return false;
    }
    m_failureReported = false;
    return true;
}

bool TDailyLog::flushBatch()
{
    if (m_batchBytes.isEmpty())
        return true;
    const bool ok = m_batchFile && m_batchFile->write(m_batchBytes) == m_batchBytes.size();
    m_batchBytes.truncate(0);
    if (!ok) {
        reportFailure(m_batchPath);
        return false;
    }
    m_failureReported = false;
    return true;
}

void TDailyLog::reportFailure(const QString& path)
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    Problems::report(u"Couldn't write the log file "_s + QDir::toNativeSeparators(path));
}

void TDailyLog::beginBatch()
{
    ++m_batchDepth;
}

void TDailyLog::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0) {
        flushBatch();
        m_batchFile.reset();
        m_batchBytes = QByteArray();
        m_batchTime = QDateTime();
        m_batchPrefix.clear();
    }
}

QList<QDate> TDailyLog::existingDays(const QDate& today, int days) const
{
    QList<QDate> out;
    for (int k = 0; k < days; ++k) {
        const QDate day = today.addDays(-k);
        if (QFileInfo::exists(pathFor(day)))
            out.append(day);
    }
    return out;
}

QString FileTitle(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.left(name.size() - 4);
}

QString LogTailText(QByteArray bytes, qint64 maxBytes)
{
    if (bytes.size() > maxBytes) {
        // The caller read one byte more, so a cut right after a line end keeps the whole next line.
        bytes.remove(0, bytes.size() - maxBytes - 1);
        const qsizetype lineStart = bytes.indexOf('\n');
        bytes.remove(0, lineStart >= 0 ? lineStart + 1 : 1);
    }
    QString text = TextFile::decode(bytes);
    // The log is written with CR LF: shown with the line ends it has.
    text.replace(u'\n', u"\r\n"_s);
    return text;
}
