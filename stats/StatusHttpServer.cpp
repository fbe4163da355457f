// IMPLEMENTATION NOTES
// - Everything below Impl runs on the worker thread (the io_context's only thread), except
//   start(), listen() and stop(), which the GUI thread calls: they bind a new acceptor (a distinct
//   object, safe beside the running context) and hand it over by post, or stop the context and
//   join the thread before anything is freed.
// - A session lives as long as a handler of it is pending (shared_ptr), or its address's entry
//   holds it while it waits for a password check. Its one timer serves every
//   phase: the request time or idle time while reading, the login delay, the page time, the write
//   time and the linger. Each arming bumps a generation; a handler that finds another generation
//   was overtaken (a timer that had already expired when it was re-armed still calls its handler).
// - The password checks run on `checker`, a pool of one thread: a check gets copies of what it
//   reads and posts its outcome back into the worker's context. stop() ends it after the worker's
//   thread and before the context is freed, so an outcome never reaches a server that is gone.
// - Events reach the GUI thread through one queue (guiQueue) that a GuiThread::post takes whole,
//   posted with a context object that stop() frees once the worker has ended (the worker reads it
//   for every post), so none runs after the server is gone.
#include "stats/StatusHttpServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>

#include <QCryptographicHash>
#include <QDateTime>
#include <QObject>
#include <QRandomGenerator>
#include <QStringDecoder>

#include "core/WebPassword.h"
#include "framework/Product.h"
#include "framework/GuiThread.h"
#include "stats/StatusPage.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace Qt::StringLiterals;

namespace {

constexpr char kRealm[] = "Basic realm=\"Quorvel Machine\"";
constexpr std::size_t kLingerBytes = 1 << 20; // read and dropped after a failure, at most
constexpr std::size_t kRememberedLogins = 16;
constexpr std::size_t kPeerEntries = 1024; // addresses remembered beyond their connections, at most
constexpr int kChecksUnderWay = 8; // password checks queued or running at once, at most

// The Server header: the program's name and version as the windows and pages give them.
const std::string& serverName()
{
    static const std::string name = Product::title().toStdString();
    return name;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString peerText(const tcp::endpoint& endpoint)
{
    asio::ip::address address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return QString::fromStdString(address.to_string());
}

QByteArray errorBody(int status)
{
    const std::string_view reason = StatusRequest::ReasonOf(status);
    QByteArray body = "<html><head><title>";
    body += QByteArray::number(status) + ' ' + QByteArray(reason.data(), qsizetype(reason.size()));
    body += "</title></head><body><h1>" + QByteArray::number(status) + ' '
        + QByteArray(reason.data(), qsizetype(reason.size())) + "</h1></body></html>\r\n";
    return body;
}

} // namespace

struct StatusHttpServer::Impl {
    class Session;

    Impl(Events& events, std::function<qint64()> clock)
        : events(events)
        , context(std::make_unique<QObject>())
        , second(clock ? std::move(clock) : [] { return QDateTime::currentSecsSinceEpoch(); })
    {
        // The key of the remembered logins' digests: new each run, never stored.
        quint32 words[8];
        QRandomGenerator::system()->fillRange(words);
        digestKey = QByteArray(reinterpret_cast<const char*>(words), sizeof words);
    }

    // ----- GUI thread -----
    QString bind(const QString& address, int port, std::shared_ptr<tcp::acceptor>& out)
    {
        boost::system::error_code ec;
        const auto ip = asio::ip::make_address_v4(address.toStdString(), ec);
        if (ec)
            return u"\""_s + address + u"\" is not an IPv4 address"_s;
        if (port < 0 || port > 65535)
            return u"port "_s + QString::number(port) + u" is out of range"_s;
        auto acceptor = std::make_shared<tcp::acceptor>(*io);
        const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
        acceptor->open(endpoint.protocol(), ec);
        if (!ec)
            acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            acceptor->bind(endpoint, ec);
        if (!ec)
            acceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
            return QString::fromStdString(ec.message());
        listenPort = acceptor->local_endpoint(ec).port();
        out = std::move(acceptor);
        return {};
    }

