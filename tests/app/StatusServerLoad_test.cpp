// The status server under load on the program's own wiring: wrk (loopback only, two seconds, 50
// keep-alive connections, with a login) against 500 scripted rows while the refresh countdown runs
// every second. No socket errors and no status other than 200; every page whole (its rows have
// as many cells as its header); the window's counts match what was served; the log has its two
// lines per request; a timer on the GUI thread keeps firing; the refresh keeps its pace; the
// connections and descriptors go back to what they were. Then clients that never finish their
// request, from two addresses, fill every slot, and a user who logs in is served all the same.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "rules/unLog.h"
#include "tests/app/StatusServerFixture.h"
#include "tests/support/LiveSockets.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace StatusServerFixture;

namespace {

// Checks every page wrk receives and sums up what it saw.
const char kLoadScript[] = R"(
local threads = {}
function setup(thread)
    table.insert(threads, thread)
end
function init(args)
    bad = 0
    checked = 0
    good = nil
end
function response(status, headers, body)
    checked = checked + 1
    -- The page is kept for a second: one that passed already needs no counting again.
    if status == 200 and body == good then
        return
    end
    local whole = status == 200 and body:sub(1, 8) == "<HTML>\r\n" and body:sub(-9) == "</h6>\r\n\r\n"
    local th = select(2, body:gsub("<th ", ""))
    local tr = select(2, body:gsub("<tr>", ""))
    local td = select(2, body:gsub("<td>", ""))
    if not whole or th == 0 or td ~= (tr - 1) * th then
        bad = bad + 1
    else
        good = body
    end
end
function done(summary, latency, requests)
    local b, c = 0, 0
    for _, t in ipairs(threads) do
        b = b + t:get("bad")
        c = c + t:get("checked")
    end
    local e = summary.errors
    io.write(string.format("RESULT requests=%d checked=%d bad=%d connect=%d read=%d write=%d status=%d timeout=%d p99us=%d\n",
        summary.requests, c, b, e.connect, e.read, e.write, e.status, e.timeout, latency:percentile(99)))
end
)";

// The TCP sockets this process holds: its descriptors' socket inodes found in the kernel's TCP table.
int tcpSockets()
{
    QSet<QString> inodes;
    for (const QFileInfo& fd :
        QDir(u"/proc/self/fd"_s).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = fd.symLinkTarget();
        const qsizetype at = target.indexOf(u"socket:["_s);
        if (at >= 0)
            inodes.insert(target.mid(at + 8).chopped(1));
    }
    int count = 0;
    for (const QString& table : { u"/proc/net/tcp"_s, u"/proc/net/tcp6"_s }) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9 && inodes.contains(QString::fromLatin1(fields[9])))
                ++count;
        }
    }
    return count;
}

// Every connection has closed and the window shows every count the worker made. The connections
// are read first: a page's bytes are counted before its connection goes, so the counts read after
// that are final.
bool servedAndShown(const StatusHttpServer& server, const TfrmWebServ& window)
{
    if (server.connections() != 0)
        return false;
    const StatusHttpServer::Counters c = server.counters();
    return window.RequestCount() == c.requests && window.BytesServed() == c.pageBytes;
}

