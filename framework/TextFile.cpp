#include "framework/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QLocale>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace TextFile {

namespace {

    QString errnoText(int error)
    {
        return QString::fromLocal8Bit(std::strerror(error));
    }

    // Why a file of this kind is not read, or empty for a regular file.
    QString kindProblem(mode_t mode)
    {
        if (S_ISREG(mode))
            return QString();
        if (S_ISDIR(mode))
            return u"it is a folder, not a file"_s;
        if (S_ISFIFO(mode))
            return u"it is a pipe (FIFO), not a file"_s;
        if (S_ISCHR(mode) || S_ISBLK(mode))
            return u"it is a device, not a file"_s;
        if (S_ISSOCK(mode))
            return u"it is a socket, not a file"_s;
        return u"it is not a regular file"_s;
    }

    QString tooLarge(qint64 size, qint64 maxBytes)
    {
        const QLocale c = QLocale::c();
        return u"it is too large ("_s + c.toString(size) + u" bytes; at most "_s + c.toString(maxBytes)
            + u" are read); it was left as it is"_s;
    }

    template <typename Result> Result fail(Status status, const QString& path, const QString& why)
    {
        Result r;
        r.status = status;
        r.reason = u"\""_s + path + u"\" was not read: "_s + why + u'.';
        return r;
    }

    void decodeLine(QByteArrayView raw, QString& out)
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(raw);
        if (utf8.hasError())
            out += QString::fromLatin1(raw);
        else
            out += text;
    }

    // Calls f for every line of data (without its end); a final line end adds no empty line.
    template <typename F> void forEachLine(QByteArrayView data, F&& f)
    {
        if (data.startsWith("\xEF\xBB\xBF"))
            data = data.sliced(3);
        const qsizetype n = data.size();
        qsizetype start = 0;
        while (start < n) {
            qsizetype end = start;
            while (end < n && data[end] != '\r' && data[end] != '\n')
                ++end;
            f(data.sliced(start, end - start));
            start = end + 1;
            if (end < n && data[end] == '\r' && start < n && data[start] == '\n')
                ++start;
        }
    }

    // Opens path for reading when it is a regular file (checked before and after opening, never
    // blocking). On success fd and st are set and the returned Bytes has status Loaded (no data yet);
    // otherwise fd is -1 and the Bytes says why. maxBytes < 0: no size limit.
    Bytes openRegular(const QString& path, qint64 maxBytes, int& fd, struct stat& st)
    {
        fd = -1;
        const QByteArray name = QFile::encodeName(path);
        // The kind is checked before opening, so a device or a FIFO is never even opened.
        if (::stat(name.constData(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) {
                Bytes r;
                r.status = Status::Missing;
                return r;
            }
            return fail<Bytes>(Status::Unreadable, path, errnoText(error));
        }
        if (const QString kind = kindProblem(st.st_mode); !kind.isEmpty())
            return fail<Bytes>(Status::Refused, path, kind);
        if (maxBytes >= 0 && st.st_size > maxBytes)
            return fail<Bytes>(Status::Refused, path, tooLarge(st.st_size, maxBytes));

        const int opened = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (opened < 0) {
            const int error = errno;
            if (error == ENOENT) {
                Bytes r;
                r.status = Status::Missing;
                return r;
            }
            return fail<Bytes>(Status::Unreadable, path, errnoText(error));
        }
        // Checked again on what was opened: the name may have been replaced in between.
        if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || (maxBytes >= 0 && st.st_size > maxBytes)) {
            const QString why
                = !S_ISREG(st.st_mode) ? kindProblem(st.st_mode) : tooLarge(st.st_size, maxBytes);
            ::close(opened);
            return fail<Bytes>(
                Status::Refused, path, why.isEmpty() ? u"it changed while being opened"_s : why);
        }
        fd = opened;
        Bytes r;
        r.status = Status::Loaded;
        return r;
    }

} // namespace

namespace {

    // Up to maxBytes of a regular file of any size: its first or its last ones.
    Bytes readPart(const QString& path, qint64 maxBytes, bool tail)
    {
        int fd = -1;
        struct stat st { };
        Bytes r = openRegular(path, -1, fd, st);
        if (fd < 0)
            return r;
        const qint64 start = tail ? std::max<qint64>(0, qint64(st.st_size) - maxBytes) : 0;
        r.data.resize(qsizetype(std::min<qint64>(maxBytes, st.st_size)));
        qint64 got = 0;
        while (got < r.data.size()) {
            const ssize_t n
                = ::pread(fd, r.data.data() + got, size_t(r.data.size() - got), off_t(start + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                return fail<Bytes>(Status::Unreadable, path, errnoText(error));
            }
            if (n == 0)
                break;
            got += n;
        }
        ::close(fd);
        r.data.truncate(qsizetype(got));
        return r;
    }

} // namespace

Bytes readHead(const QString& path, qint64 maxBytes)
{
    return readPart(path, maxBytes, false);
}

Bytes readTail(const QString& path, qint64 maxBytes)
{
    return readPart(path, maxBytes, true);
}

Bytes readBytes(const QString& path, qint64 maxBytes)
{
    int fd = -1;
    struct stat st { };
    Bytes r = openRegular(path, maxBytes, fd, st);
    if (fd < 0)
        return r;
    // Sized by the file; a file that grows while read is read up to the limit and no further.
    r.data.resize(qsizetype(st.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == r.data.size()) {
            if (got > maxBytes)
                break;
            r.data.resize(qsizetype(std::min<qint64>(maxBytes + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, r.data.data() + got, size_t(r.data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail<Bytes>(Status::Unreadable, path, errnoText(error));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes)
        return fail<Bytes>(Status::Refused, path, tooLarge(got, maxBytes));
    r.data.truncate(qsizetype(got));
    r.status = Status::Loaded;
    return r;
}

Text readText(const QString& path, qint64 maxBytes)
{
    Bytes bytes = readBytes(path, maxBytes);
    Text r;
    r.status = bytes.status;
    r.reason = std::move(bytes.reason);
    if (r.loaded())
        r.text = decode(bytes.data);
    return r;
}

QString decode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    forEachLine(bytes, [&](QByteArrayView line) {
        decodeLine(line, out);
        out += u'\n';
    });
    return out;
}

QStringList decodeLines(QByteArrayView bytes)
{
    QStringList out;
    forEachLine(bytes, [&](QByteArrayView line) {
        QString text;
        decodeLine(line, text);
        out.append(std::move(text));
    });
    return out;
}

Stamp stamp(const QString& path)
{
    Stamp s;
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool openForWrite(QFile& file, const QString& path, bool append, QString* reason)
{
    const auto refuse = [&](const QString& why) {
        if (reason)
            *reason = u"\""_s + path + u"\" was not written: "_s + why + u'.';
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0);
    struct stat st { };
    if (::stat(name.constData(), &st) == 0) {
        if (const QString kind = kindProblem(st.st_mode); !kind.isEmpty())
            return refuse(kind);
    }
    const int fd = ::open(name.constData(), flags, 0600); // a new file is the user's alone
    if (fd < 0)
        return refuse(errnoText(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(kindProblem(st.st_mode));
    }
    // Truncated only now that it is known to be a regular file of its own.
    if (!append && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(errnoText(error));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | QIODevice::Unbuffered | (append ? QIODevice::Append : QIODevice::NotOpen);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    return true;
}

} // namespace TextFile
