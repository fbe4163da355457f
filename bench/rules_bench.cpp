// CheckRules with 20 rules over 10,000 to 40,000 connections, with program and URL actions, and a
// burst of as many connection events: the times must grow linearly (the report's complexity lines
// should read O(N)).
//
// BM_KillRule: one rule check whose kill rule closes real loopback connections (1 in 20 of the
// rows: 2,000 among 40,000) through the real connection table, then prints
//     kill <ms>
// the median time of that check at 40,000 rows. Closing needs CAP_NET_ADMIN; without it the line
// says so instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>

#include "core/ConnectionList.h"
#include "rules/RulesData.h"
#include "core/ConnectionEvents.h"
#include "core/ConnectionTable.h"
#include "core/NameSource.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "platform/Capabilities.h"
#include "platform/NetTables.h"
#include "rules/RuleEngine.h"
#include "rules/RuleActions.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/TestSettings.h"

namespace {

void fillConnections(TConnectionList& list, int count)
{
    const qint64 now = Clock::tickCount();
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<TConnection>();
        const int host = i % 5000; // up to 5,000 hosts with several rows each
        row->RemoteIP
            = QStringLiteral("10.%1.%2.%3").arg(host / 65536).arg((host / 256) % 256).arg(host % 256);
        row->RemoteHost = QStringLiteral("host%1.example.net").arg(host);
        row->LocalPort = 30000 + i % 20000;
        row->RemotePort = (i % 7 == 0) ? 443 : 80;
        row->Key = TConnKey { static_cast<quint32>(i), static_cast<quint16>(row->RemotePort),
            static_cast<quint16>(row->LocalPort) };
        row->ProcessID = static_cast<quint32>(1000 + i % 300);
        row->ProcessName = QStringLiteral("proc%1").arg(i % 300);
        row->FirstSeenTick = now - (i % 600) * 1000;
        list.Add(std::move(row));
    }
}

void fillRules(TRuleList& rules)
{
    for (int n = 0; n < 20; ++n) {
        auto r = std::make_unique<TRule>();
        r->enabled = true;
        switch (n % 5) {
        case 0:
            r->ipTrig = QStringLiteral("anyone");
            r->connectionsTrig = 9;
            break; // per-host counts
        case 1:
            r->ipTrig = QStringLiteral("host1234.");
            r->rportTrig = 443;
            break; // substring of names
        case 2:
            r->ipTrig = QStringLiteral("anyone");
            r->prcTrig = QStringLiteral("PROC29");
            r->timeTrig = 500;
            break;
        case 3:
            r->ipTrig = QStringLiteral("10.0.9.");
            r->lportTrig = 31000;
            break;
        default:
            r->ipTrig = QStringLiteral("nomatch.invalid");
            break;
        }
        r->msgAlertTxt = QStringLiteral("Alert %1").arg(n);
        rules.Add(std::move(r));
    }
}

// Rule actions that do nothing; the process names come from the rows.
class QuietActions final : public RuleActions {
public:
    void showStatus(const QString&) override { }
    bool viewBarOpen() override { return false; }
    void addViewBarEvent(const QString&) override { }
    bool trayIconVisible() override { return false; }
    void showTrayBalloon(const QString&, const QString&) override { }
    void hideTrayBalloon() override { }
    void setTrayHint(const QString&) override { }
    void startTrayFlash() override { }
    void stopTrayFlash() override { }
    KillResult killConnection(const TConnKey& key) override
    {
        if (!table)
            return false;
        int error = 0;
        const bool ok = table->KillConnection(key, &error);
        if (!ok)
            lastError = error;
        return { ok, KillFailureText(error) };
    }
    ActionResult killSelectedRow() override { return ActionResult::NotAvailable; }
    QString processNameOf(const TConnection& row) override { return row.ProcessName; }
    ActionResult sendRuleEmail(const RuleEmail&, MailDone) override { return ActionResult::NotAvailable; }
    ActionResult showLookupTools(const QString&, const QString&) override
    {
        return ActionResult::NotAvailable;
    }
    ActionResult runLookupTool(int, const QString&, QObject*) override { return ActionResult::NotAvailable; }
    ActionResult playSound(const QString&) override { return ActionResult::NotAvailable; }
    ActionResult banishHost(const QString&, QString&) override { return ActionResult::NotAvailable; }
    ActionResult editRule(TRule&, const QString&, QObject*) override { return ActionResult::NotAvailable; }
    ActionResult editRules() override { return ActionResult::NotAvailable; }
    ActionResult showAlertWindow(int) override { return ActionResult::NotAvailable; }
    ActionResult rebuildLogsMenu() override { return ActionResult::NotAvailable; }

