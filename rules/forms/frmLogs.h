#pragma once

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class TDailyLog;

// The log viewer: the days of the last 151 that have a log, newest first, and the chosen day's text.
// Freed on close.
class TfrmLogs final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmLogs)

public:
    // A larger log shows only its last part (from a line start), so opening it never stalls.
    static constexpr qint64 kMaxShownBytes = 5 * 1024 * 1024;

    // Shows the days of log (not owned; it outlives the window).
    explicit TfrmLogs(const TDailyLog& log, QWidget* parent = nullptr);
    // Refills the list from the log folder and shows the first entry.
    void fillList();
    // Loads the selected day's file into the memo.
    void lstLogsClick();

    QListWidget* lstLogs = nullptr;
    QPlainTextEdit* memLog = nullptr;

private:
    const TDailyLog& m_log;
};

// Opens a new log viewer of log.
void ShowLogViewer(const TDailyLog& log, QWidget* parent);
// The last maxBytes of a file, from the first line start within them; empty when unreadable.
QString ReadLogTail(const QString& path, qint64 maxBytes);
