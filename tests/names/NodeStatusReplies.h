#pragma once

// Node-status answers built byte by byte for the tests: a header, the answer record, the name
// table and the unit id, each part open to being cut or bent.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>

namespace NodeStatusReplies {

struct Entry {
    QByteArray name; // padded with blanks to 15 bytes
    quint8 suffix = 0;
    quint16 flags = 0x0400; // active
};

inline void put16(QByteArray& out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

// The encoded wildcard name "*" as the answer's record name.
inline QByteArray wildcardName()
{
    QByteArray name(1, char(32));
    name.append("CK");
    name.append(QByteArray(30, 'A'));
    name.append('\0');
    return name;
}

struct Builder {
    quint16 id = 0x1234;
    quint16 flags = 0x8400; // a response, authoritative
    quint16 questions = 0;
    quint16 answers = 1;
    QByteArray recordName = wildcardName();
    quint16 type = 0x0021;
    quint16 klass = 0x0001;
    std::vector<Entry> entries;
    std::optional<int> countOverride; // NUM_NAMES other than the entries
    std::optional<std::array<quint8, 6>> unit = std::array<quint8, 6> { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E };
    QByteArray statistics = QByteArray(40, '\0'); // the rest of the statistics block
    std::optional<int> dataLengthOverride;

    QByteArray data() const
    {
        QByteArray rdata;
        rdata.append(char(countOverride.value_or(int(entries.size()))));
        for (const Entry& e : entries) {
            rdata.append(e.name.leftJustified(15, ' ', true));
            rdata.append(char(e.suffix));
            put16(rdata, e.flags);
        }
        if (unit) {
            for (const quint8 b : *unit)
                rdata.append(char(b));
            rdata.append(statistics);
        }
        return rdata;
    }

    QByteArray bytes() const
    {
        QByteArray out;
        for (const quint16 word : { id, flags, questions, answers, quint16(0), quint16(0) })
            put16(out, word);
        out.append(recordName);
        put16(out, type);
        put16(out, klass);
        out.append(QByteArray(4, '\0')); // TTL
        const QByteArray rdata = data();
        put16(out, quint16(dataLengthOverride.value_or(int(rdata.size()))));
        out.append(rdata);
        return out;
    }
};

// A workstation's usual table: its name, its workgroup, the file server name and the browser
// election name.
inline Builder workstation()
{
    Builder b;
    b.entries = {
        { "DESKTOP-42", 0x00, 0x0400 },
        { "WORKGROUP", 0x00, 0x8400 },
        { "DESKTOP-42", 0x20, 0x0400 },
        { "WORKGROUP", 0x1E, 0x8400 },
    };
    return b;
}

} // namespace NodeStatusReplies
