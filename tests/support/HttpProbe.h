#pragma once

// A raw HTTP client for the status server's tests: sends exactly the bytes it is given over a TCP
// connection to 127.0.0.1, reads the answers with Boost.Beast's response parser, and tells whether
// the server closed the connection. Blocking, with a receive time-out on every read: run it on a
// thread of its own while the test's thread serves the GUI side (ServeWhile).
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace HttpProbe {

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

class Client {
public:
    explicit Client(int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
        : Client(port, "127.0.0.1", timeout)
    {
    }
    // A client from another loopback address (127.0.0.2, 127.0.0.3...): to the server, another
    // machine. The server is still reached on 127.0.0.1.
    Client(int port, const std::string& from,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
        : m_socket(m_io)
    {
        boost::system::error_code ec;
        m_socket.open(boost::asio::ip::tcp::v4(), ec);
        if (!ec)
            m_socket.bind({ boost::asio::ip::make_address_v4(from), 0 }, ec);
        if (!ec)
            m_socket.connect(
                { boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port) }, ec);
        m_connected = !ec;
        setTimeout(timeout);
    }
    bool connected() const { return m_connected; }

    void setTimeout(std::chrono::milliseconds timeout)
    {
        timeval tv {};
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        ::setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    // False when the bytes could not all be sent (the server may have closed already).
    bool send(const std::string& bytes)
    {
        boost::system::error_code ec;
        boost::asio::write(m_socket, boost::asio::buffer(bytes), ec);
        return !ec;
    }

    // The next answer; none when the connection closed or timed out first. head: the answer to a
    // HEAD request (no body follows its Content-Length).
    std::optional<Reply> read(bool head = false)
    {
        namespace http = boost::beast::http;
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        parser.skip(head);
        boost::system::error_code ec;
        http::read(m_socket, m_buffer, parser, ec);
        if (ec)
            return std::nullopt;
        Reply reply;
        const auto& message = parser.get();
        reply.status = static_cast<int>(message.result_int());
        for (const auto& field : message) {
            std::string name(field.name_string());
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            reply.headers[name] = std::string(field.value());
        }
        reply.body = message.body();
        return reply;
    }

    // True when the server closed the connection (end of stream or reset) within the time-out,
    // with no further bytes before it.
    bool closedByServer()
    {
        if (m_buffer.size() > 0)
            return false;
        char byte = 0;
        boost::system::error_code ec;
        const std::size_t n = m_socket.read_some(boost::asio::buffer(&byte, 1), ec);
        return n == 0 && (ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset);
    }

    boost::asio::ip::tcp::socket& socket() { return m_socket; }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket;
    boost::beast::flat_buffer m_buffer;
    bool m_connected = false;
};

// Runs work on a thread of its own while this thread runs its event loop (the server's GUI side
// lives here), and gives work's result. Gives up after the limit (then the result is waited for).
template <typename Work>
auto ServeWhile(Work&& work, std::chrono::milliseconds limit = std::chrono::milliseconds(30000))
{
    auto result = std::async(std::launch::async, std::forward<Work>(work));
    QElapsedTimer timer;
    timer.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready
        && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

// A GET request with a Host line and the extra header lines given (each ended by CR LF).
inline std::string Get(const std::string& target = "/", const std::string& extra = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

} // namespace HttpProbe
