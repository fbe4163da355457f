// status_bench: the status server's page and its serving.
// - "page <ms>": the page of 20,000 connections built from the models (the connection list, the
//   filter's rows, the shown columns), the best of five.
// - For 2,000 and 20,000 connections, fifty keep-alive clients on 127.0.0.1 (from five loopback
//   addresses, ten each, as the server's share per address allows) ask for the page again and
//   again, against two servers in turn, for a few rounds:
//   "static": the worker's own path with a fixed buffer: the page published once for a clock that
//     never moves, so the worker answers every request from it and nothing waits for the GUI thread;
//   "published": the program's path: the server window with a host that builds the page from the
//     models on the GUI thread, and the real clock: each second's page is built ahead (or, when
//     that came too late, for the first request of the second, which waits for it), published,
//     and the worker answers that second's requests from it; the GUI thread hears of each request.
//   Each prints, as the median of its rounds, the 50th and 99th percentile of the time from a
//   request's first byte sent to its answer's last byte read, and the requests answered a second:
//   "static <rows> p50 <ms> p99 <ms> rps <n>", "published <rows> ..."; then
//   "ratio <rows> <published p99 / static p99>".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include "core/Columns.h"
#include "core/ConnectionFilter.h"
#include "core/ConnectionList.h"
#include "core/NameSource.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "platform/Paths.h"
#include "stats/ConnectionRows.h"
#include "stats/StatusHttpServer.h"
#include "stats/StatusPage.h"
#include "stats/forms/unWebServ.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 50;
constexpr int kRounds = 5;

void fill(TConnectionList& list, int count)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<TConnection>();
        c->RemoteIP = u"10."_s + QString::number(i / 65536) + u'.' + QString::number(i / 256 % 256) + u'.'
            + QString::number(i % 256);
        c->RemoteHost = u"host-"_s + QString::number(i) + u".example.net"_s;
        c->RemotePort = 443;
        c->LocalPort = 30000 + i % 30000;
        c->LocalHost = u"192.168.1.20"_s;
        c->Key.protocol = TConnKey::kTcp;
        c->setState(5); // "Established"
        c->Recognized = i % 7 ? QString() : u"Work, \"VPN\""_s;
        c->ProcessName = u"firefox-esr"_s;
        c->FirstSeen = now.addSecs(-(i % 3600));
        c->FirstSeenTick = now.toMSecsSinceEpoch() - qint64(i % 3600) * 1000;
        list.Add(std::move(c));
    }
}

// A table of rows with everything the page is built from.
struct Table {
    explicit Table(int rows)
    {
        fill(list, rows);
        filter.apply(list, names, Settings());
    }
    QByteArray page(const QDateTime& at = QDateTime::currentDateTime()) const
    {
        PageFacts facts;
        facts.hostName = u"benchhost"_s;
        facts.address = u"192.168.1.20"_s;
        facts.now = at;
        const QList<ListExport::ShownColumn> shown = ShownConnectionColumns(DefaultColumnValues(true));
        ConnectionRows rows(list, filter, names, Settings(), facts.now);
        rows.onlyColumns(shown);
        return StatusPageText(facts, {}, shown, rows, {});
    }

    TConnectionList list;
    ConnectionFilter filter;
    mutable AddressesOnly names;
};

// The program's side for the bench: the page built from the table whenever it is asked for.
class BenchHost final : public WebServHost {
public:
    explicit BenchHost(const Table& table)
        : m_table(table)
    {
    }
    void setServerPicture(int) override { }
    void setServerHint(const QString&) override { }
    void setStatusText(const QString&) override { }
    void addLogLines(const QStringList&) override { }
    quint64 pageGeneration() const override { return 0; }
    QByteArray buildPage(const StatusPageOptions&, const QDateTime& at) override { return m_table.page(at); }
    void stopServer() override { }
    void showReport(const QUrl&) override { }

private:
    const Table& m_table;
};

// What the clients of one round share.
struct RoundState {
    std::atomic<bool> stop { false };
    std::atomic<bool> measuring { false }; // requests sent from now on are timed
    std::atomic<int> warm { 0 }; // clients that have had their first answer
};

