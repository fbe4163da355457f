// The status server's HTTP side on 127.0.0.1 with raw clients: failures answered and closed without
// reaching the GUI side, keep-alive and its ends, HEAD, logins with the delay and the remembered
// credentials, no password set, the time-outs, a page the GUI side never gives (503), the connection
// cap, an oversized header with the memory left flat, a port in use, and a listener moved.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "core/WebPassword.h"
#include "stats/StatusHttpServer.h"
#include "stats/StatusPage.h"
#include "tests/support/HttpProbe.h"
#include "tests/support/LiveSockets.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using HttpProbe::Client;
using HttpProbe::Get;
using HttpProbe::ServeWhile;
using Login = StatusHttpServer::Login;

namespace {

const QByteArray kPage = "<HTML>\r\nthe page\r\n</HTML>\r\n";
const std::string kGoodLogin = "Authorization: Basic cXJ2OnMzY3JldA==\r\n"; // qrv:s3cret

// The server with a GUI side that records what it hears and gives the page at once (unless told
// not to).
class StatusHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        limits.requestTime = 400ms;
        limits.idleTime = 400ms;
        limits.pageTime = 300ms;
        limits.badLoginDelay = 500ms;
        limits.lingerTime = 300ms;
        access.needAuth = false;
        access.username = u"qrv"_s;
        access.passwordHash = WebPassword::hash(u"s3cret"_s, 1000);
    }
    void TearDown() override { server.stop(); }

    void start()
    {
        ASSERT_EQ(server.start(u"127.0.0.1"_s, 0, access, limits), QString());
        port = server.port();
        ASSERT_GT(port, 0);
    }

    void give(quint64 id) { server.deliverPage({ id }, kPage); }

    StatusHttpServer::Events events()
    {
        StatusHttpServer::Events e;
        e.arrived = [this](const StatusHttpServer::Arrival& arrival) {
            arrivals.push_back(arrival);
            if (arrival.login && *arrival.login != Login::Refused && givePages && !arrival.served)
                give(arrival.id);
        };
        e.decided = [this](quint64 id, Login login, bool served) {
            decisions.push_back(login);
            servedDecisions += served;
            if (login != Login::Refused && givePages && !served)
                give(id);
        };
        e.sent = [this](quint64, quint64 bytes) { sent.push_back(bytes); };
        return e;
    }

    StatusHttpServer::Limits limits;
    StatusHttpServer::Access access;
    std::vector<StatusHttpServer::Arrival> arrivals;
    std::vector<Login> decisions;
    int servedDecisions = 0;
    std::vector<quint64> sent;
    bool givePages = true;
    std::atomic<qint64> second { 1000 }; // the published page's clock
    StatusHttpServer server { events(), [this] { return second.load(); } };
    int port = 0;
};

// Runs the GUI side's events until done() (at most five seconds).
template <typename Done> void serveUntil(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

} // namespace

