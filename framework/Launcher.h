#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QUrl>

// Starts outside programs and opens URLs and files. Never through a shell:
// a program gets its arguments as a list. Tests replace the launcher to record calls.
class Launcher {
public:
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