    // The events wait in one queue, handed over together: one hand-over for all that came while
    // the GUI thread had not yet taken the last ones (under load, thousands a second).
    template <typename Work> void toGui(Work&& work)
    {
        bool first = false;
        {
            std::lock_guard lock(guiMutex);
            first = guiQueue.empty();
            guiQueue.emplace_back(std::forward<Work>(work));
        }
        if (first)
            GuiThread::post(context.get(), [this] { runGuiQueue(); });
    }
    // GUI thread.
    void runGuiQueue()
    {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(guiMutex);
            due.swap(guiQueue);
        }
        for (const std::function<void()>& work : due)
            work();
    }

    // ----- worker thread -----
    void useAcceptor(std::shared_ptr<tcp::acceptor> next)
    {
        if (acceptor) {
            boost::system::error_code ignored;
            acceptor->close(ignored);
        }
        acceptor = std::move(next);
        accept(acceptor);
    }

    void accept(const std::shared_ptr<tcp::acceptor>& listener);
    void setAccess(const Access& next)
    {
        ++accessGeneration; // a check under way no longer counts
        const bool hashChanged = next.passwordHash != access.passwordHash || !accessSet;
        if (!(next == access) || !accessSet)
            rememberedLogins.clear();
        access = next;
        accessSet = true;
        if (hashChanged) {
            // One key derivation per change: no password set when none is stored or it is empty.
            noPassword = !WebPassword::isWellFormed(access.passwordHash)
                || WebPassword::verify(QString(), access.passwordHash);
        }
    }

