#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/Paths.h"

namespace {

QString defaultFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return runtime;
    return Paths::ExeDir();
}

} // namespace

SingleInstance::SingleInstance(QString title, QString folder)
{
    if (folder.isEmpty())
        folder = defaultFolder();
    // The title is ours, but a "/" would still make it a path.
    title.replace(u'/', u'_');
    m_fileName = QDir(folder).filePath(title + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SingleInstance::acquire()
{
    if (m_held)
        return true;
    if (m_fd < 0) {
        // Close-on-exec: a program we start (the daily restart) must not inherit the lock.
        m_fd = ::open(
            QFile::encodeName(m_fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            std::fprintf(stderr, "Cannot open the instance lock %s: %s\n", qPrintable(m_fileName),
                std::strerror(errno));
            return true;
        }
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_held = true;
        return true;
    }
    if (errno == EWOULDBLOCK)
        return false;
    std::fprintf(stderr, "Cannot lock %s: %s\n", qPrintable(m_fileName), std::strerror(errno));
    return true;
}
