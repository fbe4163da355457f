// status_bench: the status server's page and its serving.
// - "page <ms>": the page of 20,000 connections built from the models (the connection list, the
//   filter's rows, the shown columns), the best of five.
// - "rps <n>": requests per second answered with the kept page of 2,000 connections to 50
//   keep-alive connections on 127.0.0.1 for two seconds, through the whole path: the worker, the
//   hand-over to the GUI thread, the server window's batch and the page given back.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <QApplication>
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
#include "stats/StatusPage.h"
#include "stats/unWebServ.h"

using namespace Qt::StringLiterals;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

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

QByteArray pageOf(const TConnectionList& list, const ConnectionFilter& filter, NameSource& names)
{
    PageFacts facts;
    facts.hostName = u"benchhost"_s;
    facts.address = u"192.168.1.20"_s;
    facts.now = QDateTime::currentDateTime();
    const QList<ListExport::ShownColumn> shown = ShownConnectionColumns(DefaultColumnValues(true));
    ConnectionRows rows(list, filter, names, Settings(), facts.now);
    rows.onlyColumns(shown);
    return StatusPageText(facts, {}, shown, rows, {});
}

// The program's side for the bench: the page of 2,000 connections, nothing else.
class BenchHost final : public WebServHost {
public:
    explicit BenchHost(QByteArray page)
        : m_page(std::move(page))
    {
    }
    void setServerPicture(int) override { }
    void setServerHint(const QString&) override { }
    void setStatusText(const QString&) override { }
    void addLogLines(const QStringList&) override { }
    quint64 pageGeneration() const override { return 0; }
    QByteArray buildPage(const StatusPageOptions&) override { return m_page; }
    void stopServer() override { }
    void showReport(const QUrl&) override { }

private:
    QByteArray m_page;
};

// One keep-alive client: asks, reads the answer (its length learnt from the first one), again.
class Client final : public std::enable_shared_from_this<Client> {
public:
    Client(asio::io_context& io, std::atomic<bool>& stop, std::atomic<long>& answers)
        : m_socket(io)
        , m_stop(stop)
        , m_answers(answers)
    {
    }
    bool connect(int port)
    {
        boost::system::error_code ec;
        m_socket.connect({ asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port) }, ec);
        if (ec)
            std::fprintf(stderr, "status_bench: cannot connect to port %d: %s\n", port, ec.message().c_str());
        return !ec;
    }
    // The first answer through the parser: the length of every answer after it.
    std::size_t first()
    {
        asio::write(m_socket, asio::buffer(kRequest.data(), kRequest.size()));
        boost::beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        boost::system::error_code ec;
        const std::size_t used = http::read(m_socket, buffer, parser, ec);
        if (ec || parser.get().result_int() != 200 || buffer.size() != 0) {
            std::fprintf(stderr, "status_bench: the first answer: %s, status %u, %zu bytes more\n",
                ec.message().c_str(), parser.get().result_int(), buffer.size());
            return 0;
        }
        return used;
    }
    void run(std::size_t length)
    {
        m_answer.resize(length);
        ask();
    }

private:
    void ask()
    {
        if (m_stop)
            return;
        asio::async_write(m_socket, asio::buffer(kRequest.data(), kRequest.size()),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                if (!ec)
                    self->readAnswer();
            });
    }
    void readAnswer()
    {
        asio::async_read(m_socket, asio::buffer(m_answer),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                if (ec)
                    return;
                ++self->m_answers;
                self->ask();
            });
    }

    static constexpr std::string_view kRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    tcp::socket m_socket;
    std::atomic<bool>& m_stop;
    std::atomic<long>& m_answers;
    std::vector<char> m_answer;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Owned<SettingsValues> settings;
    Settings().lDoLog = false;
    AddressesOnly names;

    // page: 20,000 rows.
    TConnectionList large;
    fill(large, 20000);
    ConnectionFilter everything;
    everything.apply(large, names, settings.get());
    double best = 1e9;
    qsizetype pageBytes = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pageBytes = pageOf(large, everything, names).size();
        best = std::min(best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("# page of 20,000 rows: %lld bytes\n", static_cast<long long>(pageBytes));
    std::printf("page %.1f\n", best);

    // rps: the kept page of 2,000 rows to 50 keep-alive connections.
    TConnectionList small;
    fill(small, 2000);
    ConnectionFilter all;
    all.apply(small, names, settings.get());
    BenchHost host(pageOf(small, all, names));
    StartupFacts startup { Paths::ExeDir() };
    TfrmWebServ window(host, settings.get(), startup);
    TfrmWebServ::Config config;
    config.address = u"127.0.0.1"_s;
    config.port = 0;
    config.access.needAuth = false;
    const QString failure = window.start(config);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "status_bench: the server could not start: %s\n", qPrintable(failure));
        return 1;
    }
    constexpr int kConnections = 50;
    asio::io_context io;
    std::atomic<bool> stop { false };
    std::atomic<long> answers { 0 };
    std::vector<std::shared_ptr<Client>> clients;
    std::size_t length = 0;
    std::atomic<bool> opened { false };
    // The first answers come through the GUI thread, so this thread serves it meanwhile.
    std::thread opener([&] {
        for (int i = 0; i < kConnections; ++i) {
            auto client = std::make_shared<Client>(io, stop, answers);
            if (!client->connect(window.port()))
                break;
            const std::size_t n = client->first();
            if (n == 0 || (length != 0 && n != length)) {
                std::fprintf(stderr, "status_bench: an answer of %zu bytes after %zu\n", n, length);
                break;
            }
            length = n;
            clients.push_back(client);
        }
        opened = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!opened && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    opener.join();
    if (clients.size() != kConnections) {
        std::fprintf(
            stderr, "status_bench: only %zu of %d connections answered\n", clients.size(), kConnections);
        return 1;
    }
    for (const auto& client : clients)
        client->run(length);
    std::thread driver([&] { io.run(); });
    const auto start = std::chrono::steady_clock::now();
    QTimer::singleShot(2000, &app, [&] { stop = true; });
    while (!stop)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const long served = answers;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    window.stop();
    io.stop();
    driver.join();
    std::printf("# answer of 2,000 rows: %zu bytes; %ld answers in %.2f s\n", length, served, seconds);
    std::printf("rps %.0f\n", double(served) / seconds);
    return 0;
}
