#pragma once

#include <functional>
#include <memory>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QFile;
class RuleActions;
class TConnectionList;
struct SettingsValues;

// The daily log: one text file per calendar day, "mmm-dd-yy.txt" (English month), in the Logs
// folder of the data folder. Lines end in CR LF. A new day's file starts with a header and a
// snapshot of the connections that exist at that moment.
// Every line is one write to a file opened for append (a batch's lines are gathered into writes of
// whole lines), so lines are never torn or interleaved.
// A log that cannot be written is reported once (Problems::report; again only after a write has
// succeeded in between).
class TDailyLog final {
public:
    // dir: the Logs folder, with or without a trailing "/"; connections: what a new day's file
    // lists (not owned; null: nothing).
    explicit TDailyLog(
        QString dir, const TConnectionList* connections = nullptr, const SettingsValues* settings = nullptr);
    ~TDailyLog();
    TDailyLog(const TDailyLog&) = delete;
    TDailyLog& operator=(const TDailyLog&) = delete;

    // "Dec-12-25.txt" for 12 December 2025.
    static QString fileNameFor(const QDate& date);
    // The full path of a day's file.
    QString pathFor(const QDate& date) const;
    const QString& dir() const { return m_dir; }
    // The name computed for the last line.
    const QString& LogFileName() const { return m_logFileName; }

    // Appends one line to today's file, with "[long time] " in front when the settings' llTimestamp
    // is on. With lDoLog on and no file yet, the file is created first (header and snapshot); with
    // lDoLog off and no file, nothing is written. Control characters in the line become blanks.
    // False when the line could not be written (or nothing was to be written); inside a batch,
    // when the file could not be opened or the lines gathered so far could not be written.
    bool AddLogLine(const QString& text, const SettingsValues& settings);
    // Creates the folder and the file (emptying an old one) and writes the header and the snapshot.
    bool CreateLogFile(const QString& path);

    // Keeps the day's file open until endBatch(), for a refresh that writes many lines; the clock
    // is read once, at the batch's first line, and its time (and day's file) serve every line of
    // the batch. The lines are written together, in writes of whole lines, by endBatch() at the
    // latest (a failure is reported then). The bytes on disk are those of lines written at that
    // time without the batch. Batches nest: the outermost one counts.
    void beginBatch();
    void endBatch();

    // The snapshot lines ("*   ..."), one per connection; those of the connections handed in by
    // default.
    std::function<QStringList()> snapshotLines;
    void setConnections(const TConnectionList* connections, const SettingsValues* settings)
    {
        m_connections = connections;
        m_settings = settings;
    }

    // The dates (newest first) among today and the days-1 days before it whose file exists.
    QList<QDate> existingDays(const QDate& today, int days) const;

    // Where a write failure is reported and the Logs menus are rebuilt after a new file (not
    // owned); without one, neither happens.
    void setActions(RuleActions* actions) { m_actions = actions; }
    RuleActions* actions() const { return m_actions; }

private:
    bool writeLine(const QString& path, const QByteArray& bytes);
    // Writes the batch's gathered lines; false (reported) when they could not be written.
    bool flushBatch();
    void reportFailure(const QString& path);
    // The time of a line: the clock's now, or inside a batch the time of its first line.
    QDateTime lineTime();

    QString m_dir;
    QString m_logFileName;
    int m_batchDepth = 0;
    std::unique_ptr<QFile> m_batchFile;
    QString m_batchPath; // m_batchFile's
    QByteArray m_batchBytes; // lines gathered for m_batchFile
    // Of the batch's first line: its time and the "[time] " prefix (empty until then).
    QDateTime m_batchTime;
    QString m_batchPrefix;
    bool m_failureReported = false;
    RuleActions* m_actions = nullptr;
    const TConnectionList* m_connections = nullptr;
    // The settings the snapshot lines follow (not owned).
    const SettingsValues* m_settings = nullptr;
};

// The program's daily log in ExeDir + "Logs/" (created on first use): the current RulesData
// owner's (rules/RulesData.h).
TDailyLog& DailyLog();

// Keeps a log's file open for the life of the object (one refresh's lines).
class TLogBatch final {
public:
    explicit TLogBatch(TDailyLog& log)
        : m_log(log)
    {
        m_log.beginBatch();
    }
    ~TLogBatch() { m_log.endBatch(); }
    TLogBatch(const TLogBatch&) = delete;
    TLogBatch& operator=(const TLogBatch&) = delete;

private:
    TDailyLog& m_log;
};

// The file name of a path without its last 4 characters (the extension).
QString FileTitle(const QString& path);

// What the log viewer shows of the last bytes of a log: when there are more than maxBytes, the
// last maxBytes from the first line start within them (the last maxBytes when they hold no line
// end); decoded as the program reads its files (UTF-8, else Latin-1 per line), with CR LF line ends.
QString LogTailText(QByteArray bytes, qint64 maxBytes);
