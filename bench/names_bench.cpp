// The name cache at scale, against an instant fake resolver:
// - 100,000 look-ups of cached addresses (must cost O(1) each: hash index, no scan);
// - 10,000 new addresses queued (pending lines plus lookup jobs) and drained by the bounded pool;
// - repeated short port names through the port-name cache.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "names/LookupCache.h"
#include "names/readport.h"

using namespace Qt::StringLiterals;

namespace {

QString addressOf(int i)
{
    return u"10.%1.%2.%3"_s.arg((i >> 16) & 255).arg((i >> 8) & 255).arg(i & 255);
}

NameCache::Options instantResolver()
{
    NameCache::Options o;
    o.resolver = [](const QString& ip) -> QString { return u"host-"_s + ip; };
    return o;
}

void waitIdle(NameCache& cache)
{
    while (cache.pendingLookups() > 0) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    QCoreApplication::processEvents();
}

void BM_CachedLookups(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"cache.dat"_s);
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < n; ++i)
            f.write((addressOf(i) + u"=host-"_s + addressOf(i) + u"\r\n"_s).toUtf8());
    }
    NameCache cache(instantResolver());
    cache.load(file);
    std::vector<QString> ips;
    for (int i = 0; i < n; ++i)
        ips.push_back(addressOf((i * 7919) % n));
    for (auto _ : state) {
        for (const QString& ip : ips)
            benchmark::DoNotOptimize(cache.ResolveHostName(ip));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CachedLookups)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QueueNewAddresses(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        NameCache cache(instantResolver());
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(cache.ResolveHostName(addressOf(i)));
        state.PauseTiming();
        waitIdle(cache);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QueueNewAddresses)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_QueueAndDrain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        NameCache cache(instantResolver());
        for (int i = 0; i < n; ++i)
            cache.ResolveHostName(addressOf(i));
        waitIdle(cache);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QueueAndDrain)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PortShortNameHits(benchmark::State& state)
{
    PortShortNameCache cache { QString() };
    std::vector<QString> ports;
    for (int p = 0; p < 1000; ++p)
        ports.push_back(QString::number(p));
    for (const QString& p : ports)
        cache.GetPortShortName(p);
    for (auto _ : state) {
        for (const QString& p : ports)
            benchmark::DoNotOptimize(cache.GetPortShortName(p));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ports.size()));
}
BENCHMARK(BM_PortShortNameHits);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
