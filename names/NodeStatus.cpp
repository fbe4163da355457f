/*
 * Builds the NetBIOS node-status request, reads the answer into a Reply, and prints that as
 * nbtstat's table text. buildRequest writes the header, the encoded wildcard name and the
 * question's type and class. parseReply walks the answer with Cursor, which checks each read
 * against the bytes received. The format functions give the text that the workgroup and MAC
 * readers parse. Every 16-bit number on the wire is big-endian.
 */
#include "names/NodeStatus.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace NodeStatus {

namespace {

    constexpr quint16 kTypeNbstat = 0x0021;
    constexpr quint16 kClassIn = 0x0001;
    // Six 16-bit words: id, flags and four counts.
    constexpr int kHeaderLength = 12;
    constexpr int kNameEntryLength = 18; // 15 name bytes, suffix, two flag bytes
    // A name longer than this is refused by skipName, even when its bytes are all present.
    constexpr int kMaxEncodedName = 255;
    const QString kCrLf = u"\r\n"_s;

    // Reads big-endian numbers and skips names, never past the bytes received.
    class Cursor {
    public:
        explicit Cursor(QByteArrayView data)
            : m_data(data)
        {
        }
        bool has(qsizetype count) const { return count >= 0 && m_data.size() - m_pos >= count; }
        qsizetype pos() const { return m_pos; }
        // This read is unchecked, so callers must call has() before it.
        quint8 u8() { return quint8(m_data[m_pos++]); }
        quint16 u16()
        {
            const quint16 high = u8();
            // The high byte comes first, so the bytes 0x00 0x21 give 0x0021.
            return quint16(high << 8 | u8());
        }
        // The move is unchecked; each caller has checked the count with has() before it.
        void skip(qsizetype count) { m_pos += count; }
        // A domain-style name: labels of 1..63 bytes up to a 0 byte, or ending in a compression
        // pointer (two bytes; not followed, as only its length matters here). Reserved label
        // types (64..191) and names longer than 255 bytes are refused.
        bool skipName()
        {
            const qsizetype start = m_pos;
            for (;;) {
                if (!has(1))
                    return false;
                const quint8 length = u8();
                if (length == 0)
                    return m_pos - start <= kMaxEncodedName;
                // The top two bits set mark a pointer. Its second byte is skipped, and the name
                // ends there.
                if (length >= 0xC0) {
                    if (!has(1))
                        return false;
                    skip(1);
                    return m_pos - start <= kMaxEncodedName;
                }
                // Values 64 through 191 are reserved label types, and any label running past the
                // data is refused.
                if (length > 63 || !has(length))
                    return false;
                skip(length);
                // Each label adds its length byte too. With 63-byte labels, four of them take 256
                // bytes and are refused before a fifth is read.
                if (m_pos - start > kMaxEncodedName)
                    return false;
            }
        }

    private:
        QByteArrayView m_data;
        qsizetype m_pos = 0;
    };

    QString heading(const QString& localAddress)
    {
        return kCrLf + u"Node IpAddress: ["_s + localAddress + u"] Scope Id: []"_s + kCrLf;
    }

    QString nameText(const QByteArray& name)
    {
        QString text;
        text.reserve(name.size());
        for (const char byte : name) {
            const auto c = static_cast<unsigned char>(byte);
            // Only printable ASCII is kept, so a byte 0x01 shows as ".".
            text.append(c >= 0x20 && c <= 0x7E ? QChar(char16_t(c)) : u'.');
        }
        return text;
    }

    QString statusText(quint16 flags)
    {
        // Deregistered is tested first, so flags holding both 0x1000 and 0x0800 read
        // "Deregistered".
        if (flags & 0x1000)
            return u"Deregistered"_s;
        if (flags & 0x0800)
            return u"Conflict"_s;
        return u"Registered"_s;
    }

    QString hexByte(quint8 byte)
    {
        // The result is always two upper-case digits: 5 gives "05", and 0x1e gives "1E".
        return u"%1"_s.arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }

} // namespace

