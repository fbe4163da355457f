#pragma once

#include <cstring>

#include <QByteArray>
#include <QStringView>

namespace ListExport {

class SaveTarget;

// The bytes of an export being made: cells go in as UTF-8 straight from their UTF-16 text, with
// no QString or QByteArray made per cell or per line, and leave in large pieces (to the file, or
// to the archive as it reads). The allocation is kept from piece to piece.
//
// appendUtf8 gives the bytes QString::toUtf8() gives, a lone surrogate as "?" included, as long
// as a text does not end in a high surrogate whose low half starts the next text (toUtf8 of the
// two joined would pair them); the writers append their texts between ASCII pieces.
class Utf8Buffer final {
public:
    explicit Utf8Buffer(qsizetype capacity = 256 * 1024);
    Utf8Buffer(const Utf8Buffer&) = delete;
    Utf8Buffer& operator=(const Utf8Buffer&) = delete;

    qsizetype size() const { return m_size; }
    const char* data() const { return m_data; }
    // Empties the buffer; the allocation stays.
    void clear() { m_size = 0; }
    // Drops the first `count` bytes, moving the rest to the front.
    void removeFront(qsizetype count);

    void append(char c) { *grow(1) = c; }
    void append(const char* bytes, qsizetype count) { std::memcpy(grow(count), bytes, size_t(count)); }
    // A string literal, without its terminating zero.
    template <qsizetype N> void appendLiteral(const char (&literal)[N]) { append(literal, N - 1); }
    void appendBlanks(qsizetype count)
    {
        if (count > 0)
            std::memset(grow(count), ' ', size_t(count));
    }
    void appendDecimal(quint64 value);
    void appendUtf8(QStringView text);
    // The text as XML character data: XmlSafe(text) with & < > " escaped, as QXmlStreamWriter's
    // writeCharacters writes it, in UTF-8.
    void appendXmlText(QStringView text);

    // Hands the bytes to `out` and empties the buffer.
    void writeTo(SaveTarget& out);
    // The bytes as a byte array (the buffer is empty afterwards).
    QByteArray take();

private:
    // Room for `count` more bytes: where they go. The size counts them already.
    char* grow(qsizetype count)
    {
        if (m_size + count > m_capacity)
            reserve(m_size + count);
        char* at = m_data + m_size;
        m_size += count;
        return at;
    }
    void reserve(qsizetype needed);

    QByteArray m_bytes; // sized to the capacity; the first m_size bytes hold the text
    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace ListExport
