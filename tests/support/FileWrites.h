#pragma once

// How often a file was written, as the file system tells it: inotify on the file's folder counts
// each time a file is renamed onto the name (an atomic save) or the file itself is closed after
// writing. Nothing in the code under test is asked.
#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

class FileWrites final {
public:
    explicit FileWrites(const QString& file)
        : m_name(QFileInfo(file).fileName().toLocal8Bit())
        , m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(
                m_fd, QFileInfo(file).absolutePath().toLocal8Bit().constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool watching() const { return m_fd >= 0 && m_watch >= 0; }

    // The writes seen since the watch began.
    int count()
    {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len && m_name == QByteArray(event->name))
                    ++m_count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

    // Runs the event loop until done() holds or ms have passed; whether it held.
    static bool runUntil(const std::function<bool()>& done, int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }
    // Runs the event loop for ms (what a timer would do meanwhile happens).
    static void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_watch = -1;
    int m_count = 0;
};