    QByteArray loginDigest(const std::string& authorization) const
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(digestKey);
        hash.addData(QByteArrayView(authorization.data(), qsizetype(authorization.size())));
        return hash.result();
    }

    bool remembered(const QByteArray& digest) const
    {
        bool found = false;
        for (const QByteArray& known : rememberedLogins)
            found = constantTimeEqual(known, digest) || found;
        return found;
    }

    void remember(const QByteArray& digest)
    {
        if (remembered(digest))
            return;
        rememberedLogins.push_back(digest);
        if (rememberedLogins.size() > kRememberedLogins)
            rememberedLogins.pop_front();
    }

    // The check itself, on the checker's thread: it derives the key, the costly part.
    static bool check(const StatusRequest::Credentials& credentials, const Access& access, bool noPassword)
    {
        const QByteArray user(credentials.user.data(), qsizetype(credentials.user.size()));
        const QByteArray password(credentials.password.data(), qsizetype(credentials.password.size()));
        const bool userOk = constantTimeEqual(QCryptographicHash::hash(user, QCryptographicHash::Sha256),
            QCryptographicHash::hash(access.username.toUtf8(), QCryptographicHash::Sha256));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(password);
        // The key is always derived, so a wrong user name costs as much as a wrong password.
        const bool passwordOk = WebPassword::verify(text, access.passwordHash) && !utf8.hasError();
        return userOk && passwordOk && !noPassword;
    }

    // What the worker keeps of one client address.
    struct Peer {
        int connections = 0; // open from it
        Clock::time_point gate {}; // its next check not before this (a failed check sets it)
        bool checking = false; // a check of its credentials is under way
        QByteArray checkingDigest; // the credentials being checked
        // The requests waiting for that check (the one checked first), held until it ends.
        std::vector<std::shared_ptr<Session>> waiting;
    };

    Peer& peerOf(const std::string& address)
    {
        if (peers.size() >= kPeerEntries && !peers.contains(address)) {
            // Those with nothing under way go, the ones whose delay has ended first.
            const auto now = Clock::now();
            std::erase_if(peers, [now](const auto& entry) {
                return entry.second.connections == 0 && !entry.second.checking && entry.second.gate <= now;
            });
            if (peers.size() >= kPeerEntries) {
                std::erase_if(peers, [](const auto& entry) {
                    return entry.second.connections == 0 && !entry.second.checking;
                });
            }
        }
        return peers[address];
    }

    // Whether a new connection from address gets a slot: one address holds at most its share of
    // them; beyond the share, or when every slot is taken, the connection that has waited longest
    // without a whole request (of that address, or of any) gives up its slot; when none does, no.
    bool admit(const std::string& address);
    bool makeRoom(const std::string* address);

    void startCheck(Session& session, Peer& peer, const QByteArray& digest,
        const StatusRequest::Credentials& credentials);
    void checked(const std::string& address, const QByteArray& digest, bool ok, quint64 accessGeneration);

    // The published page of this second, into page.
    bool currentPage(QByteArray& page)
    {
        const qint64 now = second();
        std::lock_guard lock(publishedMutex);
        for (const Published& one : published) {
            if (one.valid && one.second == now) {
                page = one.page;
                return true;
            }
        }
        return false;
    }

    Events& events;
    std::unique_ptr<QObject> context; // GUI thread: what the events are posted with
    const std::function<qint64()> second; // the page's clock, read on the worker
    std::unique_ptr<asio::io_context> io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread; // the worker: a standard thread, whose end every checker sees
    std::atomic<int> listenPort { 0 };
    std::atomic<bool> isRunning { false };

    // Worker thread only.
    std::shared_ptr<tcp::acceptor> acceptor;
    Limits limits;
    Access access;
    bool accessSet = false;
    bool noPassword = true;
    QByteArray digestKey;
    std::deque<QByteArray> rememberedLogins;
    std::unordered_map<std::string, Peer> peers;
    quint64 accessGeneration = 0;
    int checksUnderWay = 0;
    std::unique_ptr<asio::thread_pool> checker; // derives the keys, away from the worker's thread
    std::unordered_map<quint64, std::weak_ptr<Session>> waiting;
    // The connections without a whole request (a new one, a kept one between requests, one sending
    // its request), the one that waited longest first; those closing after their answer before all.
    std::list<Session*> inLine;
    quint64 nextId = 0;
    quint64 nextSession = 0;

    // Worker and GUI thread: the events not yet taken.
    std::mutex guiMutex;
    std::vector<std::function<void()>> guiQueue;

    // Any thread: the pages the GUI thread published, this second's and the next one's.
    struct Published {
        QByteArray page; // shared, never changed once published
        qint64 second = 0;
        bool valid = false;
    };
    std::mutex publishedMutex;
    std::array<Published, 2> published;

    // Any thread.
    std::atomic<int> open { 0 };
    std::atomic<quint64> accepted { 0 }, turnedAway { 0 }, malformed { 0 }, requests { 0 }, pages { 0 },
        pageBytes { 0 }, refused { 0 }, timedOut { 0 }, unavailable { 0 }, checks { 0 }, checking { 0 },
        displaced { 0 };
};

class StatusHttpServer::Impl::Session final : public std::enable_shared_from_this<Session> {
public:
    Session(Impl& server, tcp::socket socket, QString peer)
        : m_server(server)
        , m_socket(std::move(socket))
        , m_timer(m_socket.get_executor())
        , m_reader(server.limits.request)
        , m_peer(std::move(peer))
        , m_address(m_peer.toStdString())
    {
        ++m_server.open;
        ++m_server.peerOf(m_address).connections;
    }
    ~Session()
    {
        leaveLine();
        releaseSlot();
    }

    void start()
    {
        // A new connection has the request time for its first request, idle or not.
        arm(m_server.limits.requestTime);
        queueUp(false);
        read();
    }

