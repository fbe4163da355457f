#pragma once

// Whois servers for the tests: a TCP listener on 127.0.0.1 (a free port) served by a thread of its
// own. Each connection's query line is recorded; then the server answers and closes, says nothing
// and keeps the connection open, trickles a byte at a time, or sends without end (long lines or
// short ones).
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <QByteArray>
#include <QList>

#include "tests/support/LiveSockets.h"

class FakeWhoisServer final {
public:
    enum class Mode {
        Answer, // the answer, then close
        Silent, // never a byte, never a close
        Trickle, // one byte every 50 ms, without end
        Endless, // 64 KiB blocks as fast as the client takes them, without end
        EndlessLines, // 64 KiB blocks of two-byte lines ("x\n") as fast as taken, without end
        Reset, // the answer, then a reset (RST) instead of a close
    };

    explicit FakeWhoisServer(QByteArray answer, Mode mode = Mode::Answer)
        : FakeWhoisServer([answer](const QByteArray&) { return answer; }, mode)
    {
    }
    explicit FakeWhoisServer(
        std::function<QByteArray(const QByteArray& query)> answer, Mode mode = Mode::Answer)
        : m_answer(std::move(answer))
        , m_mode(mode)
        , m_listener(LiveSockets::tcpListener())
        , m_stop(::eventfd(0, EFD_CLOEXEC))
    {
        m_port = LiveSockets::localPort(m_listener.get());
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeWhoisServer()
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop.get(), &one, sizeof one);
        m_thread.join();
    }
    FakeWhoisServer(const FakeWhoisServer&) = delete;
    FakeWhoisServer& operator=(const FakeWhoisServer&) = delete;

    quint16 port() const { return m_port; }
    // The bytes each connection sent before the server answered, in order.
    QList<QByteArray> queries() const
    {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }
    int connections() const { return m_connections.load(); }

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort()
    {
        LiveSockets::Fd probe = LiveSockets::tcpListener();
        return LiveSockets::localPort(probe.get());
    }

private:
    // Waits for fd to be ready for events or the stop; false on stop.
    bool wait(int fd, short events, int timeoutMs = -1) const
    {
        pollfd fds[2] = { { fd, events, 0 }, { m_stop.get(), POLLIN, 0 } };
        const int ready = ::poll(fds, 2, timeoutMs);
        return ready >= 0 && fds[1].revents == 0;
    }

    void serve()
    {
        std::vector<LiveSockets::Fd> held;
        while (wait(m_listener.get(), POLLIN)) {
            LiveSockets::Fd client(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.get() < 0)
                continue;
            ++m_connections;
            const QByteArray query = readQuery(client.get());
            {
                std::lock_guard lock(m_mutex);
                m_queries.append(query);
            }
            switch (m_mode) {
            case Mode::Answer:
                sendAll(client.get(), m_answer(query));
                break;
            case Mode::Silent:
                held.push_back(std::move(client));
                break;
            case Mode::Trickle:
                while (wait(client.get(), 0, 50) && ::send(client.get(), "x", 1, MSG_NOSIGNAL) == 1) { }
                break;
            case Mode::Reset: {
                sendAll(client.get(), m_answer(query));
                // Let the answer reach the client before the reset throws away what is unread.
                wait(client.get(), 0, 100);
                const linger hard { 1, 0 };
                ::setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                break;
            }
            case Mode::Endless: {
                const QByteArray block(64 * 1024, 'z');
                while (sendAll(client.get(), block)) { }
                break;
            }
            case Mode::EndlessLines: {
                const QByteArray block = QByteArray("x\n").repeated(32 * 1024);
                while (sendAll(client.get(), block)) { }
                break;
            }
            }
        }
    }

    QByteArray readQuery(int fd) const
    {
        QByteArray query;
        char buffer[512];
        while (!query.endsWith("\r\n") && wait(fd, POLLIN, 5000)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            query.append(buffer, n);
        }
        return query;
    }

    bool sendAll(int fd, const QByteArray& data) const
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            if (!wait(fd, POLLOUT))
                return false;
            const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    std::function<QByteArray(const QByteArray&)> m_answer;
    const Mode m_mode;
    LiveSockets::Fd m_listener;
    LiveSockets::Fd m_stop;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_queries;
    std::atomic<int> m_connections { 0 };
    std::thread m_thread;
};
