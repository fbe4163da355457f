#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;

// Starts outside programs and opens URLs and files. Never through a shell:
// a program gets its arguments as a list. Tests replace the launcher to record calls.
class Launcher {
public:
    // Told why the desktop's handler could not open a file or address.
    using Failure = std::function<void(const QString& reason)>;

    virtual ~Launcher() = default;
    // Starts a program detached. False when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

    // What a start in a folder gave: the new process's id, or 0 and why it could not start.
    struct Started {
        qint64 pid = 0;
        QString error;
    };
    // Starts a program detached in the folder workingDirectory (which must exist).
    virtual Started startDetachedIn(
        const QString& program, const QStringList& arguments, const QString& workingDirectory)
        = 0;
    // Opens a URL or a local file with the desktop's handler (xdg-open).
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens a URL or a local file as openUrl does, and follows the desktop's handler to its end: when
    // it fails after it started (no program for the file's type, a program that is missing), failed
    // gets the reason, later, on this thread, unless context is gone by then. False at once when
    // nothing could start. This default opens without following (a launcher that cannot tell).
    virtual bool openUrlFollowed(const QUrl& url, QObject* context, Failure failed);

    // The launcher in use; a real one unless a test installed another.
    static Launcher& instance();
    // Installs a launcher (not owned); nullptr restores the real one.
    static void setInstance(Launcher* launcher);
};

// The real start of Launcher::startDetachedIn (an argument list, no shell), for launchers that
// really start programs.
Launcher::Started startProcessIn(
    const QString& program, const QStringList& arguments, const QString& workingDirectory);

// True for the URL schemes that may be opened from outside data: http, https, ftp, mailto, file.
bool isOpenableScheme(const QUrl& url);

// The real launchers' openUrlFollowed: xdg-open as a child process whose end is watched (it waits
// for the handler it starts where the desktop has no handler service of its own). Its output is
// dropped; the last line it wrote on its error output is the reason of a failure.
bool OpenWithXdgOpen(const QUrl& url, QObject* context, Launcher::Failure failed);