TEST_F(StatusHttpServerTest, MalformedRequestsAreAnsweredAndClosedWithoutReachingTheGuiSide)
{
    start();
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    std::string nul = Get("/", "X-A: a");
    nul.insert(nul.find("X-A: a") + 5, 1, '\0');
    const std::vector<Case> cases = {
        { "bad request line", "HELLO THERE\r\n\r\n", 400 },
        { "header without colon", "GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400 },
        { "duplicate Content-Length",
            "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", 400 },
        { "invalid Content-Length", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1x\r\n\r\n", 400 },
        { "NUL byte", nul, 400 },
        { "oversized line", "GET /" + std::string(40000, 'a') + " HTTP/1.1\r\nHost: h\r\n\r\n", 431 },
        { "another version", "GET / HTTP/3.0\r\nHost: h\r\n\r\n", 505 },
        { "another method", "DELETE / HTTP/1.1\r\nHost: h\r\n\r\n", 501 },
        { "too large a body",
            "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'b'), 413 },
    };
    for (const Case& c : cases) {
        const auto [reply, closed] = ServeWhile([&] {
            Client client(port);
            client.send(c.bytes + Get()); // a good request after it is never read
            auto r = client.read();
            return std::make_pair(r, client.closedByServer());
        });
        ASSERT_TRUE(reply.has_value()) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        EXPECT_EQ(reply->header("connection"), "close") << c.name;
        EXPECT_EQ(reply->header("server"), "Quorvel Professional 5.2") << c.name;
        EXPECT_TRUE(closed) << c.name;
    }
    EXPECT_TRUE(arrivals.empty()) << "a failed request is neither counted nor a login";
    EXPECT_EQ(server.counters().malformed, cases.size());
    EXPECT_EQ(server.counters().requests, 0u);
}

TEST_F(StatusHttpServerTest, TheRequestLineAndHeaderLinesTogetherAreLimitedTo16KiB)
{
    start();
    // A GET of total bytes up to its empty line, lineBytes of them the request line.
    const auto request = [](std::size_t total, std::size_t lineBytes) {
        const std::string line = "GET /" + std::string(lineBytes - 16, 'a') + " HTTP/1.1\r\n";
        const std::string fixed = line + "Host: 127.0.0.1\r\nX-Fill: ";
        return fixed + std::string(total - fixed.size() - 4, 'v') + "\r\n\r\n";
    };
    struct Case {
        const char* name;
        std::size_t total;
        std::size_t lineBytes;
        int status;
    };
    const Case cases[] = {
        { "short line, at the limit", 16384, 100, 200 },
        { "short line, one byte over", 16385, 100, 431 },
        { "long line, at the limit", 16384, 16000, 200 },
        { "long line, one byte over", 16385, 16000, 431 },
        { "10 KiB of line and 10 KiB of headers", 20480, 10240, 431 },
    };
    for (const Case& c : cases) {
        const std::string bytes = request(c.total, c.lineBytes);
        ASSERT_EQ(bytes.size(), c.total + 0) << c.name;
        for (const bool inPieces : { false, true }) {
            const auto reply = ServeWhile([&] {
                Client client(port);
                if (!inPieces)
                    return client.send(bytes) ? client.read() : std::nullopt;
                for (std::size_t at = 0; at < bytes.size(); at += 1000) {
                    if (!client.send(bytes.substr(at, 1000)))
                        return std::optional<HttpProbe::Reply>();
                }
                return client.read();
            });
            ASSERT_TRUE(reply.has_value()) << c.name << (inPieces ? " in pieces" : "");
            EXPECT_EQ(reply->status, c.status) << c.name << (inPieces ? " in pieces" : "");
        }
    }
}

TEST_F(StatusHttpServerTest, KeepAliveHeadAndTheWaysAConnectionEnds)
{
    start();
    const auto results = ServeWhile([&] {
        std::vector<std::optional<HttpProbe::Reply>> out;
        Client client(port);
        client.send(Get("/"));
        out.push_back(client.read());
        client.send("HEAD /x HTTP/1.1\r\nHost: h\r\n\r\n");
        out.push_back(client.read(true));
        // Two at once: both answered in order on the same connection.
        client.send(Get("/a") + Get("/b", "Connection: close\r\n"));
        out.push_back(client.read());
        out.push_back(client.read());
        const bool closed = client.closedByServer();
        Client old(port);
        old.send("GET / HTTP/1.0\r\n\r\n");
        out.push_back(old.read());
        return std::make_pair(out, closed && old.closedByServer());
    });
    const auto& [replies, closed] = results;
    // The worker tells of a page sent once its write has ended, which may come after the client
    // has read it.
    serveUntil([&] { return sent.size() == 5; });
    ASSERT_EQ(replies.size(), 5u);
    for (const auto& reply : replies)
        ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(replies[0]->status, 200);
    EXPECT_EQ(replies[0]->body, kPage.toStdString());
    EXPECT_EQ(replies[0]->header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(replies[0]->header("cache-control"), "no-store");
    EXPECT_EQ(replies[0]->header("x-content-type-options"), "nosniff");
    // Regression: it said "Quorvel 5.0 Professional"; one version text, the windows' own.
    EXPECT_EQ(replies[0]->header("server"), "Quorvel Professional 5.2");
    EXPECT_EQ(replies[0]->header("connection"), "");
    EXPECT_EQ(replies[1]->status, 200);
    EXPECT_EQ(replies[1]->header("content-length"), std::to_string(kPage.size()));
    EXPECT_TRUE(replies[1]->body.empty());
    EXPECT_EQ(replies[2]->body, kPage.toStdString());
    EXPECT_EQ(replies[3]->header("connection"), "close");
    EXPECT_EQ(replies[4]->status, 200);
    EXPECT_TRUE(closed) << "Connection: close and HTTP/1.0 end the connection";

    ASSERT_EQ(arrivals.size(), 5u);
    EXPECT_TRUE(arrivals[1].head);
    EXPECT_EQ(arrivals[0].peer, u"127.0.0.1"_s);
    EXPECT_EQ(sent,
        std::vector<quint64>({ quint64(kPage.size()), 0, quint64(kPage.size()), quint64(kPage.size()),
            quint64(kPage.size()) }));
}

TEST_F(StatusHttpServerTest, APublishedPageIsServedByTheWorkerWhileItIsCurrent)
{
    // The GUI side gives no page: what is answered 200 came from a published one.
    givePages = false;
    const std::string a = "<HTML>\r\nthe first\r\n</HTML>\r\n";
    const std::string b = "<HTML>\r\nthe second one\r\n</HTML>\r\n";
    const std::string c = "<HTML>\r\nthe third\r\n</HTML>\r\n";
    const auto publish = [&](const std::string& page, qint64 at) {
        return [&, page, at] { server.publishPage(QByteArray::fromStdString(page), at); };
    };
    const auto ask = [&](const std::string& request, bool head = false) {
        return ServeWhile([&] {
            Client client(port);
            client.send(request);
            const auto reply = client.read(head);
            return reply ? std::make_pair(reply->status, reply->body) : std::make_pair(0, std::string());
        });
    };
    struct Step {
        const char* name;
        std::function<void()> change; // before the request
        int status;
        std::string body; // of a 200
    };
    const std::vector<Step> steps = {
        { "published for this second", publish(a, 1000), 200, a },
        { "again", [] {}, 200, a },
        { "the next second", [&] { second = 1001; }, 503, {} },
        { "published for it", publish(a, 1001), 200, a },
        { "the next one's published ahead", publish(b, 1002), 200, a },
        { "its second begins", [&] { second = 1002; }, 200, b },
        { "a third, ahead: the older goes", publish(c, 1003), 200, b },
        { "withdrawn", [&] { server.withdrawPage(); }, 503, {} },
        { "published for a second gone", publish(a, 1001), 503, {} },
        { "published again", publish(b, 1002), 200, b },
    };
    start();
    for (const Step& step : steps) {
        step.change();
        const auto [status, body] = ask(Get());
        EXPECT_EQ(status, step.status) << step.name;
        if (status == 200) {
            EXPECT_EQ(body, step.body) << step.name;
        }
    }
    // HEAD and a login checked first: the same page.
    EXPECT_EQ(ask("HEAD / HTTP/1.1\r\nHost: h\r\n\r\n", true).first, 200);
    access.needAuth = true;
    server.setAccess(access);
    EXPECT_EQ(ask(Get("/", kGoodLogin)), std::make_pair(200, b));
    EXPECT_EQ(ask(Get("/", kGoodLogin)), std::make_pair(200, b)) << "remembered";
    serveUntil([&] { return sent.size() == 10; });

    // What the GUI side heard: every request, those served marked so, every page sent.
    ASSERT_EQ(arrivals.size(), steps.size() + 3);
    int served = 0;
    for (const auto& arrival : arrivals)
        served += arrival.served;
    EXPECT_EQ(served, 7 + 1 + 1) << "the GET and HEAD ones answered 200, and the remembered login";
    EXPECT_EQ(servedDecisions, 1) << "the checked login";
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[6], quint64(b.size()));
    EXPECT_EQ(sent[7], 0u) << "HEAD";
    EXPECT_EQ(server.counters().pages, 10u);
    EXPECT_EQ(server.counters().unavailable, 3u);
}

TEST_F(StatusHttpServerTest, AConnectionServesItsNumberOfRequestsThenCloses)
{
    limits.requestsPerConnection = 3;
    start();
    const auto [replies, closed] = ServeWhile([&] {
        std::vector<std::optional<HttpProbe::Reply>> out;
        Client client(port);
        for (int i = 0; i < 3; ++i) {
            client.send(Get());
            out.push_back(client.read());
        }
        return std::make_pair(out, client.closedByServer());
    });
    ASSERT_EQ(replies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(replies[i].has_value()) << i;
        EXPECT_EQ(replies[i]->status, 200) << i;
        EXPECT_EQ(replies[i]->header("connection"), i < 2 ? "" : "close") << i;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(server.counters().pages, 3u);
}

TEST_F(StatusHttpServerTest, LoginsAreCheckedAndAFailureCostsTheDelay)
{
    access.needAuth = true;
    start();
    const auto timed = [&](const std::string& extra) {
        return ServeWhile([&] {
            Client client(port);
            const auto started = std::chrono::steady_clock::now();
            client.send(Get("/", extra));
            auto reply = client.read();
            return std::make_pair(reply, std::chrono::steady_clock::now() - started);
        });
    };
    // No credentials: the challenge at once (a browser's first request).
    const auto [none, noneTime] = timed("");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->status, 401);
    EXPECT_EQ(none->header("www-authenticate"), "Basic realm=\"Quorvel Machine\"");
    EXPECT_EQ(none->body, AuthFailedPage().toStdString());
    EXPECT_LT(noneTime, 500ms);

    // A wrong password: answered only after the delay.
    const auto [wrong, wrongTime] = timed("Authorization: Basic cXJ2OnMzY3JldFg=\r\n"); // qrv:s3cretX
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(wrong->status, 401);
    EXPECT_GE(wrongTime, 500ms);

    // A wrong user name with the right password, a malformed value, another scheme.
    for (const std::string extra : { "Authorization: Basic eHJ2OnMzY3JldA==\r\n",
             "Authorization: Basic !!\r\n", "Authorization: Bearer cXJ2OnMzY3JldA==\r\n" }) {
        const auto [reply, time] = timed(extra);
        ASSERT_TRUE(reply.has_value()) << extra;
        EXPECT_EQ(reply->status, 401) << extra;
    }

    // The right ones, also in the scheme's other case; once passed they are remembered.
    const auto [good, goodTime] = timed(kGoodLogin);
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(good->body, kPage.toStdString());
    const auto [again, againTime] = timed(kGoodLogin);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->status, 200);
    EXPECT_LT(againTime, 500ms);
    const auto [lower, lowerTime] = timed("Authorization: basic cXJ2OnMzY3JldA==\r\n");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->status, 200);

    // What the GUI side heard: refused at once, then decided later for the checked ones.
    ASSERT_EQ(arrivals.size(), 8u);
    EXPECT_EQ(arrivals[0].login, std::optional<Login>(Login::Refused));
    EXPECT_FALSE(arrivals[1].login.has_value()) << "a check was due";
    EXPECT_EQ(arrivals[6].login, std::optional<Login>(Login::Authorized)) << "remembered";
    EXPECT_EQ(std::count(decisions.begin(), decisions.end(), Login::Refused), 2);
    EXPECT_EQ(server.counters().refused, 5u);
}

TEST_F(StatusHttpServerTest, AGuesserGetsOneCheckPerDelayHoweverManyConnectionsItOpens)
{
    access.needAuth = true;
    start();
    constexpr int kConnections = 30; // within the address's share of the slots
    constexpr int kRounds = 3;
    const std::string wrong = "Authorization: Basic cXJ2Ondyb25n\r\n"; // qrv:wrong
    const auto [statuses, elapsed, user] = ServeWhile([&] {
        std::vector<std::unique_ptr<Client>> guesser;
        for (int i = 0; i < kConnections; ++i)
            guesser.push_back(std::make_unique<Client>(port, "127.0.0.2"));
        std::map<int, int> seen;
        const auto started = std::chrono::steady_clock::now();
        std::optional<HttpProbe::Reply> login;
        for (int round = 0; round < kRounds; ++round) {
            // Every connection tries at once, again as soon as its answer came.
            for (const auto& client : guesser)
                client->send(Get("/", wrong));
            if (round == 1) {
                // Meanwhile the user logs in from another address.
                Client other(port, "127.0.0.3");
                other.send(Get("/", kGoodLogin));
                login = other.read();
            }
            for (const auto& client : guesser) {
                const auto reply = client->read();
                ++seen[reply ? reply->status : 0];
            }
        }
        return std::make_tuple(seen, std::chrono::steady_clock::now() - started, login);
    });
    EXPECT_EQ(statuses, (std::map<int, int> { { 401, kConnections * kRounds } }));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->status, 200) << "another address has checks of its own";
    // One check per delay of the guesser's, and the user's one.
    const auto checks = server.counters().checks;
    const auto allowed = quint64(elapsed / limits.badLoginDelay) + 1 + 1;
    EXPECT_LE(checks, allowed) << "checks in " << std::chrono::duration<double>(elapsed).count() << " s";
    EXPECT_GE(checks, 2u);
    EXPECT_EQ(server.counters().refused, quint64(kConnections * kRounds));
    serveUntil([&] { return decisions.size() == std::size_t(kConnections * kRounds) + 1; }); // and the user's
    EXPECT_EQ(std::count(decisions.begin(), decisions.end(), Login::Refused), kConnections * kRounds)
        << "each attempt is a refused login to the GUI side";
}

