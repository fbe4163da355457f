#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

// The system's IPv4 sockets in the terms of the asynchronous socket component (names/WSocket):
// non-blocking descriptors, addresses and ports in network byte order, and every failure as the
// Windows socket error code the component reports (errno mapped by wsaCode). Nothing here blocks
// except the host look-ups, which the component runs on worker threads.
namespace SocketCalls {

constexpr int kInvalidSocket = -1;

// The Windows socket error code of an errno value (EAGAIN 10035, ECONNREFUSED 10061, ...); an errno
// with no counterpart keeps its own value, which the component shows as "Not a WinSock error".
int wsaCode(int errnoValue);
// The code of a getaddrinfo/getnameinfo failure (EAI_NONAME 11001, EAI_AGAIN 11002, EAI_FAIL 11003,
// EAI_NODATA 11004; EAI_SYSTEM takes errno through wsaCode).
int addrInfoCode(int eaiError, int savedErrno);

// A call's outcome: value (a descriptor, a count, an option value) when error is 0, else the
// Windows socket error code.
struct Result {
    int value = 0;
    int error = 0;
    bool ok() const { return error == 0; }
};

enum class Kind {
    Stream,
    Datagram,
    Raw,
};

// An IPv4 address and port, both in network byte order.
struct Endpoint {
    quint32 addr = 0;
    quint16 port = 0;
};

// A new non-blocking, close-on-exec IPv4 socket.
Result openSocket(Kind kind, int protocol);
// Puts an adopted descriptor into non-blocking mode.
Result setNonBlocking(int fd);
Result closeSocket(int fd);
Result bindTo(int fd, Endpoint local);
// Starts connecting; a stream socket normally answers 10035/10036 (in progress).
Result connectTo(int fd, Endpoint peer);
Result listenOn(int fd, int backlog);
// A waiting connection as a new non-blocking descriptor (value), and who it came from.
Result acceptFrom(int fd, Endpoint* peer);
Result shutdownSocket(int fd, int how);

// send/sendto with MSG_NOSIGNAL (a write to a reset peer is an error, never SIGPIPE); urgent adds
// MSG_OOB.
Result sendBytes(int fd, const void* data, size_t size, bool urgent);
Result sendBytesTo(int fd, const void* data, size_t size, Endpoint to, bool urgent);
// recv; peek leaves the bytes waiting. A stream at its end gives 0.
Result receiveBytes(int fd, void* data, size_t size, bool peek);
Result receiveBytesFrom(int fd, void* data, size_t size, Endpoint* from);
// Bytes waiting to be read (FIONREAD); for a datagram socket the size of the next datagram.
Result pendingBytes(int fd);
// The socket's pending error (SO_ERROR) as a code (value); reading it clears it.
Result pendingError(int fd);
// The socket's kind (value: a Kind).
Result socketType(int fd);

Result setReuseAddr(int fd, bool on);
Result setNoDelay(int fd, bool on);
Result setLinger(int fd, bool on, int seconds);
Result setKeepAlive(int fd, bool on);
Result setBroadcast(int fd, bool on);
// SO_BROADCAST as set on the socket (value 0 or 1).
Result broadcastEnabled(int fd);
Result setMulticastTtl(int fd, int ttl);
Result setMulticastInterface(int fd, quint32 interfaceAddr);
Result joinMulticastGroup(int fd, quint32 groupAddr, quint32 interfaceAddr);

Result localEndpoint(int fd, Endpoint* local);
Result peerEndpoint(int fd, Endpoint* peer);

// A service's port (network order) for a protocol name, from /etc/services (getservbyname_r).
Result serviceByName(const QByteArray& service, const QByteArray& protocol);
// A protocol's number from /etc/protocols (getprotobyname_r).
Result protocolByName(const QByteArray& name);

// The addresses of a host name (getaddrinfo, IPv4 only). It may block for seconds: workers only.
struct HostLookup {
    int error = 0;
    QList<quint32> addresses; // network order, in the resolver's order, without repeats
};
HostLookup resolveHost(const QByteArray& name);

// The name of an address (getnameinfo with NI_NAMEREQD). It may block for seconds: workers only.
struct NameLookup {
    int error = 0;
    QByteArray name;
};
NameLookup resolveAddress(quint32 addr);

// The dotted text of an address.
QString addressText(quint32 addr);
// The text of a 16-byte IPv6 address (RFC 5952, as inet_ntop writes it).
QString address6Text(const quint8* bytes);

} // namespace SocketCalls
