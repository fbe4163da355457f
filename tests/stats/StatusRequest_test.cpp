// The status server's request reader as one table: bytes in, the state, the failure's status, the
// method and whether the connection stays; each case fed whole and byte by byte. Then requests sent
// together, the limits, and the Basic credentials.
#include <gtest/gtest.h>

#include <string>

#include "stats/StatusRequest.h"

using StatusRequest::Failure;
using StatusRequest::Method;
using StatusRequest::Reader;
using State = StatusRequest::Reader::State;

namespace {

// One row of the table. The defaults describe a successful HTTP/1.1 GET that keeps the connection,
// so most rows only give the bytes and the state. expectCase compares method and keepAlive only
// when the state is Done.
struct Case {
    const char* name;
    std::string bytes;
    State state;
    Failure failure = Failure::None;
    Method method = Method::Get;
    bool keepAlive = true;
    // Fed in pieces, the parser only waits for the header's end (CR LF CR LF) that never comes:
    // the connection's request time ends it (408).
    bool waitsInPieces = false;
};

// Builds a header value with a NUL byte inside it. The NUL is pushed on its own because a literal
// holding "\0" would end there when turned into a std::string from a const char*, and the rest of
// the request would be lost.
std::string withNul()
{
    std::string s = "GET / HTTP/1.1\r\nHost: a\r\nX-Name: a";
    s.push_back('\0');
    s += "b\r\n\r\n";
    return s;
}

// A GET whose request line is lineBytes long (CR LF included) and whose line and header lines
// together are total bytes, the empty line that ends them included.
std::string headerOf(std::size_t total, std::size_t lineBytes)
{
    // "GET /" is 5 bytes and " HTTP/1.1\r\n" is 11, so 16 bytes are fixed and lineBytes - 16 'a's
    // make the line exactly lineBytes long. lineBytes must be at least 16.
    const std::string line = "GET /" + std::string(lineBytes - 16, 'a') + " HTTP/1.1\r\n";
    const std::string host = "Host: h\r\n";
    const std::string filler = "X-Fill: ";
    // The filler value takes what is left: total minus the line, the 9-byte Host line, the 8-byte
    // "X-Fill: " and 4 bytes for the filler's CR LF and the closing CR LF. For total 16384 and
    // lineBytes 600 that is 16384 - 600 - 9 - 8 - 4 = 15763 'v's. total must exceed the parts, or
    // the size_t subtraction wraps.
    const std::size_t value = total - line.size() - host.size() - filler.size() - 4;
    return line + host + filler + std::string(value, 'v') + "\r\n\r\n";
}

// Successes come first, then requests that stop short, then failures grouped by the status they
// carry. In the "half over" row the line (10 KiB) and the headers (about 10 KiB) are each under 16
// KiB alone but over it together. "bare LF" is the only row that sets waitsInPieces.
const Case kCases[] = {
    { "get", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", State::Done },
    { "any path", "GET /any/path?x=1 HTTP/1.1\r\nHost: a\r\n\r\n", State::Done },
    { "head", "HEAD / HTTP/1.1\r\nHost: a\r\n\r\n", State::Done, Failure::None, Method::Head },
    { "post with body", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", State::Done,
        Failure::None, Method::Post },
    { "post chunked",
        "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
        State::Done, Failure::None, Method::Post },
    { "connection close", "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", State::Done,
        Failure::None, Method::Get, false },
    { "http/1.0", "GET / HTTP/1.0\r\n\r\n", State::Done, Failure::None, Method::Get, false },
    { "http/1.0 keep-alive", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", State::Done },
    { "obs-fold", "GET / HTTP/1.1\r\nHost: a\r\nX-A: one\r\n two\r\n\r\n", State::Done },
    { "half a header", "GET / HTTP/1.1\r\nHost: a\r\n", State::NeedMore },
    { "half a body", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\nhello", State::NeedMore },
    { "bad request line", "GARBAGE\r\n\r\n", State::Failed, Failure::Malformed },
    { "control bytes", "\x01\x02\x03 / HTTP/1.1\r\n\r\n", State::Failed, Failure::Malformed },
    { "http/0.9", "GET /\r\n\r\n", State::Failed, Failure::Malformed },
    { "bare LF", "GET / HTTP/1.1\nHost: a\n\n", State::Failed, Failure::Malformed, Method::Get, true, true },
    { "header without colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", State::Failed, Failure::Malformed },
    { "blank before colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", State::Failed, Failure::Malformed },
    { "NUL in a value", withNul(), State::Failed, Failure::Malformed },
    { "duplicate Content-Length",
        "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", State::Failed,
        Failure::Malformed },
    { "two Content-Lengths", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxx",
        State::Failed, Failure::Malformed },
    { "Content-Length not a number", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: abc\r\n\r\n",
        State::Failed, Failure::Malformed },
    { "negative Content-Length", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n", State::Failed,
        Failure::Malformed },
    { "Transfer-Encoding with Content-Length",
        "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
        State::Failed, Failure::Malformed },
    { "Transfer-Encoding not ending in chunked",
        "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: gzip\r\n\r\n", State::Failed, Failure::Malformed },
    { "no Host in HTTP/1.1", "GET / HTTP/1.1\r\n\r\n", State::Failed, Failure::Malformed },
    { "two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", State::Failed, Failure::Malformed },
    { "lower-case version", "GET / http/1.1\r\nHost: a\r\n\r\n", State::Failed, Failure::Malformed },
    { "HTTP/2.0", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", State::Failed, Failure::VersionNotSupported },
    { "HTTP/9.9", "GET / HTTP/9.9\r\nHost: a\r\n\r\n", State::Failed, Failure::VersionNotSupported },
    { "unknown method", "FOO / HTTP/1.1\r\nHost: a\r\n\r\n", State::Failed, Failure::MethodNotImplemented },
    { "PUT", "PUT / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\n\r\nx", State::Failed,
        Failure::MethodNotImplemented },
    { "oversized line", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n", State::Failed,
        Failure::HeaderTooLarge },
    { "oversized headers",
        "GET / HTTP/1.1\r\nHost: a\r\n" + std::string(200, 'X') + ": " + std::string(17000, 'v') + "\r\n\r\n",
        State::Failed, Failure::HeaderTooLarge },
    // The request line and the header lines count together against the 16 KiB limit.
    { "line and headers at the limit", headerOf(16 * 1024, 600), State::Done },
    { "line and headers one byte over", headerOf(16 * 1024 + 1, 600), State::Failed,
        Failure::HeaderTooLarge },
    { "long line, short headers, at the limit", headerOf(16 * 1024, 15000), State::Done },
    { "long line, short headers, over", headerOf(16 * 1024 + 1, 15000), State::Failed,
        Failure::HeaderTooLarge },
    { "half over in the line, half in the headers", headerOf(20 * 1024, 10 * 1024), State::Failed,
        Failure::HeaderTooLarge },
    { "oversized body",
        "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 70000\r\n\r\n" + std::string(70000, 'b'),
        State::Failed, Failure::BodyTooLarge },
};

// State and failure are always compared. Method and keepAlive are compared only for Done, since no
// request is complete otherwise. "how" tags each message with the feeding mode so a failure names
// it.
void expectCase(const Case& c, Reader& reader, const char* how)
{
    EXPECT_EQ(reader.state(), c.state) << c.name << " " << how;
    EXPECT_EQ(reader.failure(), c.failure) << c.name << " " << how;
    if (c.state == State::Done) {
        EXPECT_EQ(reader.request().method, c.method) << c.name << " " << how;
        EXPECT_EQ(reader.request().keepAlive, c.keepAlive) << c.name << " " << how;
    }
}

} // namespace

TEST(StatusRequest, TableOfRequests)
{
    // Each case gets two fresh readers, so no state carries over from one row or mode to the next.
    for (const Case& c : kCases) {
        Reader whole;
        whole.feed(c.bytes.data(), c.bytes.size());
        expectCase(c, whole, "whole");

        Reader bytewise;
        // Feeding stops at the first state other than NeedMore. The bytewise reader is then
        // checked where it decided, as the whole reader was, and trailing bytes never reach a
        // finished or failed reader.
        for (const char byte : c.bytes) {
            if (bytewise.feed(&byte, 1) != State::NeedMore)
                break;
        }
        // For rows that wait in pieces, the whole feed fails, but byte by byte the reader is still
        // waiting. Only the state is checked in that mode.
        if (c.waitsInPieces)
            EXPECT_EQ(bytewise.state(), State::NeedMore) << c.name;
        else
            expectCase(c, bytewise, "byte by byte");
    }
}

TEST(StatusRequest, TargetAndAuthorizationAreKept)
{
    Reader reader;
    // The Authorization value is kept verbatim, scheme included. ParseBasicAuthorization is tested
    // on its own below.
    const std::string bytes = "GET /a/b?c=d HTTP/1.1\r\nHost: h\r\nAuthorization: Basic cXJ2OnB3\r\n\r\n";
    ASSERT_EQ(reader.feed(bytes.data(), bytes.size()), State::Done);
    EXPECT_EQ(reader.request().target, "/a/b?c=d");
    ASSERT_TRUE(reader.request().authorization.has_value());
    EXPECT_EQ(*reader.request().authorization, "Basic cXJ2OnB3");
    // The version is kept as a number: 11 for HTTP/1.1.
    EXPECT_EQ(reader.request().version, 11);
}

TEST(StatusRequest, RequestsSentTogetherAreReadOneAfterAnother)
{
    Reader reader;
    // Three requests in one buffer, the third cut off in its version.
    const std::string bytes
        = "GET /1 HTTP/1.1\r\nHost: h\r\n\r\nHEAD /2 HTTP/1.1\r\nHost: h\r\n\r\nGET /3 HT";
    // The first feed stops at the end of the first request and leaves the later bytes pending
    // instead of failing on them.
    ASSERT_EQ(reader.feed(bytes.data(), bytes.size()), State::Done);
    EXPECT_EQ(reader.request().target, "/1");
    EXPECT_GT(reader.pending(), 0u);

    // reset() clears the finished request but keeps the unread bytes, so feed(nullptr, 0) parses
    // the next request from the buffer alone.
    reader.reset();
    EXPECT_TRUE(reader.started()) << "the next request's bytes have come";
    ASSERT_EQ(reader.feed(nullptr, 0), State::Done);
    EXPECT_EQ(reader.request().target, "/2");
    EXPECT_EQ(reader.request().method, Method::Head);

    reader.reset();
    // Only part of the third request is buffered, so it waits. The remaining bytes complete it.
    EXPECT_EQ(reader.feed(nullptr, 0), State::NeedMore);
    const std::string rest = "TP/1.1\r\nHost: h\r\n\r\n";
    ASSERT_EQ(reader.feed(rest.data(), rest.size()), State::Done);
    EXPECT_EQ(reader.request().target, "/3");

    reader.reset();
    // After the last request nothing is buffered: started() is false and pending() is 0, the state
    // of an idle connection.
    EXPECT_FALSE(reader.started()) << "an idle connection";
    EXPECT_EQ(reader.pending(), 0u);
}

// A request waiting for more is not read again until more comes: offered the same bytes again,
// Beast's chunk parser fails an assertion (in builds that keep them) in the trailer after the last
// chunk.
TEST(StatusRequest, AWaitingRequestIsNotReadAgainWithoutNewBytes)
{
    // The chunked body ends with its zero-length chunk, and "h" begins a trailer field that is not
    // finished.
    const std::string start = "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nh";
    const std::string rest = ": x\r\n\r\n";
    Reader whole;
    const std::string all = start + rest;
    // Whatever the whole reader reaches is the expected outcome. The test only requires that it is
    // not NeedMore, and the split reader must reach the same state and failure.
    const State expected = whole.feed(all.data(), all.size());
    ASSERT_NE(expected, State::NeedMore);

    Reader reader;
    EXPECT_EQ(reader.feed(start.data(), start.size()), State::NeedMore);
    // Two empty feeds in a row must leave the reader waiting without reading the same bytes again.
    EXPECT_EQ(reader.feed(nullptr, 0), State::NeedMore);
    EXPECT_EQ(reader.feed(nullptr, 0), State::NeedMore);
    EXPECT_EQ(reader.feed(rest.data(), rest.size()), expected);
    EXPECT_EQ(reader.failure(), whole.failure());
}

TEST(StatusRequest, LimitsAreTheOnesGiven)
{
    // Limits given to the constructor replace the defaults: a 64-byte header and a 4-byte body.
    StatusRequest::Limits limits;
    limits.headerBytes = 64;
    limits.bodyBytes = 4;
    // 16 bytes of request line, 9 of Host, 65 of "X: " with its value and CR LF, and the final 2
    // make 92 header bytes, over 64.
    const std::string header = "GET / HTTP/1.1\r\nHost: h\r\nX: " + std::string(60, 'a') + "\r\n\r\n";
    Reader small(limits);
    EXPECT_EQ(small.feed(header.data(), header.size()), State::Failed);
    EXPECT_EQ(small.failure(), Failure::HeaderTooLarge);

    // Content-Length 5 is over the 4-byte body limit.
    const std::string body = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";
    Reader tight(limits);
    EXPECT_EQ(tight.feed(body.data(), body.size()), State::Failed);
    EXPECT_EQ(tight.failure(), Failure::BodyTooLarge);
}

TEST(StatusRequest, AFailedReaderReadsNoMore)
{
    Reader reader;
    const std::string bad = "BAD\r\n\r\n";
    // Once Failed, the reader stays Failed: a valid request fed afterwards does not revive it, and
    // the first failure is kept.
    ASSERT_EQ(reader.feed(bad.data(), bad.size()), State::Failed);
    const std::string good = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
    EXPECT_EQ(reader.feed(good.data(), good.size()), State::Failed);
    EXPECT_EQ(reader.failure(), Failure::Malformed);
}

TEST(StatusRequest, BasicCredentials)
{
    struct Credential {
        const char* value;
        bool ok;
        const char* user;
        const char* password;
    };
    // Accepted: the scheme in any case, blanks around the token, and an empty user or password.
    // The split is at the first colon, so the password may hold colons. Rejected: no colon, bytes
    // outside base64, an empty or missing token, a scheme word that runs on ("Basicx"), other
    // schemes, a blank inside the token, and an empty value.
    const Credential cases[] = {
        { "Basic cXJ2OjU4MjYx", true, "qrv", "58261" }, // qrv:58261
        { "basic cXJ2OjU4MjYx", true, "qrv", "58261" }, // the scheme in any case
        { "BASIC   cXJ2OjU4MjYx  ", true, "qrv", "58261" },
        { "Basic dTpwOnE=", true, "u", "p:q" }, // u:p:q: the user name ends at the first colon
        { "Basic OnB3", true, "", "pw" }, // :pw
        { "Basic dXNlcjo=", true, "user", "" }, // user:
        { "Basic dXNlcg==", false, "", "" }, // "user": no colon
        { "Basic cXJ2OjU4!jYx", false, "", "" }, // not base64
        { "Basic ", false, "", "" },
        { "Basic", false, "", "" },
        { "Basicx cXJ2OjU4MjYx", false, "", "" },
        { "Bearer cXJ2OjU4MjYx", false, "", "" },
        { "Digest username=\"qrv\"", false, "", "" },
        { "Basic cXJ2 OjU4MjYx", false, "", "" },
        { "", false, "", "" },
    };
    for (const Credential& c : cases) {
        const auto parsed = StatusRequest::ParseBasicAuthorization(c.value);
        // ASSERT rather than EXPECT, so a value accepted wrongly stops the test before the user
        // and password are read from it.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.value;
        if (parsed) {
            EXPECT_EQ(parsed->user, c.user) << c.value;
            EXPECT_EQ(parsed->password, c.password) << c.value;
        }
    }
}

TEST(StatusRequest, ReasonPhrases)
{
    // The standard HTTP reason phrases for 400, 431 and 505.
    EXPECT_EQ(StatusRequest::ReasonOf(400), "Bad Request");
    EXPECT_EQ(StatusRequest::ReasonOf(431), "Request Header Fields Too Large");
    EXPECT_EQ(StatusRequest::ReasonOf(505), "HTTP Version Not Supported");
}
