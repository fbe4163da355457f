// The HTTP GET of the update check and the external address, against a peer on 127.0.0.1.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "core/HttpGet.h"
#include "tests/support/HttpPeer.h"

using namespace Qt::StringLiterals;

namespace {

// Holds what the single finished signal delivered; done tells whether it arrived at all.
struct Outcome {
    bool done = false;
    bool ok = false;
    QByteArray body;
    QString error;
};

// Runs one request to its end (at most 10 s; the request's own time-out is shorter).
Outcome fetch(const HttpGet::Request& request)
{
    Outcome out;
    HttpGet get;
    // A second finished signal for the same request fails the test; the captured values are then
    // overwritten by the later call.
    QObject::connect(&get, &HttpGet::finished, [&out](bool ok, const QByteArray& body, const QString& error) {
        EXPECT_FALSE(out.done) << "finished twice";
        out = { true, ok, body, error };
    });
    get.start(request);
    // Runs events in slices of up to 50 ms until the signal arrives or 10 s pass. Without this
    // loop the request would never make progress.
    QDeadlineTimer deadline(10000);
    while (!out.done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(out.done) << "no end within 10 s";
    // Once finished has been emitted, the object must no longer report itself as running.
    EXPECT_FALSE(get.running());
    return out;
}

HttpGet::Request requestTo(const QString& url)
{
    HttpGet::Request r;
    r.url = url;
    // 3000 ms is well below the 10 s loop limit, so a request that hangs ends through its own
    // time-out.
    r.timeoutMs = 3000;
    return r;
}

} // namespace

TEST(HttpGetTest, ReadsTheBodyAndSendsTheHeaders)
{
    HttpPeer peer;
    peer.body = "203.0.113.7\n";
    HttpGet::Request r = requestTo(peer.url(u"/ip"_s));
    // The peer records the raw request, so these header values are checked byte for byte below.
    r.userAgent = "Mozilla/3.0 (compatible; QRV5PRO-VersionChecker)";
    r.accept = "text/html, */*";
    const Outcome out = fetch(r);
    EXPECT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.body, "203.0.113.7\n");
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_TRUE(peer.requests[0].startsWith("GET /ip HTTP/1.1\r\n"));
    EXPECT_EQ(peer.header("User-Agent"), "Mozilla/3.0 (compatible; QRV5PRO-VersionChecker)");
    EXPECT_EQ(peer.header("Accept"), "text/html, */*");
}

TEST(HttpGetTest, ErrorStatusesFail)
{
    // The peer sends a body every time, but 3xx, 4xx and 5xx must give failure with no body. 204
    // succeeds, and its body is empty.
    for (const int status : { 301, 404, 500, 503, 204 }) {
        SCOPED_TRACE(status);
        HttpPeer peer;
        peer.status = status;
        peer.body = "38409";
        const Outcome out = fetch(requestTo(peer.url()));
        if (status == 204) {
            EXPECT_TRUE(out.ok); // a success without a body
            EXPECT_TRUE(out.body.isEmpty());
        } else {
            EXPECT_FALSE(out.ok);
            EXPECT_TRUE(out.body.isEmpty());
        }
    }
}

TEST(HttpGetTest, ARefusedConnectionFails)
{
    // The peer lives only inside this scope, so its port is free again when the request is made
    // and nothing answers there.
    quint16 port = 0;
    {
        HttpPeer closed;
        port = closed.port();
    }
    const Outcome out = fetch(requestTo(u"http://127.0.0.1:%1/"_s.arg(port)));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.error.isEmpty());
}

TEST(HttpGetTest, APeerThatNeverAnswersTimesOut)
{
    HttpPeer peer;
    peer.mode = HttpPeer::Mode::Silent;
    HttpGet::Request r = requestTo(peer.url());
    // A 200 ms limit; the elapsed-time check below shows that the time-out ended the request, not
    // the 10 s loop.
    r.timeoutMs = 200;
    QElapsedTimer clock;
    clock.start();
    const Outcome out = fetch(r);
    EXPECT_FALSE(out.ok);
    // The request did reach the peer, so the failure comes from waiting for an answer that never
    // came, not from connecting.
    EXPECT_EQ(peer.requests.size(), 1);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(HttpGetTest, ALongBodyIsCutAtTheCap)
{
    HttpPeer peer;
    // 10 MiB offered against a cap of 16 bytes: the result still counts as success and holds
    // exactly the first 16 bytes.
    peer.body = QByteArray(10 * 1024 * 1024, '7');
    HttpGet::Request r = requestTo(peer.url());
    r.maxBytes = 16;
    const Outcome out = fetch(r);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.body, QByteArray(16, '7'));
}

TEST(HttpGetTest, AnEndlessBodyIsNotWaitedFor)
{
    HttpPeer peer;
    // The peer never stops sending; finishing with 1024 bytes shows that reading stops at the cap
    // instead of waiting for the end of the body.
    peer.mode = HttpPeer::Mode::Endless;
    HttpGet::Request r = requestTo(peer.url());
    r.maxBytes = 1024;
    const Outcome out = fetch(r);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.body, QByteArray(1024, 'x'));
}

TEST(HttpGetTest, OnlyHttpAddressesAreAsked)
{
    HttpPeer peer;
    // Non-http schemes, an http address without a host, an empty string and an address without a
    // scheme.
    for (const QString& url : { u"ftp://127.0.0.1:%1/"_s.arg(peer.port()), u"file:///etc/passwd"_s,
             u"gopher://127.0.0.1:%1/"_s.arg(peer.port()), u"http:///nohost"_s, u""_s,
             u"127.0.0.1:%1"_s.arg(peer.port()) }) {
        SCOPED_TRACE(url.toStdString());
        const Outcome out = fetch(requestTo(url));
        EXPECT_FALSE(out.ok);
    }
    // No connection ever reached the peer, so every address above was refused before any network
    // use.
    EXPECT_EQ(peer.connections, 0);
}

TEST(HttpGetTest, FollowsRedirectsOnlyToHttp)
{
    HttpPeer target;
    target.body = "38409";
    HttpPeer hop;
    hop.status = 302;
    // The first hop sends a 302 to the second peer's /version, and that peer serves the body.
    hop.extraHeaders = "Location: " + target.url(u"/version"_s).toLatin1() + "\r\n";
    Outcome out = fetch(requestTo(hop.url()));
    EXPECT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.body, "38409");
    EXPECT_EQ(target.requests.size(), 1);

    // The same hop now redirects to a file address, which must fail with no body even though the
    // redirect itself is well-formed.
    hop.extraHeaders = "Location: file:///etc/passwd\r\n";
    out = fetch(requestTo(hop.url()));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.body.isEmpty());
}

TEST(HttpGetTest, ARedirectLoopEnds)
{
    HttpPeer hop;
    hop.status = 302;
    // The peer redirects to itself without end.
    hop.extraHeaders = "Location: " + hop.url(u"/again"_s).toLatin1() + "\r\n";
    const Outcome out = fetch(requestTo(hop.url()));
    EXPECT_FALSE(out.ok);
    // At most six requests reach the peer, which shows that the chain of redirects is cut off.
    EXPECT_LE(hop.requests.size(), 6) << out.error.toStdString() << " connections " << hop.connections;
}
