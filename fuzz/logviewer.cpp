// Fuzz target for the log viewer's reader: the first byte sets how much may be shown (1..64 bytes),
// the rest is the end of a log file. What is shown is the decoded text of an end part of the bytes
// no longer than that, starting at a line start when there is one to start at, and every line end in
// it is CR LF, whatever the bytes (lone CRs, lone LFs, NULs, broken UTF-8).
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "framework/TextFile.h"
#include "rules/unLog.h"

namespace {

QString shown(const QByteArray& bytes)
{
    QString text = TextFile::decode(bytes);
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qint64 maxBytes = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = LogTailText(bytes, maxBytes);

    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'))
            std::abort();
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            std::abort();
    }
    if (bytes.size() <= maxBytes) {
        if (text != shown(bytes))
            std::abort();
        return 0;
    }
    // The part shown starts after a line end within the last maxBytes + 1 bytes, or is the last
    // maxBytes bytes when they hold none.
    const qsizetype firstKept = bytes.size() - maxBytes - 1;
    const qsizetype lineEnd = bytes.indexOf('\n', firstKept);
    const qsizetype start = lineEnd >= 0 ? lineEnd + 1 : firstKept + 1;
    if (start < bytes.size() - maxBytes || (start > firstKept + 1 && bytes.at(start - 1) != '\n'))
        std::abort();
    if (text != shown(bytes.mid(start)))
        std::abort();
    return 0;
}
