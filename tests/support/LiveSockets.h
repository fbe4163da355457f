#pragma once

// Small helpers that open real sockets on the loopback interface for the table tests.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/NetTables.h"

namespace LiveSockets {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept
        : m_fd(o.release())
    {
    }
    Fd& operator=(Fd&& o) noexcept
    {
        reset(o.release());
        return *this;
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

inline sockaddr_in loopback(uint16_t port = 0)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Sends count datagrams of size bytes from one UDP socket to another over 127.0.0.1 and receives
// each one (the kernel's receive counters move on delivery). False when any step failed.
inline bool exchangeLoopbackDatagrams(int count, size_t size)
{
    Fd receiver(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    Fd sender(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (receiver.get() < 0 || sender.get() < 0)
        return false;
    sockaddr_in address = loopback();
    socklen_t length = sizeof address;
    if (::bind(receiver.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(receiver.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    timeval timeout { 5, 0 };
    ::setsockopt(receiver.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string payload(size, 'q');
    for (int i = 0; i < count; ++i)
        if (::sendto(
                sender.get(), payload.data(), size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address)
            != ssize_t(size))
            return false;
    for (int i = 0; i < count; ++i)
        if (::recv(receiver.get(), payload.data(), size, 0) != ssize_t(size))
            return false;
    return true;
}

// The local port of a socket, in host order.
inline uint16_t localPort(int fd)
{
    sockaddr_storage a {};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

inline Fd tcpListener()
{
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = loopback();
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(s.get(), 16) != 0)
        return Fd();
    return s;
}

inline Fd tcpConnect(uint16_t port)
{
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = loopback(port);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        return Fd();
    return s;
}

// A listener on the IPv6 any address that also takes IPv4 connections (IPV6_V6ONLY off).
inline Fd dualStackListener()
{
    Fd s(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int zero = 0;
    ::setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    sockaddr_in6 any {};
    any.sin6_family = AF_INET6;
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0
        || ::listen(s.get(), 4) != 0)
        return Fd();
    return s;
}

// A connected pair through `listener`: {client, accepted}.
inline std::pair<Fd, Fd> tcpPair(int listener)
{
    Fd client = tcpConnect(localPort(listener));
    Fd server(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    return { std::move(client), std::move(server) };
}

// Closes with a reset, so no time-wait remains.
inline void abortiveClose(Fd& fd)
{
    const linger l { 1, 0 };
    ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    fd.reset();
}

// The TCP row whose local and remote ports (host order) are these, if any.
inline std::optional<NetTables::TcpRow> findTcp(const NetTables::TcpTable& t, uint16_t local, uint16_t remote)
{
    for (const auto& r : t.rows)
        if (r.localPort == htons(local) && r.remotePort == htons(remote))
            return r;
    return std::nullopt;
}

inline std::optional<NetTables::UdpRow> findUdp(const NetTables::UdpTable& t, uint16_t local)
{
    for (const auto& r : t.rows)
        if (r.localPort == htons(local))
            return r;
    return std::nullopt;
}

// Polls `predicate` for up to two seconds.
template <class Predicate> bool waitFor(Predicate predicate)
{
    for (int i = 0; i < 200; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace LiveSockets