    // The outcome of the check of this request's credentials (or of the same ones from its address).
    void decided(bool ok)
    {
        if (m_phase != Phase::Deciding)
            return; // closed meanwhile
        m_credentials.reset();
        const Login login = ok ? Login::Authorized : Login::Refused;
        QByteArray page;
        const bool served = ok && m_server.currentPage(page);
        Events& events = m_server.events;
        const quint64 id = m_id;
        m_server.toGui([&events, id, login, served] { events.decided(id, login, served); });
        if (!ok)
            refuse(true);
        else if (served)
            writePage(page);
        else
            waitForPage();
    }

    const std::string& address() const { return m_address; }
    // Closed at once without a word: its slot goes to a new connection.
    void giveUpSlot() { closeNow(); }

    void deliver(quint64 id, const QByteArray& page)
    {
        if (m_phase != Phase::WaitingPage || id != m_id)
            return;
        writePage(page);
    }

private:
    enum class Phase { Reading, Deciding, WaitingPage, Writing, Closing, Closed };

    void arm(std::chrono::milliseconds after)
    {
        const quint64 generation = ++m_timerGeneration;
        m_timer.expires_after(after);
        m_timer.async_wait([self = shared_from_this(), generation](boost::system::error_code ec) {
            if (!ec && generation == self->m_timerGeneration)
                self->timedOut();
        });
    }
    void disarm()
    {
        ++m_timerGeneration;
        m_timer.cancel();
    }

    void timedOut()
    {
        switch (m_phase) {
        case Phase::Reading:
            if (m_reader.started()) {
                ++m_server.timedOut;
                m_head = false;
                m_version = 11;
                writeFailure(408);
            } else {
                closeNow();
            }
            break;
        case Phase::WaitingPage:
            m_server.waiting.erase(m_id);
            ++m_server.unavailable;
            writeFailure(503);
            break;
        case Phase::Deciding: // waits for a check or the refusal's own timer, never this one
        case Phase::Writing:
        case Phase::Closing:
        case Phase::Closed:
            closeNow();
            break;
        }
    }

    void read()
    {
        m_phase = Phase::Reading;
        m_socket.async_read_some(
            asio::buffer(m_buffer), [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                self->received(ec, n);
            });
    }

    void received(boost::system::error_code ec, std::size_t n)
    {
        if (m_phase != Phase::Reading)
            return;
        if (ec) {
            closeNow();
            return;
        }
        const bool wasStarted = m_reader.started();
        m_reader.feed(m_buffer.data(), n);
        // An idle kept connection's next request has the whole request time from its first byte.
        if (!wasStarted && m_requestsServed > 0)
            arm(m_server.limits.requestTime);
        parsed();
    }

    void parsed()
    {
        switch (m_reader.state()) {
        case StatusRequest::Reader::State::NeedMore:
            read();
            return;
        case StatusRequest::Reader::State::Failed:
            leaveLine();
            ++m_server.malformed;
            m_head = false;
            m_version = 11;
            writeFailure(int(m_reader.failure()));
            return;
        case StatusRequest::Reader::State::Done:
            leaveLine();
            break;
        }
        const StatusRequest::Request& request = m_reader.request();
        ++m_server.requests;
        m_id = ++m_server.nextId;
        // The connection's last request is told so, and the connection goes after its answer.
        m_keepAlive = request.keepAlive
            && m_requestsServed + 1 < quint64(std::max(1, m_server.limits.requestsPerConnection));
        m_version = request.version;
        m_head = request.method == StatusRequest::Method::Head;
        m_phase = Phase::Deciding;
        disarm();

        Arrival arrival { m_id, m_peer, m_head, std::nullopt };
        const Access& access = m_server.access;
        if (!access.needAuth) {
            arrival.login = Login::Open;
        } else if (!request.authorization) {
            arrival.login = Login::Refused;
        } else {
            m_digest = m_server.loginDigest(*request.authorization);
            if (!m_server.noPassword && m_server.remembered(m_digest)) {
                arrival.login = Login::Authorized;
            } else {
                m_credentials = StatusRequest::ParseBasicAuthorization(*request.authorization);
                if (!m_credentials || m_server.noPassword)
                    arrival.login = Login::Refused;
            }
        }
        // The page published for this second goes out at once; else the GUI thread is asked.
        QByteArray page;
        if (arrival.login && *arrival.login != Login::Refused)
            arrival.served = m_server.currentPage(page);
        Events& events = m_server.events;
        m_server.toGui([&events, arrival] { events.arrived(arrival); });

        if (!arrival.login) {
            askCheck();
            return;
        }
        if (*arrival.login == Login::Refused) {
            refuse(request.authorization.has_value());
            return;
        }
        if (arrival.served)
            writePage(page);
        else
            waitForPage();
    }

