#pragma once

#include <vector>

// One chunk of a socket's send queue: a byte block, the count of bytes written into it and the
// count of those already read (sent).
class TBuffer final {
public:
    static constexpr int kDefaultSize = 1514;

    // A block of size bytes; kDefaultSize when size is 0 or less.
    explicit TBuffer(int size);

    // Copies as many bytes as fit after those written; returns that number.
    int Write(const void* data, int len);
    // The unread part: its start, and its length in len.
    const char* Peek(int& len) const;
    // Reads up to len unread bytes into data; returns the number read (consumed).
    int Read(void* data, int len);
    // Marks len more bytes as read; when all written bytes are read both counts go back to 0, so
    // the block can be filled again.
    void Remove(int len);
    // Changes the block's size, keeping the written bytes that fit.
    void SetBufSize(int newSize);

    int BufSize() const { return int(m_buf.size()); }
    // Unread bytes.
    int Count() const { return m_wrCount - m_rdCount; }
    // Room left after the written bytes.
    int Free() const { return BufSize() - m_wrCount; }

private:
    std::vector<char> m_buf;
    int m_wrCount = 0;
    int m_rdCount = 0;
};
