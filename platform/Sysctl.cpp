/*
 * Maps dotted sysctl names to files under a root directory and reads or writes them with plain
 * POSIX calls. pathOf splits a name at every dot and passes the parts to pathOfParts, which
 * refuses the whole name if any part fails isSafePart. read, write and isDirectory all go through
 * that check and treat the resulting empty path as a malformed name.
 */
#include "platform/Sysctl.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>

using namespace Qt::StringLiterals;

SysctlTree::SysctlTree(QString root)
    : m_root(std::move(root))
{
    // Trailing slashes are dropped so the join in pathOfParts gives one separator, e.g.
    // "/proc/sys//" becomes "/proc/sys"; the size() > 1 test keeps a bare "/" root intact.
    while (m_root.size() > 1 && m_root.endsWith(u'/'))
        m_root.chop(1);
}

bool SysctlTree::isSafePart(const QString& part)
{
    // Refusing "..", "/" and control characters keeps every joined path under m_root; a name such
    // as "net..ipv4" splits into an empty part and is refused.
    if (part.isEmpty() || part == u"."_s || part == u".."_s)
        return false;
    for (const QChar c : part)
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString SysctlTree::pathOfParts(const QStringList& parts) const
{
    if (parts.isEmpty())
        return {};
    for (const QString& p : parts)
        if (!isSafePart(p))
            return {};
    return m_root + u'/' + parts.join(u'/');
}

QString SysctlTree::pathOf(const QString& name) const
{
    return pathOfParts(name.split(u'.'));
}

SysctlTree::Read SysctlTree::readPath(const QString& path) const
{
    Read r;
    if (path.isEmpty()) {
        r.error = EINVAL;
        return r;
    }
    const QByteArray local = path.toLocal8Bit();
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        r.error = errno;
    else
        r.text = QByteArray(buffer, qsizetype(n));
    ::close(fd);
    return r;
}

SysctlTree::Read SysctlTree::read(const QString& name) const
{
    return readPath(pathOf(name));
}

int SysctlTree::write(const QString& name, const QByteArray& text) const
{
    const QString path = pathOf(name);
    if (path.isEmpty())
        return EINVAL;
    const QByteArray local = path.toLocal8Bit();
    // O_TRUNC matters only for fixture trees (a shorter text must not leave the old tail behind);
    // /proc/sys accepts it.
    const int fd = ::open(local.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    ssize_t n;
    do {
        n = ::write(fd, text.constData(), size_t(text.size()));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        err = errno;
    else if (n != text.size())
        err = EIO;
    // A close() error is reported only when the write itself succeeded, so the first failure is
    // the one returned.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

bool SysctlTree::isDirectory(const QString& name) const
{
    return isDirectory(name.split(u'.'));
}

bool SysctlTree::isDirectory(const QStringList& parts) const
{
    const QString path = pathOfParts(parts);
    if (path.isEmpty())
        return false;
    struct stat st { };
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