    // Credentials not yet known: one address gets one check at a time, and after a failed one
    // none before the delay has passed, however many connections it opens. The same credentials
    // as the check under way wait for its outcome (a browser sends them on several connections at
    // once); any others are refused without a check.
    void askCheck()
    {
        Impl::Peer& peer = m_server.peerOf(m_address);
        if (peer.checking && constantTimeEqual(peer.checkingDigest, m_digest)) {
            peer.waiting.push_back(shared_from_this());
            return;
        }
        if (peer.checking || Clock::now() < peer.gate || m_server.checksUnderWay >= kChecksUnderWay) {
            decided(false);
            return;
        }
        m_server.startCheck(*this, peer, m_digest, *m_credentials);
    }

    // 401, after the delay when credentials were sent (a browser's first request has none).
    void refuse(bool attempted)
    {
        ++m_server.refused;
        m_phase = Phase::Deciding;
        if (attempted) {
            // decideLater() is not run again: the timer's end writes the answer.
            const quint64 generation = ++m_timerGeneration;
            m_timer.expires_after(m_server.limits.badLoginDelay);
            m_timer.async_wait([self = shared_from_this(), generation](boost::system::error_code ec) {
                if (!ec && generation == self->m_timerGeneration)
                    self->writeRefusal();
            });
            return;
        }
        writeRefusal();
    }

    void writeRefusal()
    {
        static const QByteArray body = AuthFailedPage();
        write(401, body, false,
            [](Response& response) { response.set(http::field::www_authenticate, kRealm); });
    }

    void waitForPage()
    {
        m_phase = Phase::WaitingPage;
        m_server.waiting[m_id] = weak_from_this();
        arm(m_server.limits.pageTime);
    }

    void writePage(const QByteArray& page)
    {
        m_server.waiting.erase(m_id);
        m_pageBytes = m_head ? 0 : quint64(page.size());
        write(200, page, true, nullptr);
    }

    void writeFailure(int status)
    {
        m_keepAlive = false;
        write(status, errorBody(status), false, [status](Response& response) {
            if (status == 503)
                response.set(http::field::retry_after, "1");
        });
    }

    using Response = http::response<http::span_body<const char>>;

    void write(int status, const QByteArray& body, bool isPage, const std::function<void(Response&)>& extra)
    {
        leaveLine(); // an answer is under way (408 to a slow request, say)
        m_body = body; // shared, not copied: the page stays alive while it is written
        m_response = Response();
        m_response.result(static_cast<http::status>(status));
        m_response.version(m_version);
        m_response.set(http::field::server, serverName());
        m_response.set(http::field::content_type, "text/html; charset=utf-8");
        m_response.set(http::field::cache_control, "no-store");
        m_response.set("X-Content-Type-Options", "nosniff");
        if (extra)
            extra(m_response);
        m_response.content_length(std::uint64_t(m_body.size()));
        if (!m_head)
            m_response.body()
                = boost::beast::span<const char>(m_body.constData(), std::size_t(m_body.size()));
        m_response.keep_alive(m_keepAlive);
        m_phase = Phase::Writing;
        arm(m_server.limits.requestTime);
        http::async_write(m_socket, m_response,
            [self = shared_from_this(), isPage](
                boost::system::error_code ec, std::size_t) { self->written(ec, isPage); });
    }