TEST_F(StatusHttpServerTest, TheSameCredentialsOnSeveralConnectionsAtOnceAreCheckedOnce)
{
    // A browser sends the login it was given on several connections at once: all of them get the page.
    access.needAuth = true;
    start();
    const auto statuses = ServeWhile([&] {
        std::vector<std::unique_ptr<Client>> browser;
        for (int i = 0; i < 6; ++i)
            browser.push_back(std::make_unique<Client>(port, "127.0.0.4"));
        for (const auto& client : browser)
            client->send(Get("/", kGoodLogin));
        std::vector<int> out;
        for (const auto& client : browser) {
            const auto reply = client->read();
            out.push_back(reply ? reply->status : 0);
        }
        return out;
    });
    EXPECT_EQ(statuses, std::vector<int>(6, 200));
    EXPECT_EQ(server.counters().checks, 1u);
}

TEST_F(StatusHttpServerTest, AKeyDerivationDoesNotHoldUpOtherClients)
{
    // A hash that takes a while to derive: while a guess is checked, a logged-in client of another
    // address is served.
    access.needAuth = true;
    access.passwordHash = WebPassword::hash(u"s3cret"_s, 2000000);
    start();
    const auto [remembered, during, checksThen] = ServeWhile([&] {
        Client user(port, "127.0.0.3");
        user.send(Get("/", kGoodLogin));
        const auto first = user.read(); // checked, and remembered from now on
        Client guesser(port, "127.0.0.2");
        guesser.send(Get("/", "Authorization: Basic cXJ2Ondyb25n\r\n"));
        const bool checking = LiveSockets::waitFor([&] { return server.counters().checking == 1; });
        user.send(Get("/", kGoodLogin));
        const auto second = user.read();
        const quint64 checks = server.counters().checks;
        guesser.read();
        return std::make_tuple(first && first->status == 200 && checking, second, checks);
    });
    EXPECT_TRUE(remembered) << "the user logged in, then the guess was being checked";
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(during->status, 200);
    EXPECT_EQ(checksThen, 1u) << "the page went out while the guess was being checked";
    EXPECT_EQ(server.counters().checks, 2u);
}

