#pragma once

// A NetBIOS name service for the tests: a UDP socket (127.0.0.1 on a free port, or any address on
// port 137 inside a private network namespace) served by a thread of its own. It records each
// datagram it gets and sends back what the test's function makes of it (nothing, one answer, or
// several datagrams in turn).
#include <functional>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>

#include <QByteArray>
#include <QList>

#include "tests/support/LiveSockets.h"

class FakeNbnsResponder final {
public:
    using Answer = std::function<QList<QByteArray>(const QByteArray& query)>;

    explicit FakeNbnsResponder(Answer answer, quint32 address = htonl(INADDR_LOOPBACK), quint16 port = 0)
        : m_answer(std::move(answer))
        , m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
        , m_stop(::eventfd(0, EFD_CLOEXEC))
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = address;
        m_bound = ::bind(m_socket.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        m_port = LiveSockets::localPort(m_socket.get());
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeNbnsResponder()
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop.get(), &one, sizeof one);
        m_thread.join();
    }
    FakeNbnsResponder(const FakeNbnsResponder&) = delete;
    FakeNbnsResponder& operator=(const FakeNbnsResponder&) = delete;

    bool bound() const { return m_bound; }
    quint16 port() const { return m_port; }
    QList<QByteArray> queries() const
    {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }

    // The id (the first two bytes) of a query.
    static quint16 idOf(const QByteArray& query)
    {
        return query.size() < 2 ? 0 : quint16(quint8(query[0]) << 8 | quint8(query[1]));
    }

private:
    void serve()
    {
        for (;;) {
            pollfd fds[2] = { { m_socket.get(), POLLIN, 0 }, { m_stop.get(), POLLIN, 0 } };
            if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0)
                return;
            char buffer[2048];
            sockaddr_in from {};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(
                m_socket.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0)
                continue;
            const QByteArray query(buffer, n);
            {
                std::lock_guard lock(m_mutex);
                m_queries.append(query);
            }
            for (const QByteArray& datagram : m_answer(query))
                ::sendto(m_socket.get(), datagram.constData(), size_t(datagram.size()), 0,
                    reinterpret_cast<const sockaddr*>(&from), length);
        }
    }

    Answer m_answer;
    LiveSockets::Fd m_socket;
    LiveSockets::Fd m_stop;
    bool m_bound = false;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_queries;
    std::thread m_thread;
};