    void written(boost::system::error_code ec, bool isPage)
    {
        // The page may be shared with the GUI thread's copies: it is let go through the inline
        // reference count (as a destructor does), which the thread sanitizer sees, not through
        // QByteArray::clear inside the uninstrumented Qt library, which made it report a race with
        // the GUI thread's release of its own copy.
        m_body = QByteArray();
        if (ec) {
            closeNow();
            return;
        }
        if (isPage) {
            ++m_server.pages;
            m_server.pageBytes += m_pageBytes;
            Events& events = m_server.events;
            const quint64 id = m_id;
            const quint64 bytes = m_pageBytes;
            m_server.toGui([&events, id, bytes] { events.sent(id, bytes); });
        }
        if (!m_keepAlive) {
            lingerClose();
            return;
        }
        ++m_requestsServed;
        m_reader.reset();
        arm(m_reader.started() ? m_server.limits.requestTime : m_server.limits.idleTime);
        queueUp(false);
        // A next request sent early may be whole already.
        if (m_reader.pending() > 0) {
            m_reader.feed(nullptr, 0);
            m_phase = Phase::Reading;
            parsed();
            return;
        }
        read();
    }

    // Half-closes, then reads and drops what the client still sends, so that it reads the answer
    // before the connection goes (a close with unread data would reset it).
    void lingerClose()
    {
        boost::system::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_phase = Phase::Closing;
        arm(m_server.limits.lingerTime);
        queueUp(true);
        drain();
    }

    void drain()
    {
        m_socket.async_read_some(
            asio::buffer(m_buffer), [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                self->m_drained += n;
                if (ec || self->m_drained > kLingerBytes || self->m_phase != Phase::Closing)
                    self->closeNow();
                else
                    self->drain();
            });
    }

    void closeNow()
    {
        if (m_phase == Phase::Closed)
            return;
        if (m_phase == Phase::WaitingPage)
            m_server.waiting.erase(m_id);
        m_phase = Phase::Closed;
        disarm();
        leaveLine();
        boost::system::error_code ignored;
        m_socket.close(ignored);
        releaseSlot();
    }

    // In the line of connections that may give up their slot: at its end, or first (closing).
    void queueUp(bool first)
    {
        if (!m_inLine)
            m_inLine = m_server.inLine.insert(first ? m_server.inLine.begin() : m_server.inLine.end(), this);
    }
    void leaveLine()
    {
        if (m_inLine)
            m_server.inLine.erase(*std::exchange(m_inLine, std::nullopt));
    }

    // The slot is free once the socket is closed (the object may live on for its handlers' end).
    void releaseSlot()
    {
        if (!std::exchange(m_holdsSlot, false))
            return;
        --m_server.open;
        // None after stop(), which forgets the addresses before it frees what is left.
        const auto found = m_server.peers.find(m_address);
        if (found != m_server.peers.end())
            --found->second.connections;
    }

    Impl& m_server;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    quint64 m_timerGeneration = 0;
    StatusRequest::Reader m_reader;
    std::array<char, 16384> m_buffer {};
    QString m_peer;
    std::string m_address; // m_peer, as the key of the address's entry
    bool m_holdsSlot = true;
    std::optional<std::list<Session*>::iterator> m_inLine;
    Phase m_phase = Phase::Reading;
    quint64 m_id = 0;
    quint64 m_requestsServed = 0;
    bool m_keepAlive = true;
    bool m_head = false;
    unsigned m_version = 11;
    QByteArray m_digest;
    std::optional<StatusRequest::Credentials> m_credentials;
    QByteArray m_body;
    quint64 m_pageBytes = 0;
    std::size_t m_drained = 0;
    Response m_response;
};

bool StatusHttpServer::Impl::admit(const std::string& address)
{
    const int share = std::clamp(limits.connectionsPerAddress, 1, std::max(1, limits.maxConnections));
    const auto found = peers.find(address);
    if (found != peers.end() && found->second.connections >= share)
        return makeRoom(&address);
    if (open.load() >= limits.maxConnections)
        return makeRoom(nullptr);
    return true;
}

