#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "framework/Launcher.h"

// A launcher for tests: records each program start (the program, then its arguments) and each URL
// opened, and answers with the result the test sets.
class RecordingLauncher final : public Launcher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        runs.append(QStringList { program } + arguments);
        return startResult;
    }
    // Records the start (in runs and folders); really starts the program only with startForReal,
    // keeping the new process's id in started (the test ends it).
    Started startDetachedIn(
        const QString& program, const QStringList& arguments, const QString& workingDirectory) override
    {
        runs.append(QStringList { program } + arguments);
        folders.append(workingDirectory);
        if (!startForReal)
            return { 0, QStringLiteral("the test's launcher starts nothing") };
        const Started s = startProcessIn(program, arguments, workingDirectory);
        if (s.pid > 0)
            started.append(s.pid);
        return s;
    }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        urls.append(url.toString(QUrl::FullyEncoded));
        return openResult;
    }
    // Opens as openUrl; with handlerFailure set, an opened file's handler then fails with it.
    bool openUrlFollowed(const QUrl& url, QObject* context, Failure failed) override
    {
        if (!openUrl(url))
            return false;
        if (!handlerFailure.isEmpty() && failed)
            QTimer::singleShot(0, context, [failed, reason = handlerFailure] { failed(reason); });
        return true;
    }
    // Both kinds of request succeed (true) or fail (false) from now on.
    void setResult(bool ok) { startResult = openResult = ok; }

    QList<QStringList> runs;
    QStringList folders; // the working folder of each start in a folder
    QList<qint64> started; // processes started for real
    bool startForReal = false;
    QList<QUrl> opened;
    QStringList urls; // the opened URLs, fully encoded
    bool startResult = true;
    bool openResult = true;
    QString handlerFailure; // why a followed handler fails after it started (empty: it does not)
};
