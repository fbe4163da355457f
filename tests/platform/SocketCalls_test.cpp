// The socket layer's error codes and look-ups against this machine's own files (/etc/services,
// /etc/protocols, /etc/hosts), and the DNS message wrappers over the C library's resolver.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <netdb.h>
#include <sys/socket.h>

#include <QtEndian>

#include "platform/DnsWire.h"
#include "platform/SocketCalls.h"

using namespace Qt::StringLiterals;

namespace {

// Each errno goes through wsaCode and is compared with its code; 0 maps to 0, so success stays
// success. EAGAIN and EWOULDBLOCK share 10035, and EPIPE and ESHUTDOWN share 10058, so the map is
// many-to-one. An errno with no entry comes back unchanged, as the ENOENT row shows.
TEST(SocketCalls, ErrnoValuesMapToTheWindowsSocketCodes)
{
    const struct {
        int err;
        int code;
    } cases[] = {
        { 0, 0 }, { EINTR, 10004 }, { EBADF, 10009 }, { EACCES, 10013 }, { EINVAL, 10022 }, { EMFILE, 10024 },
        { EAGAIN, 10035 }, { EWOULDBLOCK, 10035 }, { EINPROGRESS, 10036 }, { EALREADY, 10037 },
        { ENOTSOCK, 10038 }, { EMSGSIZE, 10040 }, { EADDRINUSE, 10048 }, { EADDRNOTAVAIL, 10049 },
        { ENETUNREACH, 10051 }, { ECONNABORTED, 10053 }, { ECONNRESET, 10054 }, { ENOBUFS, 10055 },
        { EISCONN, 10056 }, { ENOTCONN, 10057 }, { EPIPE, 10058 }, { ESHUTDOWN, 10058 }, { ETIMEDOUT, 10060 },
        { ECONNREFUSED, 10061 }, { EHOSTUNREACH, 10065 }, { EREMOTE, 10071 },
        { ENOENT, ENOENT }, // no counterpart: kept, shown as "Not a WinSock error"
    };
    // The strerror text goes into the failure message, so a failing row names its errno and not
    // just a number.
    for (const auto& c : cases)
        EXPECT_EQ(SocketCalls::wsaCode(c.err), c.code) << std::strerror(c.err);
}

// The second argument is read only for EAI_SYSTEM. There the errno decides the code: ECONNREFUSED
// gives 10061, the same code wsaCode gives it.
TEST(SocketCalls, ResolverFailuresMapToTheHostCodes)
{
    EXPECT_EQ(SocketCalls::addrInfoCode(EAI_NONAME, 0), 11001);
    EXPECT_EQ(SocketCalls::addrInfoCode(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(SocketCalls::addrInfoCode(EAI_FAIL, 0), 11003);
    EXPECT_EQ(SocketCalls::addrInfoCode(EAI_NODATA, 0), 11004);
    EXPECT_EQ(SocketCalls::addrInfoCode(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(SocketCalls, ServicesProtocolsAndHostsComeFromTheSystemFiles)
{
    // The port comes back in network byte order, so it is converted to host order before it is
    // compared with 53.
    const SocketCalls::Result dns = SocketCalls::serviceByName("domain", "udp");
    ASSERT_TRUE(dns.ok());
    EXPECT_EQ(qFromBigEndian<quint16>(quint16(dns.value)), 53);
    // A name the system files lack gives 11004, the code EAI_NODATA maps to. Services and
    // protocols both report it this way.
    EXPECT_EQ(SocketCalls::serviceByName("no-such-service-here", "tcp").error, 11004);
    EXPECT_EQ(SocketCalls::protocolByName("udp").value, 17);
    EXPECT_EQ(SocketCalls::protocolByName("tcp").value, 6);
    EXPECT_EQ(SocketCalls::protocolByName("no-such-protocol").error, 11004);
    // localhost is looked up through the resolver, and its address list must include 127.0.0.1.
    // Like every address in that list, it is held in network byte order.
    const SocketCalls::HostLookup local = SocketCalls::resolveHost("localhost");
    ASSERT_EQ(local.error, 0);
    EXPECT_TRUE(local.addresses.contains(qToBigEndian<quint32>(0x7F000001)));
    EXPECT_EQ(SocketCalls::addressText(qToBigEndian<quint32>(0x0A010203)), u"10.1.2.3"_s);
    const quint8 v6[16] = { 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    EXPECT_EQ(SocketCalls::address6Text(v6), u"2001:db8::1"_s);
}

TEST(SocketCalls, BroadcastOptionIsReadBack)
{
    // A new datagram socket starts with broadcast off. The first read therefore gives 0, and the
    // read after setBroadcast gives 1.
    const SocketCalls::Result s = SocketCalls::openSocket(SocketCalls::Kind::Datagram, 0);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(SocketCalls::broadcastEnabled(s.value).value, 0);
    ASSERT_TRUE(SocketCalls::setBroadcast(s.value, true).ok());
    EXPECT_EQ(SocketCalls::broadcastEnabled(s.value).value, 1);
    SocketCalls::closeSocket(s.value);
}

QByteArray hex(const QByteArray& bytes)
{
    return bytes.toHex();
}

TEST(DnsWire, QueriesCarryTheGivenHeaderAndTheNameAsLabels)
{
    // buildQuery takes an id, the name and two 16-bit numbers, which are written after the labels
    // in the order given. It returns an optional that is empty when the name cannot be encoded.
    const auto q = DnsWire::buildQuery(1, "example.test", 1, 1);
    ASSERT_TRUE(q);
    EXPECT_EQ(hex(*q),
        QByteArray("00010100000100000000000007"
                   "6578616d706c65"
                   "04"
                   "74657374"
                   "00"
                   "0001"
                   "0001"));
    // A final dot adds nothing; the root is one zero byte.
    EXPECT_EQ(DnsWire::buildQuery(1, "example.test.", 1, 1), q);
    // The root name "." writes no label, only the single zero byte. The id 0xBEEF leads the
    // message, and the 2 and the 1 follow the zero directly.
    const auto root = DnsWire::buildQuery(0xBEEF, ".", 2, 1);
    ASSERT_TRUE(root);
    EXPECT_EQ(hex(*root),
        QByteArray("beef0100000100000000000000"
                   "0002"
                   "0001"));
}

TEST(DnsWire, InvalidNamesBuildNothing)
{
    // 63 bytes is the longest label that builds; a label one byte longer fails.
    EXPECT_FALSE(DnsWire::buildQuery(1, QByteArray(64, 'a'), 1, 1)); // label over 63 bytes
    EXPECT_TRUE(DnsWire::buildQuery(1, QByteArray(63, 'a'), 1, 1));
    EXPECT_FALSE(DnsWire::buildQuery(1, "a..b", 1, 1)); // empty label
    QByteArray longName;
    for (int i = 0; i < 64; ++i)
        longName += "abc.";
    // Each "abc." label takes 4 bytes on the wire, and the name ends with one zero byte: 64 × 4 +
    // 1 = 257. That is over the limit, so nothing is built.
    EXPECT_FALSE(DnsWire::buildQuery(1, longName, 1, 1)); // 257 bytes on the wire
    // The length 3 keeps the zero byte inside the name, and a name that holds a zero byte is
    // refused.
    EXPECT_FALSE(DnsWire::buildQuery(1, QByteArray("a\0b", 3), 1, 1));
}

} // namespace