TEST_F(StatusHttpServerTest, WithNoPasswordSetEveryRequestIsRefused)
{
    access.needAuth = true;
    for (const QString& hash : { QString(), WebPassword::hash(QString(), 1000) }) {
        access.passwordHash = hash;
        start();
        for (const std::string& extra :
            { std::string(), std::string("Authorization: Basic cXJ2Og==\r\n"), kGoodLogin }) {
            const auto reply = ServeWhile([&] {
                Client client(port);
                client.send(Get("/", extra));
                return client.read();
            });
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->status, 401) << extra;
        }
        server.stop();
    }
}

TEST_F(StatusHttpServerTest, ChangedAccessIsFollowedAndForgetsRememberedLogins)
{
    access.needAuth = true;
    start();
    const auto status = [&](const std::string& extra) {
        return ServeWhile([&] {
            Client client(port);
            client.send(Get("/", extra));
            const auto reply = client.read();
            return reply ? reply->status : 0;
        });
    };
    EXPECT_EQ(status(kGoodLogin), 200);
    access.passwordHash = WebPassword::hash(u"other"_s, 1000);
    server.setAccess(access);
    EXPECT_EQ(status(kGoodLogin), 401);
    access.needAuth = false;
    server.setAccess(access);
    EXPECT_EQ(status(""), 200);
}