// One keep-alive client: asks, reads the answer's head through Beast's parser and its body, asks
// again; keeps the time of each answer to a request sent while the round measures. When the
// server ends the connection (after its hundredth request) it connects again.
class Client final : public std::enable_shared_from_this<Client> {
public:
    Client(asio::io_context& io, RoundState& round)
        : m_socket(io)
        , m_round(round)
    {
    }
    bool connect(const std::string& from, int port)
    {
        m_from = from;
        m_port = port;
        boost::system::error_code ec;
        m_socket.open(tcp::v4(), ec);
        if (!ec)
            m_socket.bind({ asio::ip::make_address_v4(from), 0 }, ec);
        if (!ec)
            m_socket.connect(
                { asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port) }, ec);
        if (ec)
            std::fprintf(
                stderr, "status_bench: cannot connect from %s: %s\n", from.c_str(), ec.message().c_str());
        return !ec;
    }
    void run() { ask(); }
    void close()
    {
        boost::system::error_code ignored;
        m_socket.close(ignored);
    }
    const std::vector<double>& latencies() const { return m_latencies; }
    std::size_t failures() const { return m_failures; }
    std::size_t bytes() const { return m_bytes; }

private:
    void ask()
    {
        if (m_round.stop)
            return;
        m_timed = m_round.measuring;
        m_asked = Clock::now();
        asio::async_write(m_socket, asio::buffer(kRequest.data(), kRequest.size()),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                if (!ec)
                    self->readAnswer();
            });
    }
    // The head through Beast's parser, then the body's bytes straight into a buffer kept for the
    // client's life. A body read into a new string for every answer (megabytes allocated and freed
    // each time, mapped and unmapped by the C library) stalled the whole process in the kernel's
    // memory mapping, the server's threads too, and more so when the answers' lengths change.
    void readAnswer()
    {
        m_parser.emplace();
        http::async_read_header(m_socket, m_buffer, *m_parser,
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) { self->readBody(ec); });
    }
    void readBody(boost::system::error_code ec)
    {
        const auto length = m_parser->content_length();
        if (ec || !length) {
            answered(ec ? ec : http::error::bad_content_length);
            return;
        }
        // What came with the head is the body's start; nothing follows it, as the next request is
        // sent only once this answer is whole.
        const std::size_t have = std::min<std::size_t>(m_buffer.size(), *length);
        m_buffer.consume(have);
        const std::size_t rest = *length - have;
        if (m_body.size() < rest)
            m_body.resize(rest * 2);
        m_bodyBytes = *length;
        asio::async_read(m_socket, asio::buffer(m_body.data(), rest),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) { self->answered(ec); });
    }
    void answered(boost::system::error_code ec)
    {
        if (m_round.stop)
            return; // the round has ended
        if (ec || m_parser->get().result_int() != 200) {
            ++m_failures;
            return;
        }
        if (m_timed)
            m_latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - m_asked).count());
        else if (!std::exchange(m_warm, true))
            ++m_round.warm;
        m_bytes = m_bodyBytes;
        if (m_parser->get().keep_alive()) {
            ask();
            return;
        }
        close();
        m_buffer.clear();
        if (connect(m_from, m_port))
            ask();
        else
            ++m_failures;
    }

    static constexpr std::string_view kRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    tcp::socket m_socket;
    std::string m_from;
    int m_port = 0;
    RoundState& m_round;
    bool m_timed = false;
    bool m_warm = false;
    boost::beast::flat_buffer m_buffer;
    std::optional<http::response_parser<http::empty_body>> m_parser;
    std::vector<char> m_body;
    std::size_t m_bodyBytes = 0;
    Clock::time_point m_asked;
    std::vector<double> m_latencies;
    std::size_t m_failures = 0;
    std::size_t m_bytes = 0;
};

struct Round {
    double p50 = 0;
    double p99 = 0;
    double rps = 0;
    std::size_t bytes = 0;
    bool ok = false;
};

