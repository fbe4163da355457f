/*
 * Converts IPv4 addresses between network-order 32-bit values, strict dotted text and host names.
 * DottedToIP and IPToStr are pure conversions. HostToIP tries the strict dotted form before a
 * blocking forward lookup, and IPToHost falls back to dotted text when the reverse lookup gives
 * nothing.
 */
#include "core/ip_misc.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QtEndian>

#include "platform/Resolver.h"

using namespace Qt::StringLiterals;

namespace {

// Parses exactly four dot-separated decimal numbers 0..255 (no shorthand forms such as "10.1").
bool parseDotted(const QString& text, quint32& hostOrder)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            // isDigit also accepts digits from other scripts, so the extra bound keeps only ASCII
            // 0 to 9. The length check above limits each part to three digits, so "0255" is
            // refused.
            if (!c.isDigit() || c.unicode() > u'9')
                return false;
        }
        const uint byte = part.toUInt();
        if (byte > 255)
            return false;
        value = (value << 8) | byte;
    }
    hostOrder = value;
    return true;
}

} // namespace

std::optional<quint32> DottedToIP(const QString& text)
{
    quint32 hostOrder = 0;
    if (!parseDotted(text, hostOrder))
        return std::nullopt;
    return qToBigEndian(hostOrder);
}

QString IPToStr(quint32 addressNetworkOrder)
{
    const quint32 v = qFromBigEndian(addressNetworkOrder);
    // The value is first brought back to host order so that the top byte, the first one in network
    // order, is printed first.
    return u"%1.%2.%3.%4"_s.arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

quint32 HostToIP(const QString& host)
{
    const QString text = host.trimmed();
    if (text.isEmpty())
        return kInvalidAddress;
    if (const auto dotted = DottedToIP(text))
        return *dotted;
    const QHostInfo info = QHostInfo::fromName(text);
    if (info.error() != QHostInfo::NoError)
        return kInvalidAddress;
    // Only the first IPv4 address counts. IPv6 results are skipped, and a name that has only those
    // fails.
    for (const QHostAddress& address : info.addresses()) {
        bool ok = false;
        const quint32 v4 = address.toIPv4Address(&ok);
        if (ok)
            return qToBigEndian(v4);
    }
    return kInvalidAddress;
}

QString IPToHost(quint32 addressNetworkOrder)
{
    // The resolver's bytes are decoded as UTF-8 (Latin-1 only when they are not valid UTF-8).
    const auto name = Resolver::reverseName(addressNetworkOrder);
    if (!name || name->isEmpty())
        return IPToStr(addressNetworkOrder);
    return Resolver::decodeHostName(*name);
}