TEST_F(StatusHttpServerTest, APartialRequestIsClosedAfterTheRequestTime)
{
    start();
    const auto [reply, closed, elapsed] = ServeWhile([&] {
        Client client(port);
        const auto started = std::chrono::steady_clock::now();
        client.send("GET / HTTP/1.1\r\nHo");
        auto r = client.read();
        const bool c = client.closedByServer();
        return std::make_tuple(r, c, std::chrono::steady_clock::now() - started);
    });
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 408);
    EXPECT_TRUE(closed);
    EXPECT_GE(elapsed, 400ms);
    EXPECT_LT(elapsed, 3s);
    EXPECT_TRUE(arrivals.empty());

    // An idle connection and a kept one that stays idle: closed without a word.
    const auto [idleClosed, keptClosed] = ServeWhile([&] {
        Client idle(port);
        Client kept(port);
        kept.send(Get());
        const bool answered = kept.read().has_value();
        return std::make_pair(idle.closedByServer(), answered && kept.closedByServer());
    });
    EXPECT_TRUE(idleClosed);
    EXPECT_TRUE(keptClosed);
    EXPECT_EQ(server.counters().timedOut, 1u);
}

TEST_F(StatusHttpServerTest, APageTheGuiSideDoesNotGiveInTimeGives503)
{
    givePages = false;
    start();
    const auto reply = ServeWhile([&] {
        Client client(port);
        client.send(Get());
        return client.read();
    });
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->header("retry-after"), "1");
    ASSERT_EQ(arrivals.size(), 1u);
    // A page given late goes nowhere.
    give(arrivals[0].id);
    EXPECT_EQ(server.counters().unavailable, 1u);
    EXPECT_EQ(server.counters().pages, 0u);
}

