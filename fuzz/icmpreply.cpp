// Fuzz target for the ICMP reply parser: any bytes as a raw socket's datagram, as an unprivileged
// socket's echo message and as the quoted request of a queued error. The probe is taken from the
// first bytes, so matching replies are reached too. A reply never counts more bytes than it got,
// and an echo reply always names the probe.
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "names/IcmpReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    IcmpReply::Probe probe;
    probe.id = quint16((data[0] << 8) | data[1]);
    probe.sequence = quint16((data[2] << 8) | data[3]);
    probe.targetNetworkOrder = quint32(data[4]) | (quint32(data[5]) << 24);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));

    if (const auto reply = IcmpReply::parseRawDatagram(bytes, probe)) {
        if (reply->icmpBytes < 8 || reply->icmpBytes > bytes.size() - 20 || reply->ttl < 0
            || reply->ttl > 255)
            std::abort();
        if (reply->kind == IcmpReply::Kind::EchoReply && reply->type != IcmpReply::kEchoReply)
            std::abort();
    }
    if (const auto reply = IcmpReply::parseEchoMessage(bytes, probe, 0, 64)) {
        if (reply->icmpBytes != bytes.size() || bytes.size() < 8)
            std::abort();
    }
    const quint8 type = bytes.isEmpty() ? 0 : quint8(bytes[0]);
    if (const auto reply = IcmpReply::parseQueuedError(bytes, type, 0, 0, -1, probe)) {
        if (reply->icmpBytes != 28 + bytes.size() || reply->kind == IcmpReply::Kind::EchoReply)
            std::abort();
    }
    (void)IcmpReply::checksum(bytes);
    return 0;
}
