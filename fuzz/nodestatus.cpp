// Fuzz target for the node-status answer: any datagram is read or refused without reading
// outside it (the first two bytes are taken as the id asked for, so the reader gets past the
// header). What is read becomes nbtstat's text, from which the workgroup and MAC readers take
// their values; the text holds only printable ASCII and line ends, and the MAC read back is the
// one the answer carried.
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>
#include <QStringList>

#include "names/NBLookupThreadUnit.h"
#include "names/NodeStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    const quint16 id = size >= 2 ? quint16(data[0] << 8 | data[1]) : 0;
    const auto reply = NodeStatus::parseReply(datagram, id);
    if (!reply) {
        // Arbitrary text through the readers: a value or a marker word, never a crash.
        const QString text = QString::fromLatin1(datagram);
        (void)GetWorkgroup(text);
        (void)GetMACAddress(text);
        return 0;
    }
    if (reply->names.size() > 255 || size < 12 + 18 * reply->names.size())
        std::abort();
    for (const NodeStatus::Name& name : reply->names) {
        if (name.name.size() != 15)
            std::abort();
    }
    const QString text = NodeStatus::formatTable(QStringLiteral("10.0.0.1"), *reply);
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\r' && c != u'\n') || c.unicode() > 0x7E)
            std::abort();
    }
    const QString mac = GetMACAddress(text);
    if (reply->unitId) {
        QStringList pairs;
        for (const quint8 byte : *reply->unitId)
            pairs.append(QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
        if (mac != pairs.join(QLatin1Char('-')))
            std::abort();
    } else if (mac != QStringLiteral("???")) {
        std::abort();
    }
    (void)GetWorkgroup(text);
    return 0;
}