TEST_F(StatusHttpServerTest, ANewConnectionTakesTheSlotOfTheOneThatWaitedLongest)
{
    limits.maxConnections = 3;
    limits.requestTime = 5s;
    limits.idleTime = 5s;
    start();
    const auto [idleClosed, halfClosed, served, kept] = ServeWhile([&] {
        // Every slot taken: one idle, one sending its request slowly, one kept between requests.
        Client idle(port);
        LiveSockets::waitFor([&] { return server.connections() == 1; });
        Client half(port);
        half.send("GET / HTTP/1.1\r\nHo");
        LiveSockets::waitFor([&] { return server.connections() == 2; });
        Client kept(port);
        kept.send(Get());
        const bool keptAnswered = kept.read().has_value();
        // A new one takes the slot of the one that waited longest (the idle one), then the next.
        Client first(port);
        first.send(Get());
        const auto firstReply = first.read();
        const bool idleGone = idle.closedByServer();
        Client second(port);
        second.send(Get());
        const auto secondReply = second.read();
        const bool halfGone = half.closedByServer();
        // The kept one waited least: it is still there and served.
        kept.send(Get());
        const auto keptReply = kept.read();
        return std::make_tuple(idleGone, halfGone,
            firstReply && firstReply->status == 200 && secondReply && secondReply->status == 200,
            keptAnswered && keptReply && keptReply->status == 200);
    });
    EXPECT_TRUE(idleClosed);
    EXPECT_TRUE(halfClosed) << "a half-sent request loses its slot without an answer";
    EXPECT_TRUE(served);
    EXPECT_TRUE(kept);
    EXPECT_EQ(server.counters().displaced, 2u);
    EXPECT_EQ(server.counters().turnedAway, 0u);
    EXPECT_EQ(server.counters().timedOut, 0u);
}

