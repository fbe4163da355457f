/*
 * Saves bytes to a file in buffered chunks. write collects data and flushes it once 256 KiB or
 * more has built up. commit flushes the rest and then either commits the file or, after any failed
 * write, cancels it so the target is left unreplaced. failed builds the "Cannot save" result. The
 * expected order is open, then writes, then one commit.
 */
#include "controls/listview/export/SaveTarget.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace ListExport {

namespace {
    constexpr qsizetype kFlushSize = 256 * 1024;
}

SaveTarget::SaveTarget(const QString& fileName)
    : m_fileName(fileName)
    , m_file(fileName)
{
}

bool SaveTarget::open()
{
    m_buffer.reserve(kFlushSize + 4096);
    return m_file.open(QIODevice::WriteOnly);
}

void SaveTarget::write(const QByteArray& data)
{
    m_buffer += data;
    if (m_buffer.size() >= kFlushSize)
        flush();
}

void SaveTarget::flush()
{
    if (m_buffer.isEmpty() || m_writeFailed)
        return;
    // A short write marks failure. Later flushes then skip writing, and commit reports the
    // failure.
    if (m_file.write(m_buffer) != m_buffer.size())
        m_writeFailed = true;
    m_buffer.clear();
}

Result SaveTarget::commit()
{
    flush();
    if (m_writeFailed) {
        const Result r = failed(m_file.errorString());
        m_file.cancelWriting();
        m_file.commit(); // discards the temporary file
        return r;
    }
    if (!m_file.commit())
        return failed(m_file.errorString());
    return {};
}

Result SaveTarget::failed(const QString& reason) const
{
    // An empty reason falls back to the file's error string.
    return failed(m_fileName, reason.isEmpty() ? m_file.errorString() : reason);
}

Result SaveTarget::failed(const QString& fileName, const QString& reason)
{
    Result r;
    r.status = Result::Failed;
    r.error = u"Cannot save \""_s + QDir::toNativeSeparators(fileName) + u"\": "_s + reason;
    return r;
}

} // namespace ListExport
