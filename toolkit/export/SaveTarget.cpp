#include "toolkit/export/SaveTarget.h"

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
    // Unbuffered: the buffer here is the only one, so every write reaches the file in flush(),
    // where its failure is seen with the system's reason, and none is left for commit() to write.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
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
    // A write that runs out of room midway answers the bytes it wrote, with no error set; the
    // write of the rest then fails with the reason ("No space left on device").
    qsizetype written = 0;
    while (written < m_buffer.size()) {
        const qint64 n = m_file.write(m_buffer.constData() + written, m_buffer.size() - written);
        if (n <= 0) {
            m_writeFailed = true;
            break;
        }
        written += qsizetype(n);
    }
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