    ConnectionTable* table = nullptr; // where kills go (none: they fail)
    int lastError = 0;
};

// Counts what the rules would start or open; starts nothing.
class CountingLauncher final : public Launcher {
public:
    bool startDetached(const QString&, const QStringList&) override
    {
        ++starts;
        return true;
    }
    Started startDetachedIn(const QString&, const QStringList&, const QString&) override
    {
        ++starts;
        return { 0, QStringLiteral("the benchmark starts nothing") };
    }
    bool openUrl(const QUrl&) override
    {
        ++opens;
        return true;
    }
    int starts = 0;
    int opens = 0;
};

void BM_CheckRules(benchmark::State& state)
{
    QuietActions actions;
    NoConnectionEvents events;
    TConnectionList list;
    fillConnections(list, static_cast<int>(state.range(0)));
    RulesData data;
    TRuleList& rules = data.Rules;
    fillRules(rules);
    for (auto _ : state) {
        CheckRules(list, data, Settings(), actions, events);
        data.Alerts.Clear();
    }
    state.SetComplexityN(state.range(0));
    state.counters["rows/s"]
        = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// A first refresh's burst of connection events: recording must stay linear in the number of events.
void BM_EventBurst(benchmark::State& state)
{
    const QString text = QStringLiteral("host.example.net\r\nProcess: firefox");
    QuietActions actions;
    RulesData data;
    for (auto _ : state) {
        data.Recent.clear();
        for (int i = 0; i < state.range(0); ++i)
            AddConnectionEvent(data, Settings(), QStringLiteral("New Connection"), text, actions);
        benchmark::DoNotOptimize(data.Recent.length());
    }
    state.SetComplexityN(state.range(0));
}

// Every row matched by rules with a program, a URL and a sound file to open: the starts and opens
// are capped per rule and check, so the cost stays that of the matching.
void BM_CheckRulesWithActions(benchmark::State& state)
{
    QuietActions actions;
    NoConnectionEvents events;
    CountingLauncher launcher;
    Launcher::setInstance(&launcher);
    TConnectionList list;
    fillConnections(list, static_cast<int>(state.range(0)));
    RulesData data;
    TRuleList& rules = data.Rules;
    for (int n = 0; n < 4; ++n) {
        auto r = std::make_unique<TRule>();
        r->enabled = true;
        r->ipTrig = n % 2 ? QStringLiteral("anyone") : QStringLiteral(".example.net");
        r->runProg = QStringLiteral("/usr/bin/true --rule %1").arg(n);
        r->runURL = QStringLiteral("https://example.com/rule%1").arg(n);
        r->playWav = QStringLiteral("/usr/share/sounds/rule%1.ogg").arg(n);
        rules.Add(std::move(r));
    }
    for (auto _ : state) {
        CheckRules(list, data, Settings(), actions, events);
        data.Alerts.Clear();
    }
    Launcher::setInstance(nullptr);
    state.SetComplexityN(state.range(0));
    state.counters["starts/check"]
        = benchmark::Counter(double(launcher.starts), benchmark::Counter::kAvgIterations);
    state.counters["opens/check"]
        = benchmark::Counter(double(launcher.opens), benchmark::Counter::kAvgIterations);
}

// Real loopback connections for the kill rule: a listener and `count` connected pairs.
class LoopbackConnections {
public:
    ~LoopbackConnections() { closeAll(); }

    // Opens count connections to the listener; false (with errno) when a step failed.
    bool open(int count)
    {
        if (m_listener < 0) {
            m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a = address(0);
            socklen_t len = sizeof a;
            if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
                || ::listen(m_listener, 4096) != 0
                || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
                return false;
            m_port = ntohs(a.sin_port);
        }
        const sockaddr_in to = address(m_port);
        for (int i = 0; i < count; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (client < 0)
                return false;
            m_fds.push_back(client);
            if (::connect(client, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
                return false;
            const int server = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (server < 0)
                return false;
            m_fds.push_back(server);
        }
        return true;
    }
    void closeAll()
    {
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }
    void closeListener()
    {
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }
    int port() const { return m_port; }

private:
    static sockaddr_in address(int port)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fds;
};

constexpr int kKillShare = 20; // one row in 20 is a real connection the rule closes
std::map<int, std::vector<double>> g_killMs; // per number of rows: the time of each check
QString g_killProblem;
QByteArray g_killProblemText; // the skip message: the library keeps the pointer, not a copy

void skipKill(benchmark::State& state, const QString& why)
{
    g_killProblem = why;
    g_killProblemText = why.toLocal8Bit();
    state.SkipWithError(g_killProblemText.constData());
}

// Rows that no rule matches, up to `total` rows in the list (keys far from any loopback row).
void fillOthers(TConnectionList& list, int total)
{
    for (int i = 0; list.Count() < total; ++i) {
        auto row = std::make_unique<TConnection>();
        const quint32 addr = 0x0A000000u + quint32(i / 512); // 10.x.y.z
        row->Key = TConnKey { qToBigEndian(addr), qToBigEndian(quint16(443)),
            qToBigEndian(quint16(20000 + i % 512)), 0, TConnKey::kTcp };
        row->RemoteIP = AddrToText(row->Key.remoteAddr);
        row->RemoteHost = row->RemoteIP;
        row->RemotePort = 443;
        row->LocalPort = 20000 + i % 512;
        row->setState(NetTables::kTcpEstablished);
        if (list.FindByKey(row->Key))
            continue;
        list.Add(std::move(row));
    }
}

void BM_KillRule(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const int kills = total / kKillShare;
    if (!Capabilities::holds(Capabilities::Cap::NetAdmin)) {
        skipKill(state,
            QStringLiteral("closing connections needs CAP_NET_ADMIN, which this process does not hold"));
        return;
    }
    TestSettings().useAdvApi = false; // the owners play no part in the close
    TestSettings().showlistens = false;
    TestSettings().showUDPs = false;
    TestSettings().autoresolve = false;
    TestSettings().lDoLog = false;
    QuietActions actions;
    NoConnectionEvents events;
    AddressesOnly names;
    ConnectionTable table(Settings(), names, events);
    TConnectionList& list = table.list();
    actions.table = &table;
    LoopbackConnections conns;
    RulesData data;
    TRuleList& rules = data.Rules;
    // The usual twenty, tested against every row; local port 1 keeps them off the system's own
    // loopback rows, whose number this bench does not control.
    fillRules(rules);
    for (int n = 0; n < rules.Count(); ++n)
        rules.Items(n)->lportTrig = 1;
    auto kill = std::make_unique<TRule>();
    kill->enabled = true;
    kill->ipTrig = QStringLiteral("127.0.0.1");
    kill->killConn = true;
    rules.Add(std::move(kill));

    for (auto _ : state) {
        state.PauseTiming();
        if (!conns.open(kills)) {
            skipKill(state,
                QStringLiteral("could not open the loopback connections: ") + NetTables::errorText(errno));
            break;
        }
        list.Clear();
        table.RefreshConnections();
        // Only the client ends match: their remote port is the listener's.
        rules.Items(rules.Count() - 1)->rportTrig = conns.port();
        fillOthers(list, total);
        actions.lastError = 0;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        CheckRules(list, data, Settings(), actions, events);
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        int killed = 0;
        int failed = 0;
        for (const auto& row : list) {
            killed += row->RuleIcon == 0 ? 1 : 0;
            failed += row->RuleIcon == 1 ? 1 : 0;
        }
        data.Alerts.Clear();
        conns.closeAll();
        if (failed > 0 || killed < kills) {
            skipKill(state,
                QStringLiteral("%1 of %2 closes failed: %3")
                    .arg(kills - killed)
                    .arg(kills)
                    .arg(KillFailureText(actions.lastError)));
            break;
        }
        g_killMs[total].push_back(ms);
        state.ResumeTiming();
    }
    conns.closeListener();
    state.counters["kills"] = kills;
}

} // namespace

BENCHMARK(BM_EventBurst)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CheckRules)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CheckRulesWithActions)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
// No complexity line: the library cannot fit one when every run was skipped (no CAP_NET_ADMIN);
// main prints the time per row at each size instead.
BENCHMARK(BM_KillRule)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    Owned<SettingsValues> settings; // the settings the checks read
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The line a script reads: the median rule check that closes 2,000 connections among 40,000
    // rows; before it, on stderr, the median at each size and its cost per 1,000 rows (linear: equal).
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (const auto& [rows, times] : g_killMs)
        std::fprintf(stderr, "kill %d rows, %d closes: %.1f ms (%.2f ms per 1,000 rows)\n", rows,
            rows / kKillShare, median(times), median(times) * 1000.0 / rows);
    std::fflush(stderr);
    if (g_killMs.count(40000))
        std::printf("kill %.1f\n", median(g_killMs[40000]));
    else if (!g_killProblem.isEmpty())
        std::printf("kill not measured: %s\n", g_killProblem.toLocal8Bit().constData());
    return 0;
}
