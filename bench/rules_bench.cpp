// CheckRules with 20 rules over 10,000 to 40,000 connections, and a burst of as many connection
// events: the times must grow linearly (the report's complexity lines should read O(N)).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ConnectionList.h"
#include "core/ConnectionEvents.h"
#include "framework/Clock.h"
#include "rules/RuleEngine.h"
#include "rules/RuleActions.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"

namespace {

void fillConnections(TConnectionList& list, int count)
{
    const qint64 now = Clock::tickCount();
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<TConnection>();
        const int host = i % 5000; // up to 5,000 hosts with several rows each
        row->RemoteIP = QStringLiteral("10.%1.%2.%3").arg(host / 65536).arg((host / 256) % 256).arg(host % 256);
        row->RemoteHost = QStringLiteral("host%1.example.net").arg(host);
        row->LocalPort = 30000 + i % 20000;
        row->RemotePort = (i % 7 == 0) ? 443 : 80;
        row->Key = TConnKey{static_cast<quint32>(i), static_cast<quint16>(row->RemotePort),
                            static_cast<quint16>(row->LocalPort)};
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
        case 0: r->ipTrig = QStringLiteral("anyone"); r->connectionsTrig = 9; break;   // per-host counts
        case 1: r->ipTrig = QStringLiteral("host1234."); r->rportTrig = 443; break;   // substring of names
        case 2: r->ipTrig = QStringLiteral("anyone"); r->prcTrig = QStringLiteral("PROC29"); r->timeTrig = 500; break;
        case 3: r->ipTrig = QStringLiteral("10.0.9."); r->lportTrig = 31000; break;
        default: r->ipTrig = QStringLiteral("nomatch.invalid"); break;
        }
        r->msgAlertTxt = QStringLiteral("Alert %1").arg(n);
        rules.Add(std::move(r));
    }
}

// Rule actions that do nothing; the process names come from the rows.
class QuietActions final : public RuleActions {
public:
    void showStatus(const QString&) override {}
    bool viewBarOpen() override { return false; }
    void addViewBarEvent(const QString&) override {}
    bool trayIconVisible() override { return false; }
    void showTrayBalloon(const QString&, const QString&) override {}
    void hideTrayBalloon() override {}
    void setTrayHint(const QString&) override {}
    void startTrayFlash() override {}
    void stopTrayFlash() override {}
    KillResult killConnection(const TConnKey&) override { return false; }
    ActionResult killSelectedRow() override { return ActionResult::NotAvailable; }
    QString processNameOf(const TConnection& row) override { return row.ProcessName; }
    ActionResult sendRuleEmail(const TRule&, const TConnection&, std::function<void(bool)>) override
    {
        return ActionResult::NotAvailable;
    }
    ActionResult showLookupTools(const QString&, const QString&) override { return ActionResult::NotAvailable; }
    ActionResult runLookupTool(int, const QString&) override { return ActionResult::NotAvailable; }
    ActionResult playSound(const QString&) override { return ActionResult::NotAvailable; }
    ActionResult banishHost(const QString&) override { return ActionResult::NotAvailable; }
    ActionResult editRule(TRule&, const QString&) override { return ActionResult::NotAvailable; }
    ActionResult editRules() override { return ActionResult::NotAvailable; }
    ActionResult showAlertWindow(int) override { return ActionResult::NotAvailable; }
    ActionResult rebuildLogsMenu() override { return ActionResult::NotAvailable; }
};

void BM_CheckRules(benchmark::State& state)
{
    QuietActions actions;
    NoConnectionEvents events;
    TConnectionList list;
    fillConnections(list, static_cast<int>(state.range(0)));
    TRuleList rules;
    fillRules(rules);
    for (auto _ : state) {
        CheckRules(list, rules, actions, events);
        AlertList.Clear();
    }
    state.SetComplexityN(state.range(0));
    state.counters["rows/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// A first refresh's burst of connection events: recording must stay linear in the number of events.
void BM_EventBurst(benchmark::State& state)
{
    const QString text = QStringLiteral("host.example.net\r\nProcess: firefox");
    QuietActions actions;
    for (auto _ : state) {
        RecentMessages.clear();
        for (int i = 0; i < state.range(0); ++i)
            AddConnectionEvent(QStringLiteral("New Connection"), text, actions);
        benchmark::DoNotOptimize(RecentMessages.length());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_EventBurst)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CheckRules)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
