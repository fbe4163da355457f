#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "stats/StatusRequest.h"

// The status server's HTTP side: Boost.Beast over Boost.Asio on one worker thread of its own, with
// asynchronous sockets (no thread per connection). The worker reads and checks each request
// (StatusRequest), answers what it can answer alone (400 and the other failures, 401, 408, 503)
// and hands everything the GUI thread must do over to it through framework/GuiThread.h: the
// request's record, the login's outcome, the page wanted, the bytes sent. The GUI thread builds
// the page and gives it back with deliverPage(), and publishes it: while the page stays current
// (the same second, not withdrawn) the worker answers every request for it at once, so only a
// request for a new page waits for the GUI thread. The GUI thread never waits for the worker, and
// the worker never waits for it longer than the page time (then 503).
//
// Connections: at most maxConnections at once, and at most connectionsPerAddress of them from one
// client address. A new connection beyond either takes the slot of the connection that has waited
// longest without a whole request (a new or kept connection that sent nothing yet, or one sending
// its request slowly; one that lingers after its answer goes first): of its own address when that
// is at its share, else of any. So a client that sends its request is served whoever holds the
// slots. When none waits so (every slot has a request under way) the new one is closed at once.
// HTTP/1.1 keep-alive, "Connection: close" and HTTP/1.0 honoured; a request must be whole within
// the request time from its first byte (else 408 and close), a kept connection waits the idle time
// for the next one, and serves at most requestsPerConnection requests. A failed request is answered
// with Connection: close; what the client still sends is read and dropped for a short while so
// that it gets the answer.
//
// Logins (Basic): the user name and the password are checked against the stored salted hash
// (core/WebPassword), in constant time, on a thread of their own (the key derivation is costly, and
// the worker goes on serving meanwhile); credentials that passed are remembered by a keyed digest
// for the run, so a browser's next requests cost no key derivation. The checks are limited per
// client address, not per connection: one at a time, and after a failed one the next only once the
// delay has passed, so a guesser gets at most one try per delay however many connections it opens.
// An attempt beyond that is refused without a check; one with the same credentials as the check
// under way gets that check's outcome. At most a few checks are queued at once (beyond, refused
// without a check). Every refused attempt is answered only after the delay. With no password set
// (none stored, or the empty one) every request is refused.
class StatusHttpServer final {
public:
    struct Limits {
        StatusRequest::Limits request;
        std::chrono::milliseconds requestTime { 10000 }; // a whole request, from its first byte
        std::chrono::milliseconds idleTime { 10000 }; // a kept connection waiting for its next request
        std::chrono::milliseconds pageTime { 10000 }; // the GUI thread's page, else 503
        std::chrono::milliseconds badLoginDelay { 1000 }; // a refused login waits this long
        std::chrono::milliseconds lingerTime { 2000 }; // reading what a closed-on client still sends
        int maxConnections = 64;
        int connectionsPerAddress = 32; // one client address's share of them
        int requestsPerConnection = 100; // the last one is answered with Connection: close
    };

    struct Access {
        bool needAuth = true;
        QString username;
        QString passwordHash; // core/WebPassword's stored form
        bool operator==(const Access&) const = default;
    };

    enum class Login {
        Open, // no login needed
        Authorized,
        Refused,
    };

    // A request that was whole and well formed.
    struct Arrival {
        quint64 id = 0;
        QString peer; // the client's address, IPv4 as dotted text
        bool head = false; // HEAD: the page's headers only
        std::optional<Login> login; // set when known at once, else decided() follows
        bool served = false; // the published page went out: no page is wanted
    };

    // What the GUI thread hears (each runs there, in the order of the worker's events). After
    // arrived() (and decided()) with a login other than Refused the worker waits for deliverPage(),
    // unless it served the published page (served).
    struct Events {
        std::function<void(const Arrival&)> arrived;
        std::function<void(quint64 id, Login login, bool served)> decided;
        // The page went out to the request: bodyBytes of it (0 for HEAD).
        std::function<void(quint64 id, quint64 bodyBytes)> sent;
    };

    // The worker's own counts, for tests and the benchmark.
    struct Counters {
        quint64 accepted = 0; // connections taken
        quint64 turnedAway = 0; // connections closed at once: too many
        quint64 malformed = 0; // requests answered with a failure status
        quint64 requests = 0; // whole, well-formed requests
        quint64 pages = 0; // pages written in full
        quint64 pageBytes = 0; // their bodies' bytes
        quint64 refused = 0; // 401
        quint64 timedOut = 0; // 408
        quint64 unavailable = 0; // 503
        quint64 checks = 0; // password checks done (each derives the key)
        quint64 checking = 0; // password checks queued or running at this moment
        quint64 displaced = 0; // connections closed to give their slot to a new one
    };

    // Made on the GUI thread; events run there. second: the clock of the published page, the
    // current second (called on the worker thread; by default the wall clock's).
    explicit StatusHttpServer(Events events, std::function<qint64()> second = {});
    ~StatusHttpServer();
    StatusHttpServer(const StatusHttpServer&) = delete;
    StatusHttpServer& operator=(const StatusHttpServer&) = delete;

    // Binds address:port (port 0: any free one) and starts the worker. An empty text when it
    // listens, else the reason it could not (nothing then runs).
    QString start(const QString& address, int port, const Access& access, const Limits& limits);
    // Listens on another address or port instead; the connections open stay. Empty, or the reason
    // (the old listener then stays).
    QString listen(const QString& address, int port);
    void setAccess(const Access& access);
    // Hands the page to the requests ids (from any thread); ids no longer waiting are skipped.
    void deliverPage(const std::vector<quint64>& ids, const QByteArray& page);
    // The page the worker gives by itself to every request for one (after its login) while the
    // clock's second is second, until withdrawPage(). Such a request waits for nothing; the GUI side
    // hears of it as of any, with served set. Two are kept, so the next second's page can be
    // published before that second begins: a page of another second replaces the earlier of the
    // two, one of the same second its page. Any thread; the page is shared, not copied, and must
    // not change.
    void publishPage(const QByteArray& page, qint64 second);
    // Forgets every published page.
    void withdrawPage();
    // Closes every connection and ends the worker (waits for its thread to end).
    void stop();

    bool running() const;
    // The port it listens on (0 when not running).
    int port() const;
    Counters counters() const;
    // Connections open at this moment.
    int connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Events m_events;
};
