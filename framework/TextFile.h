#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

// The one way the program reads its own files (rules, names, program lists, the name cache,
// the settings hive, the port database) and opens its logs.
//
// - Only regular files are read. A FIFO, a device (also behind a symbolic link), a socket or a
//   folder in place of a file is refused, and opening never blocks (O_NONBLOCK), so such a thing
//   can neither hang start-up nor feed endless data.
// - A file larger than the caller's limit is refused without being read; a real file of ours is
//   far below the default limit. A refused file is never changed here.
// - Text: CR LF, LF and a lone CR all end a line; a UTF-8 byte-order mark is dropped; a line
//   that is not valid UTF-8 is read as Latin-1, so every byte keeps a character and saving the
//   text again (as UTF-8) loses nothing.
//
// How to act on the outcome:
//   Loaded     - the data is there; the file may be saved over later.
//   Missing    - no such file (nor a dangling link's target); start empty, saving creates it.
//   Unreadable - it exists but could not be read (permissions, I/O error): keep it untouched.
//   Refused    - it exists but is not a regular file or is too large: keep it untouched.
// Only Loaded and Missing allow the caller to write the file later; reason says, for the
// user, why a file was not loaded (empty for Loaded and Missing).
namespace TextFile {

// Larger than any real file of ours (a 10 MB names file is big), far below what would
// exhaust memory.
constexpr qint64 kDefaultMaxBytes = 32 * 1024 * 1024;

enum class Status { Loaded, Missing, Unreadable, Refused };

struct Outcome {
    Status status = Status::Missing;
    QString reason;

    bool loaded() const { return status == Status::Loaded; }
    bool missing() const { return status == Status::Missing; }
    // Unreadable or Refused: the file is there and must be left as it is.
    bool failed() const { return status == Status::Unreadable || status == Status::Refused; }
    // Loaded or Missing: what the caller holds may be written over the file later.
    bool mayWrite() const { return !failed(); }
};

struct Bytes : Outcome {
    QByteArray data;
};

struct Text : Outcome {
    QString text; // line ends normalised to LF
};

// Reads the whole file as bytes.
Bytes readBytes(const QString& path, qint64 maxBytes = kDefaultMaxBytes);
// Reads the first or the last maxBytes bytes of a regular file of any size (a long document's
// head, a log's tail); the buffer is sized by what is read, never by maxBytes alone.
Bytes readHead(const QString& path, qint64 maxBytes);
Bytes readTail(const QString& path, qint64 maxBytes);
// Reads and decodes the whole file (see decode()).
Text readText(const QString& path, qint64 maxBytes = kDefaultMaxBytes);

// Decodes file bytes: the BOM dropped, each line UTF-8 or else Latin-1, every line end made LF.
QString decode(QByteArrayView bytes);
// The lines of decoded bytes (as decode(), split; a final line end adds no empty line).
QStringList decodeLines(QByteArrayView bytes);

// What identifies one version of a file without reading it: its device, inode, size and change
// time. A save by rename gives a new inode, an edit in place a new time or size.
struct Stamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp stamp(const QString& path);

// Opens path for writing a log: created when missing (mode 0644 less the umask), appended to
// or truncated; refused without blocking when it is not a regular file. On failure file stays
// closed and reason (when given) says why.
bool openForWrite(QFile& file, const QString& path, bool append, QString* reason = nullptr);

} // namespace TextFile