qint64 resultOf(const QString& text, const QString& name)
{
    const QRegularExpression re(u"\\b"_s + name + u"=(\\d+)"_s);
    const auto match = re.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

TEST_F(StatusServerTest, LoadFromWrkIsServedWholeWhileTheGuiKeepsItsPace)
{
    ASSERT_TRUE(QFile::exists(u"/usr/bin/wrk"_s)) << "wrk is installed by scripts/setup";
    std::vector<NetTables::TcpRow> rows;
    for (int i = 1; i <= 500; ++i)
        rows.push_back(row(i, 1000 + i));
    showRows(rows, 0);
    ASSERT_EQ(listView(window)->ItemCount(), 500);
    TestSettings().lDoLog = true;
    TestSettings().lLogServer = true;
    TestSettings().wsNeedAuth = true;
    TestSettings().autorefresh = true;
    TestSettings().autorefreshtime = 1;
    // wrk's fifty connections all come from 127.0.0.1: here one address stands for many clients.
    limits.connectionsPerAddress = limits.maxConnections;
    program->setStatusServerOptions(u"127.0.0.1"_s, limits, 0);
    toggleServer();
    ASSERT_GT(port(), 0);

    QTemporaryDir dir;
    const QString script = dir.filePath(u"check.lua"_s);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLoadScript);
    }
    const int socketsBefore = tcpSockets();
    const int refreshesBefore = window->refreshCount();

    // A timer of the GUI thread: how late its ticks come while the load runs.
    QTimer probe;
    probe.setInterval(20);
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    int ticks = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (ticks++ > 0)
            worstGap = std::max(worstGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    sinceTick.start();
    probe.start();
    const ProcessRun wrk = RunServing(u"/usr/bin/wrk"_s,
        { u"-t2"_s, u"-c50"_s, u"-d2s"_s, u"--timeout"_s, u"5s"_s, u"-H"_s,
            u"Authorization: Basic cXJ2OnMzY3JldA=="_s, u"-s"_s, script, url() },
        60000);
    probe.stop();
    ASSERT_TRUE(wrk.finished) << wrk.err.toStdString();
    ASSERT_EQ(wrk.exitCode, 0) << wrk.err.toStdString();
    const QString out = QString::fromUtf8(wrk.out);
    const qint64 requests = resultOf(out, u"requests"_s);
    ASSERT_GT(requests, 100) << out.toStdString();
    EXPECT_EQ(resultOf(out, u"checked"_s), requests) << out.toStdString();
    EXPECT_EQ(resultOf(out, u"bad"_s), 0) << "every page whole: " << out.toStdString();
    for (const QString& error : { u"connect"_s, u"read"_s, u"write"_s, u"status"_s, u"timeout"_s })
        EXPECT_EQ(resultOf(out, error), 0) << error.toStdString() << ": " << out.toStdString();
    // Bounds far from what a fault gives and far from a busy sanitizer build's pace: a GUI thread
    // that waited on the worker would stall for the whole load, and a page left to its time-out
    // takes ten seconds. The pace itself is measured by status_bench.
    EXPECT_LT(resultOf(out, u"p99us"_s), 3000000) << out.toStdString();
    EXPECT_LT(worstGap, 1000) << "the GUI thread's timer was held up by " << worstGap << " ms";
    EXPECT_GE(window->refreshCount() - refreshesBefore, 1) << "the refresh countdown kept running";

    // Once wrk's connections are closed, the window's counts are the worker's.
    const StatusHttpServer& server = web()->server();
    ASSERT_TRUE(ServeUntil([&] { return servedAndShown(server, *web()); }));
    const auto counters = web()->server().counters();
    EXPECT_EQ(web()->RequestCount(), counters.requests);
    EXPECT_EQ(web()->BytesServed(), counters.pageBytes);
    EXPECT_EQ(counters.refused + counters.unavailable + counters.malformed + counters.timedOut, 0u);
    // Requests wrk had under way when it stopped were served, but not counted by wrk.
    EXPECT_GE(qint64(web()->RequestCount()), requests);
    EXPECT_LE(qint64(web()->RequestCount()), requests + 50);
    EXPECT_GE(qint64(counters.pages), requests);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(socketsBefore, 1) << "the listener";
    EXPECT_EQ(tcpSockets(), socketsBefore) << "every connection's socket is closed";

    // Two log lines per request: who asked, and the login.
    QFile log(DailyLog().pathFor(now.date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(quint64(text.count("Server: GET from 127.0.0.1")), web()->RequestCount());
    EXPECT_EQ(quint64(text.count("Server: Authorized Login")), web()->RequestCount());
}

TEST_F(StatusServerTest, SlowClientsLockNoOneOutAndLoadWithoutKeepAliveIsServedWhole)
{
    std::vector<NetTables::TcpRow> rows;
    for (int i = 1; i <= 500; ++i)
        rows.push_back(row(i, 1000 + i));
    showRows(rows, 0);
    TestSettings().wsNeedAuth = true;
    limits.maxConnections = 20;
    limits.connectionsPerAddress = 10;
    program->setStatusServerOptions(u"127.0.0.1"_s, limits, 0);
    toggleServer();
    ASSERT_GT(port(), 0);
    const int socketsBefore = tcpSockets();
    const StatusHttpServer& server = web()->server();

    // Clients of two addresses that never finish their request fill every slot. One more of the
    // first address takes the slot of its own that waited longest; a user who logs in takes the
    // slot of the one that waited longest of all and is served. Each of the others gets 408 and is
    // closed once its request time is over.
    const auto [timedOut, displacedClosed, login] = HttpProbe::ServeWhile([&] {
        std::vector<std::unique_ptr<HttpProbe::Client>> slow;
        for (const char* from : { "127.0.0.2", "127.0.0.3" }) {
            for (int i = 0; i < limits.connectionsPerAddress; ++i) {
                slow.push_back(std::make_unique<HttpProbe::Client>(port(), from));
                slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Ag");
                LiveSockets::waitFor([&] { return server.connections() == int(slow.size()); });
            }
        }
        slow.push_back(std::make_unique<HttpProbe::Client>(port(), "127.0.0.2"));
        slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Ag");
        HttpProbe::Client user(port());
        user.send(HttpProbe::Get("/", "Authorization: Basic cXJ2OnMzY3JldA==\r\n"));
        const auto page = user.read();
        const bool closed = slow[0]->closedByServer() && slow[1]->closedByServer();
        int answered408 = 0;
        for (std::size_t i = 2; i < slow.size(); ++i) {
            const auto reply = slow[i]->read();
            if (reply && reply->status == 408 && slow[i]->closedByServer())
                ++answered408;
        }
        return std::make_tuple(answered408, closed, page ? page->status : 0);
    });
    EXPECT_EQ(login, 200);
    EXPECT_TRUE(displacedClosed) << "the two that waited longest gave up their slots without an answer";
    EXPECT_EQ(timedOut, 2 * limits.connectionsPerAddress - 1);
    ASSERT_TRUE(ServeUntil([&] { return server.connections() == 0; }));

    // Then wrk with a new connection for every request: every one served whole. Five connections:
    // the one that ends may still hold its slot for a moment while its next one comes.
    QTemporaryDir dir;
    const QString script = dir.filePath(u"check.lua"_s);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLoadScript);
    }
    const ProcessRun wrk = RunServing(u"/usr/bin/wrk"_s,
        { u"-t2"_s, u"-c5"_s, u"-d2s"_s, u"--timeout"_s, u"5s"_s, u"-H"_s, u"Connection: close"_s, u"-H"_s,
            u"Authorization: Basic cXJ2OnMzY3JldA=="_s, u"-s"_s, script, url() },
        60000);
    ASSERT_TRUE(wrk.finished) << wrk.err.toStdString();
    ASSERT_EQ(wrk.exitCode, 0) << wrk.err.toStdString();
    const QString out = QString::fromUtf8(wrk.out);
    const qint64 requests = resultOf(out, u"requests"_s);
    ASSERT_GT(requests, 50) << out.toStdString();
    EXPECT_EQ(resultOf(out, u"bad"_s), 0) << out.toStdString();
    for (const QString& error : { u"connect"_s, u"read"_s, u"write"_s, u"status"_s, u"timeout"_s })
        EXPECT_EQ(resultOf(out, error), 0) << error.toStdString() << ": " << out.toStdString();

    ASSERT_TRUE(ServeUntil([&] { return servedAndShown(server, *web()); }));
    const auto counters = server.counters();
    EXPECT_EQ(counters.timedOut, quint64(2 * limits.connectionsPerAddress - 1));
    EXPECT_GE(counters.displaced, 2u) << "and those wrk's new connections took from its closing ones";
    EXPECT_EQ(counters.turnedAway, 0u);
    EXPECT_EQ(web()->RequestCount(), counters.requests);
    EXPECT_EQ(web()->BytesServed(), counters.pageBytes);
    // The user's request, wrk's, and those wrk had under way when it stopped.
    EXPECT_GE(qint64(counters.requests), requests + 1);
    EXPECT_LE(qint64(counters.requests), requests + 1 + 5);
    EXPECT_GE(counters.accepted, counters.requests) << "a connection for every request";
    EXPECT_EQ(tcpSockets(), socketsBefore) << "every connection's socket is closed";
}
