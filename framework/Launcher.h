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
    // Opens a URL or a local file with the desktop's handler (xdg-open).
    virtual bool openUrl(const QUrl& url) = 0;

    // The launcher in use; a real one unless a test installed another.
    static Launcher& instance();
    // Installs a launcher (not owned); nullptr restores the real one.
    static void setInstance(Launcher* launcher);
};

// True for the URL schemes that may be opened from outside data: http, https, ftp, mailto, file.
bool isOpenableScheme(const QUrl& url);