TEST_F(StatusHttpServerTest, WhenEverySlotHasARequestUnderWayANewConnectionIsClosedAtOnce)
{
    limits.maxConnections = 3;
    limits.pageTime = 1s;
    givePages = false; // the requests wait for their page, then get 503
    start();
    const auto [turnedAway, answered] = ServeWhile([&] {
        std::vector<std::unique_ptr<Client>> busy;
        for (int i = 0; i < 3; ++i) {
            busy.push_back(std::make_unique<Client>(port));
            busy.back()->send(Get());
        }
        LiveSockets::waitFor([&] { return server.counters().requests == 3; });
        Client extra(port);
        const bool closed = extra.closedByServer();
        int unavailable = 0;
        for (const auto& client : busy) {
            const auto reply = client->read();
            unavailable += reply && reply->status == 503;
        }
        return std::make_pair(closed, unavailable);
    });
    EXPECT_TRUE(turnedAway);
    EXPECT_EQ(answered, 3) << "the three kept their slots";
    EXPECT_EQ(server.counters().turnedAway, 1u);
    EXPECT_EQ(server.counters().displaced, 0u);
}

TEST_F(StatusHttpServerTest, OneAddressHoldsAtMostItsShareOfTheSlots)
{
    limits.maxConnections = 6;
    limits.connectionsPerAddress = 2;
    limits.requestTime = 5s;
    limits.pageTime = 5s;
    givePages = false;
    start();
    const auto [ownOldestClosed, others, busyTurnedAway] = ServeWhile([&] {
        Client a1(port, "127.0.0.2");
        LiveSockets::waitFor([&] { return server.connections() == 1; });
        Client a2(port, "127.0.0.2");
        Client b1(port, "127.0.0.3");
        Client b2(port, "127.0.0.3");
        LiveSockets::waitFor([&] { return server.connections() == 4; });
        // Beyond its share an address gives up its own slot that waited longest, though slots are free.
        Client a3(port, "127.0.0.2");
        const bool a1Closed = a1.closedByServer();
        LiveSockets::waitFor([&] { return server.connections() == 4; });
        const int open = server.connections();
        // Its two slots busy with requests: a third from it is closed at once.
        a2.send(Get());
        a3.send(Get());
        LiveSockets::waitFor([&] { return server.counters().requests == 2; });
        Client a4(port, "127.0.0.2");
        const bool a4Closed = a4.closedByServer();
        return std::make_tuple(a1Closed, open, a4Closed);
    });
    EXPECT_TRUE(ownOldestClosed);
    EXPECT_EQ(others, 4) << "the other address kept its two";
    EXPECT_TRUE(busyTurnedAway);
    EXPECT_EQ(server.counters().displaced, 1u);
    EXPECT_EQ(server.counters().turnedAway, 1u);
}

TEST_F(StatusHttpServerTest, SlowClientsLockNoOneOut)
{
    // A hundred clients that send half a request and stay, from one address or from ten: a client
    // that sends its whole request is served.
    limits.maxConnections = 20;
    limits.connectionsPerAddress = 10;
    limits.requestTime = 10s;
    for (const int addresses : { 1, 10 }) {
        start();
        const auto before = server.counters(); // counted on from the last start
        const auto reply = ServeWhile([&] {
            std::vector<std::unique_ptr<Client>> slow;
            for (int i = 0; i < 100; ++i) {
                slow.push_back(
                    std::make_unique<Client>(port, "127.0.0." + std::to_string(2 + i % addresses)));
                slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Ag");
            }
            LiveSockets::waitFor([&] { return server.counters().accepted == before.accepted + 100; });
            Client user(port);
            user.send(Get());
            return user.read();
        });
        ASSERT_TRUE(reply.has_value()) << addresses << " addresses";
        EXPECT_EQ(reply->status, 200) << addresses << " addresses";
        // One address: 90 give up the slot of their own that waited longest, and the client takes a
        // free one. Ten: beyond the twenty slots each takes the slot of the one that waited longest.
        EXPECT_EQ(server.counters().displaced - before.displaced, addresses == 1 ? 90u : 81u)
            << addresses << " addresses";
        EXPECT_EQ(server.counters().turnedAway, before.turnedAway) << addresses << " addresses";
        EXPECT_LE(server.connections(), limits.maxConnections);
        server.stop();
    }
}

