// The status server's requests through Boost.Beast's parser: the bytes go into one flat buffer,
// the parser reads from it and what it has read is dropped, so a request sent in pieces, or
// several sent at once, read the same. The checks after the parser are those it leaves to the
// server: the method, a duplicate Content-Length, a Transfer-Encoding that does not end in
// chunked, a missing or repeated Host.
#include "stats/StatusRequest.h"

#include <algorithm>
#include <cstring>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/optional.hpp>

#include <QByteArray>

namespace http = boost::beast::http;

namespace StatusRequest {

struct Reader::Impl {
    boost::beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    bool started = false;
    std::size_t headerRead = 0; // bytes of the request line and header lines the parser has taken
    // The parser asked for more than the buffer holds: it is given the buffer again only with new
    // bytes (offered the same bytes again, Beast's chunk parser fails an assertion).
    bool waiting = false;
};

namespace {

    bool isDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // After the parser found a version it does not take: whether the request line is whole and ends
    // in a well-formed "HTTP/d.d" (another version: 505) or not (400). The parser reads the method
    // and the target before the version, so only the line's end is looked at.
    bool wellFormedOtherVersion(std::string_view bytes)
    {
        const std::size_t end = bytes.find("\r\n");
        if (end == std::string_view::npos || end < 8)
            return false;
        const std::string_view v = bytes.substr(end - 8, 8);
        return v.substr(0, 5) == "HTTP/" && isDigit(v[5]) && v[6] == '.' && isDigit(v[7])
            && bytes.substr(0, end).find('\n') == std::string_view::npos;
    }

} // namespace

Reader::Reader(const Limits& limits)
    : m_impl(std::make_unique<Impl>())
    , m_limits(limits)
{
    reset();
}

Reader::~Reader() = default;

void Reader::reset()
{
    m_impl->parser.emplace();
    m_impl->parser->header_limit(static_cast<std::uint32_t>(m_limits.headerBytes));
    m_impl->parser->body_limit(m_limits.bodyBytes);
    m_impl->parser->eager(true);
    m_impl->started = m_impl->buffer.size() > 0;
    m_impl->headerRead = 0;
    m_impl->waiting = false;
    m_state = State::NeedMore;
    m_failure = Failure::None;
    m_request = Request();
}

bool Reader::started() const
{
    return m_impl->started;
}

std::size_t Reader::pending() const
{
    return m_impl->buffer.size();
}

Reader::State Reader::feed(const char* data, std::size_t size)
{
    if (m_state != State::NeedMore)
        return m_state;
    if (size > 0) {
        m_impl->started = true;
        m_impl->waiting = false;
        const auto space = m_impl->buffer.prepare(size);
        std::memcpy(space.data(), data, size);
        m_impl->buffer.commit(size);
    }
    return parse();
}

Reader::State Reader::parse()
{
    auto& parser = *m_impl->parser;
    auto& buffer = m_impl->buffer;
    while (buffer.size() > 0 && !m_impl->waiting) {
        // The parser limits the request line and the header lines each on its own (it takes the
        // line before it reads on): it is given only what is left of the limit for both together.
        const bool inHeader = !parser.is_header_done();
        std::size_t offered = buffer.size();
        if (inHeader) {
            const std::size_t room = m_limits.headerBytes - m_impl->headerRead;
            offered = std::min(offered, room);
            parser.header_limit(static_cast<std::uint32_t>(room));
        }
        boost::beast::error_code ec;
        const std::size_t used = parser.put(boost::asio::const_buffer(buffer.data().data(), offered), ec);
        if (ec == http::error::header_limit)
            return fail(Failure::HeaderTooLarge);
        if (ec == http::error::body_limit)
            return fail(Failure::BodyTooLarge);
        if (ec == http::error::bad_version) {
            const auto bytes = buffer.data();
            const std::string_view text(static_cast<const char*>(bytes.data()), bytes.size());
            return fail(wellFormedOtherVersion(text) ? Failure::VersionNotSupported : Failure::Malformed);
        }
        if (ec && ec != http::error::need_more)
            return fail(Failure::Malformed);
        buffer.consume(used);
        if (parser.is_done())
            return accept();
        if (inHeader && !parser.is_header_done()) {
            m_impl->headerRead += used;
            // All the limit allows has come and the header has not ended.
            if (m_impl->headerRead >= m_limits.headerBytes
                || buffer.size() >= m_limits.headerBytes - m_impl->headerRead)
                return fail(Failure::HeaderTooLarge);
        }
        if (ec == http::error::need_more || used == 0) {
            m_impl->waiting = true;
            break;
        }
    }
    // The parser never keeps more than a header's worth unread; anything beyond is a fault.
    if (buffer.size() > m_limits.headerBytes + m_limits.bodyBytes + 65536)
        return fail(Failure::Malformed);
    return State::NeedMore;
}

Reader::State Reader::fail(Failure failure)
{
    m_failure = failure;
    m_state = State::Failed;
    return m_state;
}

Reader::State Reader::accept()
{
    const auto& message = m_impl->parser->get();
    if (message.count(http::field::content_length) > 1)
        return fail(Failure::Malformed);
    if (message.count(http::field::transfer_encoding) > 0 && !m_impl->parser->chunked())
        return fail(Failure::Malformed);
    const std::size_t hosts = message.count(http::field::host);
    if (hosts > 1 || (message.version() == 11 && hosts == 0))
        return fail(Failure::Malformed);
    switch (message.method()) {
    case http::verb::get:
        m_request.method = Method::Get;
        break;
    case http::verb::head:
        m_request.method = Method::Head;
        break;
    case http::verb::post:
        m_request.method = Method::Post;
        break;
    default:
        return fail(Failure::MethodNotImplemented);
    }
    m_request.version = static_cast<int>(message.version());
    m_request.keepAlive = message.keep_alive();
    m_request.target = std::string(message.target());
    const auto authorization = message.find(http::field::authorization);
    if (authorization != message.end())
        m_request.authorization = std::string(authorization->value());
    // The body was only read to keep the connection in step: it is not kept.
    m_impl->parser->get().body().clear();
    m_state = State::Done;
    return m_state;
}

std::optional<Credentials> ParseBasicAuthorization(std::string_view value)
{
    constexpr std::string_view kScheme = "basic";
    if (value.size() <= kScheme.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char c = value[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kScheme[i])
            return std::nullopt;
    }
    std::size_t start = kScheme.size();
    if (value[start] != ' ')
        return std::nullopt;
    while (start < value.size() && value[start] == ' ')
        ++start;
    std::size_t end = value.size();
    while (end > start && value[end - 1] == ' ')
        --end;
    const std::string_view token = value.substr(start, end - start);
    if (token.empty() || token.find(' ') != std::string_view::npos)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(token.data(), qsizetype(token.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& pair = decoded.decoded;
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    return Credentials { std::string(pair.constData(), std::size_t(colon)),
        std::string(pair.constData() + colon + 1, std::size_t(pair.size() - colon - 1)) };
}

std::string_view ReasonOf(int status)
{
    const auto reason = http::obsolete_reason(static_cast<http::status>(status));
    return std::string_view(reason.data(), reason.size());
}

} // namespace StatusRequest
