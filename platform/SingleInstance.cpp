/*
 * Chooses a private folder for the lock file when constructed and takes an flock on it in
 * acquire(); folderProblem() judges each candidate folder, and the descriptor stays open until
 * destruction so the lock lasts as long as the object.
 */
#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/Paths.h"

using namespace Qt::StringLiterals;

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString SingleInstance::folderProblem(const QString& path)
{
    struct stat st { };
    // stat follows links, so a link to a private folder of the user is accepted.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return path + u" cannot be used: "_s + errnoText(errno);
    if (!S_ISDIR(st.st_mode))
        return path + u" is not a folder"_s;
    if (st.st_uid != ::geteuid())
        return path + u" belongs to another user"_s;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return path + u" may be written by other users"_s;
    return {};
}

SingleInstance::SingleInstance(QString title, QString folder)
{
    // The title is ours, but a "/" would still make it a path.
    title.replace(u'/', u'_');
    // The places in order, each looked at only when those before it failed (the data and settings
    // folders are made when first asked for).
    std::vector<std::function<QString()>> places;
    if (!folder.isEmpty()) {
        places.emplace_back([folder] { return folder; });
    } else {
        places.emplace_back([] {
            const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
            return QDir::isAbsolutePath(runtime) ? runtime : QString();
        });
        places.emplace_back([] { return Paths::ExeDir(); });
        places.emplace_back([] { return Paths::configDir(); });
    }
    QStringList refused;
    for (const auto& place : places) {
        const QString candidate = place();
        if (candidate.isEmpty())
            continue; // no runtime folder set
        const QString problem = folderProblem(candidate);
        if (problem.isEmpty()) {
            m_fileName = QDir(candidate).filePath(title + u".lock"_s);
            return;
        }
        refused << problem;
    }
    // Reached only when every place was empty or refused; m_fileName stays empty, so acquire()
    // fails at once.
    m_problem
        = u"no folder that only you can write holds the instance lock ("_s + refused.join(u"; "_s) + u')';
}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor releases the flock.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SingleInstance::acquire()
{
    if (m_held)
        return true;
    if (m_fileName.isEmpty())
        return false; // the constructor said why
    // A descriptor opened by an earlier call is reused, so a retry after another instance held the
    // lock does not reopen the file.
    if (m_fd < 0) {
        // Close-on-exec: a program we start (the daily restart) must not inherit the lock.
        m_fd = ::open(QFile::encodeName(m_fileName).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        // O_NOFOLLOW above refuses a link in the file's place, and O_NONBLOCK keeps a FIFO put
        // there from blocking the open.
        if (m_fd < 0) {
            m_problem = u"the instance lock "_s + m_fileName + u" cannot be opened: "_s + errnoText(errno);
            return false;
        }
        struct stat st { };
        // The file must be a regular file of the effective user, or another user's file could
        // stand in for the lock.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            m_problem = u"the instance lock "_s + m_fileName + u" is not a file of yours"_s;
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
    }
    int rc;
    // flock is retried when a signal interrupts it; LOCK_NB makes it return at once instead of
    // waiting for the holder.
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_held = true;
        m_problem.clear();
        return true;
    }
    // The lock belongs to the open file, so a second guard in this process with its own descriptor
    // also lands here; problem() is left unchanged.
    if (errno == EWOULDBLOCK)
        return false; // another instance runs
    m_problem = u"the instance lock "_s + m_fileName + u" cannot be taken: "_s + errnoText(errno);
    return false;
}