bool StatusHttpServer::Impl::makeRoom(const std::string* address)
{
    for (Session* session : inLine) {
        if (!address || session->address() == *address) {
            ++displaced;
            session->giveUpSlot(); // it leaves the line: the loop ends here
            return true;
        }
    }
    return false;
}

void StatusHttpServer::Impl::startCheck(
    Session& session, Peer& peer, const QByteArray& digest, const StatusRequest::Credentials& credentials)
{
    peer.checking = true;
    peer.checkingDigest = digest;
    peer.waiting.push_back(session.shared_from_this());
    ++checksUnderWay;
    ++checking;
    asio::post(*checker,
        [this, &worker = *io, address = session.address(), digest, credentials, access = access,
            noPassword = noPassword, generation = accessGeneration] {
            const bool ok = check(credentials, access, noPassword);
            asio::post(worker,
                [this, address, digest, ok, generation] { checked(address, digest, ok, generation); });
        });
}

void StatusHttpServer::Impl::checked(
    const std::string& address, const QByteArray& digest, bool ok, quint64 generation)
{
    --checksUnderWay;
    --checking;
    ++checks;
    // Checked against settings that have changed since: neither a login nor a failure.
    const bool current = generation == accessGeneration;
    // The entry stays while its check is under way.
    Peer& peer = peers.at(address);
    peer.checking = false;
    peer.checkingDigest.clear();
    const std::vector<std::shared_ptr<Session>> waiting = std::exchange(peer.waiting, {});
    if (!ok && current)
        peer.gate = Clock::now() + limits.badLoginDelay;
    const bool authorized = ok && current;
    if (authorized)
        remember(digest);
    for (const std::shared_ptr<Session>& one : waiting)
        one->decided(authorized);
}

void StatusHttpServer::Impl::accept(const std::shared_ptr<tcp::acceptor>& listener)
{
    listener->async_accept([this, listener](boost::system::error_code ec, tcp::socket socket) {
        if (listener != acceptor || !listener->is_open())
            return; // replaced or closed meanwhile
        if (!ec) {
            boost::system::error_code ignored;
            QString peer = peerText(socket.remote_endpoint(ignored));
            if (admit(peer.toStdString())) {
                ++accepted;
                std::make_shared<Session>(*this, std::move(socket), std::move(peer))->start();
            } else {
                ++turnedAway;
                socket.close(ignored);
            }
            accept(listener);
            return;
        }
        // Out of descriptors or the like: try again a little later rather than spin.
        auto pause = std::make_shared<asio::steady_timer>(*io, std::chrono::milliseconds(100));
        pause->async_wait([this, listener, pause](boost::system::error_code) {
            if (listener == acceptor && listener->is_open())
                accept(listener);
        });
    });
}

StatusHttpServer::StatusHttpServer(Events events, std::function<qint64()> second)
    : m_impl(std::make_unique<Impl>(m_events, std::move(second)))
    , m_events(std::move(events))
{
}

StatusHttpServer::~StatusHttpServer()
{
    stop();
}

QString StatusHttpServer::start(const QString& address, int port, const Access& access, const Limits& limits)
{
    stop();
    Impl& d = *m_impl;
    d.io = std::make_unique<asio::io_context>(1);
    d.limits = limits;
    std::shared_ptr<tcp::acceptor> acceptor;
    const QString failure = d.bind(address, port, acceptor);
    if (!failure.isEmpty()) {
        d.io.reset();
        d.listenPort = 0;
        return failure;
    }
    if (!d.context)
        d.context = std::make_unique<QObject>();
    d.work.emplace(d.io->get_executor());
    d.checker = std::make_unique<asio::thread_pool>(1);
    asio::post(*d.io, [&d, access, acceptor] {
        d.setAccess(access);
        d.useAcceptor(acceptor);
    });
    d.thread = std::thread([io = d.io.get()] { io->run(); });
    d.isRunning = true;
    return {};
}

