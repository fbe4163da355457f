#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One HTTP request of the status server, read from a connection's bytes by Boost.Beast's request
// parser, and what the server answers to it. No sockets here: the server feeds the bytes as they
// come, and the fuzz target feeds arbitrary ones.
//
// A request is accepted only when it is whole and well formed: HTTP/1.0 or HTTP/1.1, a Host line
// for HTTP/1.1, at most one Content-Length, a Transfer-Encoding only when it ends in chunked, the
// header within its limit and the body within its own. Anything else fails with the status to
// answer; the connection is then closed and the request is neither counted nor an attempt to log in.
namespace StatusRequest {

struct Limits {
    std::size_t headerBytes = 16 * 1024; // request line and header lines together
    std::size_t bodyBytes = 64 * 1024; // a body is read and thrown away
};

enum class Method {
    Get,
    Head,
    Post,
};

struct Request {
    Method method = Method::Get;
    int version = 11; // 10 or 11
    bool keepAlive = true; // as the version and the Connection line say
    std::string target;
    // The Authorization line, when there is one.
    std::optional<std::string> authorization;
};

// The failures and the status each answers.
enum class Failure {
    None,
    Malformed = 400,
    BodyTooLarge = 413,
    HeaderTooLarge = 431,
    MethodNotImplemented = 501,
    VersionNotSupported = 505,
};

class Reader final {
public:
    explicit Reader(const Limits& limits = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    enum class State {
        NeedMore, // the request is not whole yet
        Done, // request() holds it
        Failed, // failure() says why; nothing more is read from the connection
    };

    // Takes the next bytes of the connection (size may be 0: after reset() the bytes kept from before
    // are read; a request waiting for more stays as it is). Bytes beyond the request are kept for the
    // next one.
    State feed(const char* data, std::size_t size);
    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    const Request& request() const { return m_request; }
    // True once a byte of the current request has come (an idle connection has none).
    bool started() const;
    // Bytes kept but not read yet (the start of a next request sent early).
    std::size_t pending() const;
    // Gets ready for the next request on the connection; the kept bytes stay.
    void reset();

private:
    State parse();
    State fail(Failure failure);
    State accept();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Limits m_limits;
    State m_state = State::NeedMore;
    Failure m_failure = Failure::None;
    Request m_request;
};

// User name and password of a Basic Authorization value ("Basic " + base64 of "user:password";
// the scheme in any case, the base64 strict, the user name ends at the first ":"). None when the
// value is of another scheme or does not decode.
struct Credentials {
    std::string user;
    std::string password;
};
std::optional<Credentials> ParseBasicAuthorization(std::string_view value);

// The reason phrase of a status ("Bad Request").
std::string_view ReasonOf(int status);

} // namespace StatusRequest
