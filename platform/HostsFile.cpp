#include "platform/HostsFile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace HostsFile {

QString path()
{
    const QString chosen = QFile::decodeName(qgetenv("QRV_HOSTS_FILE"));
    return chosen.isEmpty() ? QStringLiteral("/etc/hosts") : chosen;
}

namespace {

    AppendResult failed(const char* step, int error = errno)
    {
        return { error, step };
    }

    // Closes the descriptor on every way out.
    struct Fd {
        int fd = -1;
        ~Fd()
        {
            if (fd >= 0)
                ::close(fd);
        }
        int release() { return std::exchange(fd, -1); }
    };

} // namespace

AppendResult appendLine(const QString& fileName, const QByteArray& line)
{
    if (line.contains('\n') || line.contains('\r'))
        return failed("write", EINVAL);
    // No O_CREAT: a missing hosts file is reported, never made. O_APPEND: every write lands at
    // the end, whoever else writes meanwhile.
    Fd file;
    do {
        file.fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0)
        return failed("open");
    struct stat st { };
    if (::fstat(file.fd, &st) != 0)
        return failed("open");
    if (!S_ISREG(st.st_mode))
        return failed("open", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    // Without a final newline the entry would be glued to the file's last line.
    QByteArray data;
    if (st.st_size > 0) {
        char last = 0;
        ssize_t n;
        do {
            n = ::pread(file.fd, &last, 1, st.st_size - 1);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return failed("read");
        if (n == 1 && last != '\n')
            data += '\n';
    }
    data += line;
    data += '\n';

    // One write: the line appears whole for every reader of the file. A short write (a full disk)
    // is continued, and fails when nothing more can be written.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(file.fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return failed("write");
        if (written == 0)
            return failed("write", ENOSPC);
        done += written;
    }
    if (::fsync(file.fd) != 0 && errno != EINVAL)
        return failed("sync");
    if (::close(file.release()) != 0 && errno != EINTR)
        return failed("close");
    return {};
}

} // namespace HostsFile