QByteArray buildRequest(quint16 id)
{
    QByteArray request;
    // 50 bytes are 12 of header, 1 of label length, 32 of encoded name, 1 terminator and 4 of type
    // and class.
    request.reserve(50);
    // Header: id, flags 0 (a query, no recursion), one question, no records.
    const quint16 header[6] = { id, 0, 1, 0, 0, 0 };
    for (const quint16 word : header) {
        request.append(char(word >> 8));
        request.append(char(word & 0xFF));
    }
    // "*" and fifteen NULs, each half-byte as a letter from 'A'.
    request.append(char(32));
    for (int i = 0; i < 16; ++i) {
        const quint8 byte = i == 0 ? quint8('*') : 0;
        // Each byte becomes two letters. '*' (0x2A) gives "CK", and a NUL gives "AA".
        request.append(char('A' + (byte >> 4)));
        request.append(char('A' + (byte & 0x0F)));
    }
    // A zero-length label ends the name.
    request.append('\0');
    for (const quint16 word : { kTypeNbstat, kClassIn }) {
        request.append(char(word >> 8));
        request.append(char(word & 0xFF));
    }
    return request;
}

std::optional<Reply> parseReply(QByteArrayView datagram, quint16 id)
{
    Cursor in(datagram);
    if (!in.has(kHeaderLength))
        return std::nullopt;
    const quint16 replyId = in.u16();
    const quint16 flags = in.u16();
    const quint16 questions = in.u16();
    const quint16 answers = in.u16();
    in.skip(4); // authority and additional counts
    // A response (bit 15) to a query (opcode 0) without an error code.
    if (replyId != id || !(flags & 0x8000) || (flags & 0x7800) != 0 || (flags & 0x000F) != 0 || answers == 0)
        return std::nullopt;
    // Each question is a name followed by its type and class, 4 bytes in all.
    for (int i = 0; i < questions; ++i) {
        if (!in.skipName() || !in.has(4))
            return std::nullopt;
        in.skip(4);
    }
    // The answer record's name is followed by type, class, a 4-byte TTL and a 2-byte data length.
    if (!in.skipName() || !in.has(10))
        return std::nullopt;
    const quint16 type = in.u16();
    const quint16 klass = in.u16();
    in.skip(4); // TTL
    const quint16 dataLength = in.u16();
    // Requiring a data length of at least 1 guarantees that the count byte read next lies inside
    // the record.
    if (type != kTypeNbstat || klass != kClassIn || dataLength < 1 || !in.has(dataLength))
        return std::nullopt;
    const qsizetype dataEnd = in.pos() + dataLength;
    const int count = in.u8();
    // Every entry must fit before the data ends. For example, a count of 3 needs 54 bytes after
    // the count byte.
    if (qsizetype(count) * kNameEntryLength > dataEnd - in.pos())
        return std::nullopt;
    Reply reply;
    reply.names.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Name name;
        const qsizetype at = in.pos();
        // The slice cannot run past the datagram, because the count check above covered every
        // entry.
        name.name = datagram.sliced(at, 15).toByteArray();
        in.skip(15);
        name.suffix = in.u8();
        name.flags = in.u16();
        reply.names.push_back(std::move(name));
    }
    // The measure is against dataEnd rather than the datagram's end, so bytes after the record are
    // never taken as the unit id.
    if (dataEnd - in.pos() >= 6) {
        std::array<quint8, 6> unit {};
        for (quint8& byte : unit)
            byte = in.u8();
        reply.unitId = unit;
    }
    return reply;
}

QString formatTable(const QString& localAddress, const Reply& reply)
{
    QString text = heading(localAddress) + kCrLf;
    text += u"           NetBIOS Remote Machine Name Table"_s + kCrLf + kCrLf;
    text += u"       Name               Type         Status"_s + kCrLf;
    text += u"    ---------------------------------------------"_s + kCrLf;
    for (const Name& name : reply.names) {
        // The name column is cut or padded to 15 characters, and the type column is padded to 12.
        text += u"    "_s + nameText(name.name).leftJustified(15, u' ', true) + u'<' + hexByte(name.suffix)
            + u">  "_s + (name.isGroup() ? u"GROUP"_s : u"UNIQUE"_s).leftJustified(12)
            + statusText(name.flags) + kCrLf;
    }
    text += kCrLf;
    // Without a unit id, no "MAC Address = " line is written, so GetMACAddress finds none.
    if (reply.unitId) {
        QStringList pairs;
        for (const quint8 byte : *reply.unitId)
            pairs.append(hexByte(byte));
        text += u"    MAC Address = "_s + pairs.join(u'-') + kCrLf + kCrLf;
    }
    return text;
}

QString formatHostNotFound(const QString& localAddress)
{
    return heading(localAddress) + u"    Host not found."_s + kCrLf + kCrLf;
}

QString formatNotRun()
{
    // No heading is written here, unlike the host-not-found text.
    return u"Operation timed out."_s + kCrLf;
}

} // namespace NodeStatus
