#include "toolkit/export/Utf8Buffer.h"

#include <algorithm>
#include <charconv>

#include <QChar>

#include "toolkit/export/SaveTarget.h"

namespace ListExport {

Utf8Buffer::Utf8Buffer(qsizetype capacity)
{
    reserve(std::max<qsizetype>(capacity, 64));
}

void Utf8Buffer::reserve(qsizetype needed)
{
    const qsizetype capacity = std::max(needed, 2 * m_capacity);
    m_bytes.resize(capacity); // keeps the bytes written so far
    m_data = m_bytes.data();
    m_capacity = capacity;
}

void Utf8Buffer::removeFront(qsizetype count)
{
    count = std::min(count, m_size);
    std::memmove(m_data, m_data + count, size_t(m_size - count));
    m_size -= count;
}

void Utf8Buffer::appendDecimal(quint64 value)
{
    constexpr qsizetype kMaxDigits = 20;
    char* at = grow(kMaxDigits);
    char* end = std::to_chars(at, at + kMaxDigits, value).ptr;
    m_size -= kMaxDigits - (end - at);
}

void Utf8Buffer::appendUtf8(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return;
    // At most three bytes a UTF-16 unit (a surrogate pair: four for two).
    char* out = grow(3 * n);
    char* const start = out;
    const char16_t* s = text.utf16();
    const char16_t* const end = s + n;
    while (s < end) {
        // Four ASCII units at a time: the common case of every table.
        if (end - s >= 4) {
            quint64 four;
            std::memcpy(&four, s, sizeof four);
            if ((four & 0xFF80FF80FF80FF80ull) == 0) {
                out[0] = char(s[0]);
                out[1] = char(s[1]);
                out[2] = char(s[2]);
                out[3] = char(s[3]);
                out += 4;
                s += 4;
                continue;
            }
        }
        const char16_t c = *s++;
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s)) {
            const char32_t u = QChar::surrogateToUcs4(c, *s++);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = '?'; // a lone surrogate, as QString::toUtf8 writes it
        }
    }
    m_size -= 3 * n - (out - start);
}

void Utf8Buffer::appendXmlText(QStringView text)
{
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    const char16_t* run = s; // text not yet written that needs nothing
    for (; s < end; ++s) {
        const char16_t c = *s;
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        if (!control && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c < 0xD800)
            continue;
        if (c >= 0xE000 && c < 0xFFFE)
            continue;
        if (QChar::isHighSurrogate(c) && s + 1 < end && QChar::isLowSurrogate(s[1])) {
            ++s; // a pair stands, and is written with its run
            continue;
        }
        appendUtf8(QStringView(run, s - run));
        switch (c) {
        case u'&':
            appendLiteral("&amp;");
            break;
        case u'<':
            appendLiteral("&lt;");
            break;
        case u'>':
            appendLiteral("&gt;");
            break;
        case u'"':
            appendLiteral("&quot;");
            break;
        default:
            appendLiteral("\xEF\xBF\xBD"); // what XML cannot hold: U+FFFD
        }
        run = s + 1;
    }
    appendUtf8(QStringView(run, end - run));
}

void Utf8Buffer::writeTo(SaveTarget& out)
{
    // The array goes to the target whole; once the target has written it (it does at once when
    // the piece is as large as its own buffer), it is ours alone again and keeps its allocation.
    m_bytes.resize(m_size);
    out.write(m_bytes);
    m_size = 0;
    m_bytes.resize(m_capacity);
    m_data = m_bytes.data();
}

QByteArray Utf8Buffer::take()
{
    m_bytes.resize(m_size);
    QByteArray bytes = std::move(m_bytes);
    m_bytes = QByteArray();
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    return bytes;
}

} // namespace ListExport
