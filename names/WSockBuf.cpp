/*
 * Write appends after the written bytes, Read and Remove advance the read count, and once
 * everything written is read both counts return to 0, freeing the whole block.
 */
#include "names/WSockBuf.h"

#include <algorithm>
#include <cstring>

TBuffer::TBuffer(int size)
    : m_buf(size_t(size > 0 ? size : kDefaultSize))
{
}

int TBuffer::Write(const void* data, int len)
{
    // E.g. a 1514-byte block holding 1500 bytes takes only 14 bytes of a 100-byte write; a
    // negative len writes nothing.
    const int n = std::clamp(len, 0, Free());
    if (n > 0)
        std::memcpy(m_buf.data() + m_wrCount, data, size_t(n));
    m_wrCount += n;
    return n;
}

const char* TBuffer::Peek(int& len) const
{
    len = Count();
    return m_buf.data() + m_rdCount;
}

int TBuffer::Read(void* data, int len)
{
    const int n = std::clamp(len, 0, Count());
    if (n > 0)
        std::memcpy(data, m_buf.data() + m_rdCount, size_t(n));
    Remove(n);
    return n;
}

void TBuffer::Remove(int len)
{
    m_rdCount += std::clamp(len, 0, Count());
    if (m_rdCount >= m_wrCount) {
        m_rdCount = 0;
        m_wrCount = 0;
    }
}

void TBuffer::SetBufSize(int newSize)
{
    const int size = newSize > 0 ? newSize : kDefaultSize;
    m_buf.resize(size_t(size));
    m_wrCount = std::min(m_wrCount, size);
    m_rdCount = std::min(m_rdCount, m_wrCount);
}
