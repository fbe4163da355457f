// The ICMP reply parser: only replies to our probe count, and no length in the bytes is trusted.
#include <gtest/gtest.h>

#include <functional>

#include <QtEndian>

#include "names/IcmpReply.h"

using IcmpReply::Kind;

namespace {

// Id and sequence of the probe under test; the cases below shift each by one to build replies that
// must not match it.
constexpr quint16 kId = 0x1234;
constexpr quint16 kSeq = 7;
// Addresses are kept in network byte order, the form the parser reports in sourceNetworkOrder, so
// put32 converts them back before writing.
const quint32 kTarget = qToBigEndian<quint32>(0x0A000003); // 10.0.0.3
const quint32 kRouter = qToBigEndian<quint32>(0x0A000101); // 10.0.1.1

// The probe every raw case is checked against: our id, our sequence, and the target the echo
// request was sent to.
const IcmpReply::Probe kProbe { kId, kSeq, kTarget };

// Writes v big-endian at offset at; the caller must have sized b to hold both bytes.
void put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

void put32(QByteArray& b, qsizetype at, quint32 networkOrder)
{
    const quint32 v = qFromBigEndian(networkOrder);
    put16(b, at, quint16(v >> 16));
    put16(b, at + 2, quint16(v & 0xFFFF));
}

// An IPv4 header of ihlWords 32-bit words (options zero-filled) in front of payload; the total
// length is that of the whole unless given.
QByteArray ipv4(QByteArrayView payload, quint32 src, quint32 dst, int ttl = 61, int ihlWords = 5,
    quint8 protocol = 1, int totalLength = -1)
{
    // The header is never shorter than 20 bytes, but byte 0 records ihlWords as given; the header
    // checksum bytes stay zero.
    QByteArray h(ihlWords * 4 < 20 ? 20 : ihlWords * 4, '\0');
    h[0] = char(0x40 | (ihlWords & 0x0F));
    // By default the total length covers header and payload, e.g. 20 + 8 = 28 for a bare echo
    // reply; callers pass another value to build datagrams whose length field disagrees with their
    // size.
    put16(h, 2, quint16(totalLength >= 0 ? totalLength : int(h.size() + payload.size())));
    h[8] = char(ttl);
    h[9] = char(protocol);
    put32(h, 12, src);
    put32(h, 16, dst);
    return h + payload.toByteArray();
}

// An ICMP message with a correct checksum.
QByteArray icmp(quint8 type, quint8 code, QByteArrayView rest)
{
    QByteArray m(4, '\0');
    m[0] = char(type);
    m[1] = char(code);
    m += rest.toByteArray();
    // Messages shorter than the 8-byte ICMP header are zero-padded, so an error quoting nothing is
    // still 8 bytes.
    if (m.size() < 8)
        m.resize(8, '\0');
    // The sum is taken while bytes 2 and 3 are still zero, so summing the finished message gives
    // 0, as the echo request test checks.
    const quint16 sum = IcmpReply::checksum(m);
    put16(m, 2, sum);
    return m;
}

QByteArray echoReply(quint16 id, quint16 seq)
{
    QByteArray rest(4, '\0');
    put16(rest, 0, id);
    put16(rest, 2, seq);
    return icmp(IcmpReply::kEchoReply, 0, rest);
}

// Our probe as the network carried it: the IPv4 header and the 8-byte echo request.
QByteArray sentProbe(
    quint16 id = kId, quint16 seq = kSeq, quint32 dst = kTarget, int ihlWords = 5, quint8 protocol = 1)
{
    return ipv4(
        IcmpReply::echoRequest(id, seq), qToBigEndian<quint32>(0x0A000002), dst, 1, ihlWords, protocol);
}

// An ICMP error quoting the datagram.
QByteArray error(quint8 type, quint8 code, QByteArrayView quoted)
{
    // Four zero bytes fill the word between the ICMP header and the quote, so an error quoting a
    // 28-byte probe counts 4 + 4 + 28 = 36 ICMP bytes.
    return icmp(type, code, QByteArray(QByteArray(4, '\0') + quoted.toByteArray()));
}

struct RawCase {
    const char* name;
    std::function<QByteArray()> packet;
    // bytes and source are only compared when kind is set.
    std::optional<Kind> kind; // nullopt: not a reply to the probe
    int bytes = 0;
    quint32 source = 0;
};

class RawDatagrams : public ::testing::TestWithParam<RawCase> { };

TEST_P(RawDatagrams, ParsesOnlyRepliesToTheProbe)
{
    const RawCase& c = GetParam();
    const QByteArray packet = c.packet();
    const auto reply = IcmpReply::parseRawDatagram(packet, kProbe);
    ASSERT_EQ(reply.has_value(), c.kind.has_value());
    if (!reply)
        return;
    EXPECT_EQ(reply->kind, *c.kind);
    EXPECT_EQ(reply->icmpBytes, c.bytes);
    EXPECT_EQ(reply->sourceNetworkOrder, c.source);
    // Every accepting case builds its outer header with the default TTL, so 61 holds for all of
    // them.
    EXPECT_EQ(reply->ttl, 61);
}

QByteArray corrupt(QByteArray b, qsizetype at)
{
    // Flips the lowest bit of one byte. Offset 26 in a 20-byte-header echo reply is the high byte
    // of the sequence, which also leaves the checksum wrong.
    b[at] = char(b[at] ^ 0x01);
    return b;
}

const RawCase kRawCases[] = {
    { "EchoReply", [] { return ipv4(echoReply(kId, kSeq), kTarget, kRouter); }, Kind::EchoReply, 8, kTarget },
    { "EchoReplyOtherId", [] { return ipv4(echoReply(kId + 1, kSeq), kTarget, kRouter); }, std::nullopt },
    { "EchoReplyOtherSequence", [] { return ipv4(echoReply(kId, kSeq + 1), kTarget, kRouter); },
        std::nullopt },
    { "EchoReplyDamaged", [] { return corrupt(ipv4(echoReply(kId, kSeq), kTarget, kRouter), 26); },
        std::nullopt },
    // A raw socket on loopback also sees our own request go out.
    { "OurOwnRequest", [] { return sentProbe(); }, std::nullopt },
    { "EchoReplyWithIpOptions", [] { return ipv4(echoReply(kId, kSeq), kTarget, kRouter, 61, 7); },
        Kind::EchoReply, 8, kTarget },
    { "TrailingBytesBeyondTotalLength",
        [] {
            // The length field says 28 while 38 bytes arrive; the 10 trailing bytes must not
            // count, so icmpBytes stays 8.
            return QByteArray(
                ipv4(echoReply(kId, kSeq), kTarget, kRouter, 61, 5, 1, 28) + QByteArray(10, 'x'));
        },
        Kind::EchoReply, 8, kTarget },
    { "TimeExceeded", [] { return ipv4(error(IcmpReply::kTimeExceeded, 0, sentProbe()), kRouter, kRouter); },
        Kind::TimeExceeded, 36, kRouter },
    { "TimeExceededQuotingMore",
        [] {
            // 40 extra quoted bytes raise the count from 36 to 76, so the count follows the
            // message rather than a fixed size.
            return ipv4(error(IcmpReply::kTimeExceeded, 0, QByteArray(sentProbe() + QByteArray(40, 'd'))),
                kRouter, kRouter);
        },
        Kind::TimeExceeded, 76, kRouter },
    { "TimeExceededQuotedHeaderWithOptions",
        [] {
            // A quoted header of 6 words (24 bytes) moves the quoted echo request 4 bytes on,
            // giving 40 ICMP bytes.
            return ipv4(
                error(IcmpReply::kTimeExceeded, 0, sentProbe(kId, kSeq, kTarget, 6)), kRouter, kRouter);
        },
        Kind::TimeExceeded, 40, kRouter },
    { "Unreachable", [] { return ipv4(error(IcmpReply::kUnreachable, 1, sentProbe()), kRouter, kRouter); },
        Kind::Unreachable, 36, kRouter },
    { "ParameterProblem",
        [] { return ipv4(error(IcmpReply::kParameterProblem, 0, sentProbe()), kRouter, kRouter); },
        Kind::Other, 36, kRouter },
    { "QuotesOtherId",
        [] { return ipv4(error(IcmpReply::kTimeExceeded, 0, sentProbe(kId + 1)), kRouter, kRouter); },
        std::nullopt },
    { "QuotesOtherSequence",
        [] { return ipv4(error(IcmpReply::kTimeExceeded, 0, sentProbe(kId, kSeq - 1)), kRouter, kRouter); },
        std::nullopt },
    { "QuotesOtherTarget",
        [] {
            return ipv4(error(IcmpReply::kTimeExceeded, 0, sentProbe(kId, kSeq, kRouter)), kRouter, kRouter);
        },
        std::nullopt },
    { "QuotesUdp",
        [] {
            return ipv4(
                error(IcmpReply::kTimeExceeded, 0, sentProbe(kId, kSeq, kTarget, 5, 17)), kRouter, kRouter);
        },
        std::nullopt },
    { "QuotesALaterFragment",
        [] {
            QByteArray quoted = sentProbe();
            // Bytes 6 and 7 of the quoted header hold flags and fragment offset; 0x0010 is offset
            // 16 (128 bytes), so the quote does not begin with our echo request.
            put16(quoted, 6, 0x0010);
            return ipv4(error(IcmpReply::kTimeExceeded, 0, quoted), kRouter, kRouter);
        },
        std::nullopt },
    { "QuotedIcmpHeaderCut",
        [] { return ipv4(error(IcmpReply::kTimeExceeded, 0, sentProbe().left(24)), kRouter, kRouter); },
        std::nullopt },
    { "QuotedIhlBeyondQuote",
        [] {
            QByteArray quoted = sentProbe();
            // IHL 15 claims a 60-byte quoted header, more than the 28 bytes quoted.
            quoted[0] = char(0x4F);
            return ipv4(error(IcmpReply::kTimeExceeded, 0, quoted), kRouter, kRouter);
        },
        std::nullopt },
    { "QuotedIhlTooSmall",
        [] {
            QByteArray quoted = sentProbe();
            // IHL 4 claims 16 bytes, below the 20-byte minimum of an IPv4 header.
            quoted[0] = char(0x44);
            return ipv4(error(IcmpReply::kTimeExceeded, 0, quoted), kRouter, kRouter);
        },
        std::nullopt },
    { "NothingQuoted", [] { return ipv4(error(IcmpReply::kTimeExceeded, 0, {}), kRouter, kRouter); },
        std::nullopt },
    { "EchoRequestIsNoError",
        [] { return ipv4(error(IcmpReply::kEchoRequest, 0, sentProbe()), kRouter, kRouter); }, std::nullopt },
    { "IhlTooSmall",
        [] {
            QByteArray p = ipv4(echoReply(kId, kSeq), kTarget, kRouter);
            // Same IHL 4 check for the outer header.
            p[0] = char(0x44);
            return p;
        },
        std::nullopt },
    { "IhlBeyondDatagram",
        [] {
            QByteArray p = ipv4(echoReply(kId, kSeq), kTarget, kRouter);
            p[0] = char(0x4F);
            return p;
        },
        std::nullopt },
    { "NotIpv4",
        [] {
            QByteArray p = ipv4(echoReply(kId, kSeq), kTarget, kRouter);
            // Version 6 in the high nibble with IHL 5 in the low.
            p[0] = char(0x65);
            return p;
        },
        std::nullopt },
    { "NotIcmp", [] { return ipv4(echoReply(kId, kSeq), kTarget, kRouter, 61, 5, 17); }, std::nullopt },
    { "TotalLengthBeyondDatagram", [] { return ipv4(echoReply(kId, kSeq), kTarget, kRouter, 61, 5, 1, 29); },
        std::nullopt },
    { "TotalLengthShorterThanHeaders",
        [] { return ipv4(echoReply(kId, kSeq), kTarget, kRouter, 61, 5, 1, 27); }, std::nullopt },
    { "CutInsideIpHeader", [] { return ipv4(echoReply(kId, kSeq), kTarget, kRouter).left(19); },
        std::nullopt },
    { "Empty", [] { return QByteArray(); }, std::nullopt },
};

// Each case's name becomes the test name, so names must be unique and usable as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(IcmpReply, RawDatagrams, ::testing::ValuesIn(kRawCases),
    [](const ::testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

TEST(IcmpReply, EchoRequestCarriesIdSequenceAndChecksum)
{
    const QByteArray request = IcmpReply::echoRequest(kId, kSeq);
    ASSERT_EQ(request.size(), 8);
    EXPECT_EQ(quint8(request[0]), 8);
    EXPECT_EQ(quint8(request[1]), 0);
    EXPECT_EQ(qFromBigEndian<quint16>(request.constData() + 4), kId);
    EXPECT_EQ(qFromBigEndian<quint16>(request.constData() + 6), kSeq);
    EXPECT_EQ(IcmpReply::checksum(request), 0);
    // The checksum of RFC 1071's example (odd length padded with zero).
    EXPECT_EQ(IcmpReply::checksum(QByteArray::fromHex("0001f203f4f5f6f7")), quint16(~0xddf2 & 0xFFFF));
    // A single byte is summed as 0x0100, the byte padded with a zero on its right.
    EXPECT_EQ(IcmpReply::checksum(QByteArray::fromHex("01")), quint16(~0x0100 & 0xFFFF));
}

TEST(IcmpReply, EchoMessageOfAnUnprivilegedSocket)
{
    // An unprivileged socket hands over the ICMP message without an IP header, so the source
    // address and TTL are passed in beside it and reported back unchanged.
    const auto reply = IcmpReply::parseEchoMessage(echoReply(kId, kSeq), kProbe, kTarget, 64);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, Kind::EchoReply);
    EXPECT_EQ(reply->icmpBytes, 8);
    EXPECT_EQ(reply->ttl, 64);
    EXPECT_EQ(reply->sourceNetworkOrder, kTarget);
    EXPECT_FALSE(IcmpReply::parseEchoMessage(echoReply(kId, kSeq + 1), kProbe, kTarget, 64));
    EXPECT_FALSE(IcmpReply::parseEchoMessage(echoReply(kId + 1, kSeq), kProbe, kTarget, 64));
    // Seven bytes are one short of a full echo header.
    EXPECT_FALSE(IcmpReply::parseEchoMessage(echoReply(kId, kSeq).left(7), kProbe, kTarget, 64));
    EXPECT_FALSE(IcmpReply::parseEchoMessage(IcmpReply::echoRequest(kId, kSeq), kProbe, kTarget, 64));
}

TEST(IcmpReply, QueuedErrorOfAnUnprivilegedSocket)
{
    const QByteArray request = IcmpReply::echoRequest(kId, kSeq);
    // The quoted request is the bare echo request here, with type, code, sender and TTL given
    // separately as the error queue supplies them.
    const auto reply
        = IcmpReply::parseQueuedError(request, IcmpReply::kTimeExceeded, 0, kRouter, 254, kProbe);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, Kind::TimeExceeded);
    EXPECT_EQ(reply->icmpBytes, 36); // the same count a raw socket gets for this error
    EXPECT_EQ(reply->ttl, 254);
    EXPECT_EQ(reply->sourceNetworkOrder, kRouter);
    EXPECT_EQ(IcmpReply::parseQueuedError(request, IcmpReply::kUnreachable, 3, kRouter, 64, kProbe)->kind,
        Kind::Unreachable);
    // A redirect matching the probe is still accepted, as Kind::Other, like ParameterProblem in
    // the raw cases.
    EXPECT_EQ(IcmpReply::parseQueuedError(request, IcmpReply::kRedirect, 1, kRouter, 64, kProbe)->kind,
        Kind::Other);
    EXPECT_FALSE(IcmpReply::parseQueuedError(
        IcmpReply::echoRequest(kId, kSeq + 1), IcmpReply::kTimeExceeded, 0, kRouter, 64, kProbe));
    EXPECT_FALSE(
        IcmpReply::parseQueuedError(request.left(7), IcmpReply::kTimeExceeded, 0, kRouter, 64, kProbe));
    // An echo reply type is not taken as an error even when the quoted request matches.
    EXPECT_FALSE(IcmpReply::parseQueuedError(request, IcmpReply::kEchoReply, 0, kRouter, 64, kProbe));
}

} // namespace
