#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The kernel's sysctl values under /proc/sys, read and written as text. The root is a
// parameter so tests can point it at a fixture tree. Values under /proc/sys/net follow the
// network namespace of the calling thread.
class SysctlTree final {
public:
    explicit SysctlTree(QString root = QStringLiteral("/proc/sys"));

    const QString& root() const { return m_root; }

    struct Read {
        int error = 0; // 0 or the errno (ENOENT: the value does not exist here)
        QByteArray text; // the file's content, at most 4 KiB
    };

    // Reads a dotted name ("net.ipv4.ip_default_ttl") with one read(). EINVAL for a malformed name.
    Read read(const QString& name) const;
    // Writes the text with open(O_WRONLY), one write() and close(), each checked: the kernel
    // refuses an out-of-range value in write() and some values only in close(). Returns 0 or errno.
    int write(const QString& name, const QByteArray& text) const;
    // Whether the dotted name is a folder ("net.ipv4.conf.eth0").
    bool isDirectory(const QString& name) const;
    // The same for a name given by its parts (a part may hold dots).
    bool isDirectory(const QStringList& parts) const;
    // The file path of a dotted name; empty for a malformed name. Interface names may hold dots,
    // so the dotted form is split only at the dots the caller gives in `parts`.
    QString pathOf(const QString& name) const;
    QString pathOfParts(const QStringList& parts) const;

    // A name part is safe when it is non-empty, not "." or "..", and holds no "/" or control byte.
    static bool isSafePart(const QString& part);

private:
    Read readPath(const QString& path) const;
    QString m_root;
};