TEST_F(StatusHttpServerTest, AnOversizedHeaderLeavesMemoryFlat)
{
    start();
    const long before = residentKb();
    const auto [status, sentMb] = ServeWhile([&] {
        Client client(port);
        client.send("GET / HTTP/1.1\r\nHost: h\r\nX-Big: ");
        const std::string chunk(1 << 20, 'a');
        int mb = 0;
        // Up to 64 MiB of one header line; the server answers 431 and stops reading long before.
        for (; mb < 64; ++mb) {
            if (!client.send(chunk))
                break;
        }
        const auto reply = client.read();
        return std::make_pair(reply ? reply->status : 0, mb);
    });
    EXPECT_EQ(status, 431);
    EXPECT_LT(sentMb, 64) << "the server closed the connection";
    const long after = residentKb();
    EXPECT_LT(after - before, 16 * 1024) << "resident memory grew by " << (after - before) << " kB";
}

TEST_F(StatusHttpServerTest, APortInUseIsReportedAndAListenerCanMove)
{
    LiveSockets::Fd taken = LiveSockets::tcpListener();
    ASSERT_GE(taken.get(), 0);
    const int busy = LiveSockets::localPort(taken.get());
    EXPECT_EQ(server.start(u"127.0.0.1"_s, busy, access, limits), u"Address already in use"_s);
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.start(u"no address"_s, 0, access, limits), u"\"no address\" is not an IPv4 address"_s);

    start();
    const int first = port;
    EXPECT_EQ(server.listen(u"127.0.0.1"_s, busy), u"Address already in use"_s);
    EXPECT_EQ(server.port(), first) << "the old listener stays";
    ASSERT_EQ(server.listen(u"127.0.0.1"_s, 0), QString());
    const int second = server.port();
    EXPECT_NE(second, first);
    const auto [oldRefused, newServed] = ServeWhile([&] {
        // An answer on the new port shows the worker took it up, having closed the old one first.
        Client next(second);
        next.send(Get());
        const auto reply = next.read();
        Client old(first);
        return std::make_pair(!old.connected(), reply && reply->status == 200);
    });
    EXPECT_TRUE(oldRefused);
    EXPECT_TRUE(newServed);
}

TEST_F(StatusHttpServerTest, StopClosesEveryConnection)
{
    start();
    Client client(port);
    ASSERT_TRUE(client.connected());
    LiveSockets::waitFor([&] { return server.connections() == 1; });
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_TRUE(client.closedByServer());
    EXPECT_EQ(server.connections(), 0);
    Client after(port);
    EXPECT_FALSE(after.connected());
}

TEST_F(StatusHttpServerTest, StopWhileRequestsStreamInIsClean)
{
    // Clients keep asking while the GUI side stops and starts the server again: the events the
    // worker is handing over at that moment are dropped, never delivered to a server that is gone.
    start();
    const int fixedPort = port;
    server.stop();
    std::atomic<bool> done { false };
    std::atomic<int> answered { 0 };
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            while (!done) {
                Client client(fixedPort);
                if (!client.connected()) {
                    std::this_thread::sleep_for(2ms); // between a stop and the next start
                    continue;
                }
                for (int n = 0; n < 20 && !done; ++n) {
                    if (!client.send(Get()) || !client.read())
                        break;
                    ++answered;
                }
            }
        });
    }
    for (int round = 0; round < 8; ++round) {
        ASSERT_EQ(server.start(u"127.0.0.1"_s, fixedPort, access, limits), QString());
        const int before = answered;
        QElapsedTimer waited;
        waited.start();
        while (answered < before + 20 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        server.stop();
        EXPECT_FALSE(server.running());
        EXPECT_EQ(server.connections(), 0);
    }
    done = true;
    for (std::thread& client : clients)
        client.join();
    EXPECT_GE(answered.load(), 8 * 20);
    // Nothing handed over before the last stop comes afterwards.
    const std::size_t heard = arrivals.size();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(arrivals.size(), heard);
}