// Runs the event loop, as the program does (it sleeps while nothing is due), until done() or the
// limit.
template <typename Done> void serveUntil(Done done, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

// Fifty clients ask the server on port while this thread runs the GUI side's events: once each
// has had its first answer (a new connection's first 3 MB take far longer than the next ones, on
// either server), the requests of the next duration are timed.
Round load(int port, std::chrono::milliseconds duration)
{
    asio::io_context io;
    RoundState state;
    std::vector<std::shared_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto client = std::make_shared<Client>(io, state);
        if (!client->connect("127.0.0." + std::to_string(1 + i % 5), port))
            return {};
        clients.push_back(client);
    }
    for (const auto& client : clients)
        client->run();
    std::vector<std::thread> drivers;
    for (int i = 0; i < 2; ++i)
        drivers.emplace_back([&io] { io.run(); });
    serveUntil([&] { return state.warm == kClients; }, std::chrono::seconds(60));
    state.measuring = true;
    QElapsedTimer elapsed;
    elapsed.start();
    serveUntil([] { return false; }, duration);
    state.stop = true;
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    io.stop();
    for (std::thread& driver : drivers)
        driver.join();
    // The clients' operations under way end here, cancelled, before anything is freed.
    for (const auto& client : clients)
        client->close();
    io.restart();
    io.run();
    std::vector<double> all;
    std::size_t failures = 0;
    Round round;
    for (const auto& client : clients) {
        all.insert(all.end(), client->latencies().begin(), client->latencies().end());
        failures += client->failures();
        round.bytes = std::max(round.bytes, client->bytes());
    }
    clients.clear();
    // What the servers still hand over for the connections gone is taken before the next round.
    serveUntil([] { return false; }, std::chrono::milliseconds(50));
    if (failures > 0) {
        std::fprintf(stderr, "status_bench: %zu answers failed\n", failures);
        return {};
    }
    round.p50 = percentile(all, 0.50);
    round.p99 = percentile(all, 0.99);
    round.rps = double(all.size()) / seconds;
    round.ok = !all.empty();
    if (!round.ok)
        std::fprintf(
            stderr, "status_bench: no answer within %lld ms\n", static_cast<long long>(duration.count()));
    return round;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Rounds against both servers for one table size; false when a round failed.
bool measure(int rows, SettingsValues& settings)
{
    Table table(rows);
    const QByteArray fixed = table.page();

    // static: the worker alone, from a fixed buffer.
    StatusHttpServer::Events events;
    events.arrived = [](const StatusHttpServer::Arrival&) {};
    events.decided = [](quint64, StatusHttpServer::Login, bool) {};
    events.sent = [](quint64, quint64) {};
    StatusHttpServer fixedServer(std::move(events), [] { return qint64(1); });
    StatusHttpServer::Access open;
    open.needAuth = false;
    QString failure = fixedServer.start(u"127.0.0.1"_s, 0, open, {});
    fixedServer.publishPage(fixed, 1);

    // published: the program's path.
    BenchHost host(table);
    StartupFacts startup { Paths::ExeDir() };
    TfrmWebServ window(host, settings, startup);
    TfrmWebServ::Config config;
    config.address = u"127.0.0.1"_s;
    config.port = 0;
    config.access.needAuth = false;
    if (failure.isEmpty())
        failure = window.start(config);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "status_bench: a server could not start: %s\n", qPrintable(failure));
        return false;
    }

    const auto duration = std::chrono::milliseconds(rows > 5000 ? 2000 : 1000);
    std::vector<double> staticP50, staticP99, staticRps, publishedP50, publishedP99, publishedRps;
    std::size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each goes first in every other round, so a change of the machine's load falls on both.
        for (int which = 0; which < 2; ++which) {
            const bool isStatic = (which == 0) == (round % 2 == 0);
            const Round r = load(isStatic ? fixedServer.port() : window.port(), duration);
            if (!r.ok)
                return false;
            (isStatic ? staticP50 : publishedP50).push_back(r.p50);
            (isStatic ? staticP99 : publishedP99).push_back(r.p99);
            (isStatic ? staticRps : publishedRps).push_back(r.rps);
            bytes = std::max(bytes, r.bytes);
            std::printf("# round %d %s: p50 %.2f ms, p99 %.2f ms, %.0f answers a second\n", round + 1,
                isStatic ? "static" : "published", r.p50, r.p99, r.rps);
        }
    }
    window.stop();
    fixedServer.stop();
    std::printf("# %d rows: answers of %zu bytes, %d keep-alive clients, %d rounds of %.1f s each\n", rows,
        bytes, kClients, kRounds, double(duration.count()) / 1000);
    std::printf("static %d p50 %.2f p99 %.2f rps %.0f\n", rows, median(staticP50), median(staticP99),
        median(staticRps));
    std::printf("published %d p50 %.2f p99 %.2f rps %.0f\n", rows, median(publishedP50), median(publishedP99),
        median(publishedRps));
    std::printf("ratio %d %.2f\n", rows, median(publishedP99) / median(staticP99));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Owned<SettingsValues> settings;
    TestSettings().lDoLog = false;

    // page: 20,000 rows.
    {
        const Table large(20000);
        double best = 1e9;
        qsizetype pageBytes = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            pageBytes = large.page().size();
            best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::printf("# page of 20,000 rows: %lld bytes\n", static_cast<long long>(pageBytes));
        std::printf("page %.1f\n", best);
        std::fflush(stdout);
    }

    for (const int rows : { 2000, 20000 }) {
        if (!measure(rows, settings.get()))
            return 1;
    }
    return 0;
}