QString StatusHttpServer::listen(const QString& address, int port)
{
    Impl& d = *m_impl;
    if (!d.isRunning)
        return u"the server is not running"_s;
    const int oldPort = d.listenPort;
    std::shared_ptr<tcp::acceptor> acceptor;
    const QString failure = d.bind(address, port, acceptor);
    if (!failure.isEmpty()) {
        d.listenPort = oldPort;
        return failure;
    }
    asio::post(*d.io, [&d, acceptor] { d.useAcceptor(acceptor); });
    return {};
}

void StatusHttpServer::setAccess(const Access& access)
{
    Impl& d = *m_impl;
    if (d.isRunning)
        asio::post(*d.io, [&d, access] { d.setAccess(access); });
}

void StatusHttpServer::deliverPage(const std::vector<quint64>& ids, const QByteArray& page)
{
    Impl& d = *m_impl;
    if (!d.isRunning || ids.empty())
        return;
    asio::post(*d.io, [&d, ids, page] {
        for (const quint64 id : ids) {
            const auto found = d.waiting.find(id);
            if (found == d.waiting.end())
                continue;
            const std::shared_ptr<Impl::Session> session = found->second.lock();
            d.waiting.erase(found);
            if (session)
                session->deliver(id, page);
        }
    });
}

void StatusHttpServer::publishPage(const QByteArray& page, qint64 second)
{
    Impl& d = *m_impl;
    std::lock_guard lock(d.publishedMutex);
    // In place of the one of the same second, else of an empty one, else of the earlier one.
    auto& kept = d.published;
    Impl::Published* target = nullptr;
    for (Impl::Published& one : kept) {
        if (one.valid && one.second == second)
            target = &one;
    }
    if (!target) {
        if (!kept[0].valid || !kept[1].valid)
            target = kept[0].valid ? &kept[1] : &kept[0];
        else
            target = kept[0].second < kept[1].second ? &kept[0] : &kept[1];
    }
    *target = { page, second, true };
}

void StatusHttpServer::withdrawPage()
{
    Impl& d = *m_impl;
    std::lock_guard lock(d.publishedMutex);
    d.published = {};
}

void StatusHttpServer::stop()
{
    Impl& d = *m_impl;
    if (!d.io) {
        d.context.reset();
        return;
    }
    d.isRunning = false;
    d.work.reset();
    d.io->stop();
    if (d.thread.joinable())
        d.thread.join();
    // A check under way ends first; its outcome goes with the context's queue.
    if (d.checker) {
        d.checker->stop();
        d.checker->join();
        d.checker.reset();
    }
    // The worker has ended: its objects are freed here, the sessions with the handlers that hold them.
    d.waiting.clear();
    d.peers.clear();
    if (d.acceptor) {
        boost::system::error_code ignored;
        d.acceptor->close(ignored);
        d.acceptor.reset();
    }
    d.io.reset();
    // Events already handed over are dropped with their context, freed only now that the worker,
    // which posts with it, has ended; those it had not yet handed over go with them.
    d.context.reset();
    {
        std::lock_guard lock(d.guiMutex);
        d.guiQueue.clear();
    }
    d.checksUnderWay = 0;
    d.checking = 0;
    d.rememberedLogins.clear();
    d.accessSet = false;
    d.listenPort = 0;
    withdrawPage();
}

bool StatusHttpServer::running() const
{
    return m_impl->isRunning;
}

int StatusHttpServer::port() const
{
    return m_impl->isRunning ? m_impl->listenPort.load() : 0;
}

StatusHttpServer::Counters StatusHttpServer::counters() const
{
    const Impl& d = *m_impl;
    return { d.accepted, d.turnedAway, d.malformed, d.requests, d.pages, d.pageBytes, d.refused, d.timedOut,
        d.unavailable, d.checks, quint64(d.checking.load()), d.displaced };
}

int StatusHttpServer::connections() const
{
    return m_impl->open;
}
