// The name cache at scale, against an instant fake resolver:
// - 100,000 look-ups of cached addresses (must cost O(1) each: hash index, no scan);
// - 10,000 new addresses queued (pending lines plus lookup jobs) and drained by the bounded pool;
// - repeated short port names through the port-name cache;
// - the recognized names of a 10 MB qrvfnames.ini applied to 20,000 rows, as each refresh does
//   (the file unchanged, so only the matching), and the first apply that also reads the file.
#include <memory>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "core/Connection.h"
#include "framework/IniFile.h"
#include "names/LookupCache.h"
#include "names/RecognizedNames.h"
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

// A names file of about 10 MB: every eighth entry partial (an address prefix or a host's last
// labels), the others exact (an address or a host name), so a fair share of the rows match.
QString writeNamesFile(const QString& path)
{
    QByteArray text;
    int i = 0;
    while (text.size() < 10 * 1024 * 1024) {
        const bool partial = i % 8 == 7;
        QString host = u"host-%1.net%2.example"_s.arg(i).arg(i % 97);
        QString ip = addressOf(i * 3);
        if (partial) {
            ip = u"10.%1."_s.arg(i % 251);
            host = u".net%1.example"_s.arg(i % 89);
        }
        text += u"[Friendly name number %1]\r\nHostname=%2\r\nIP=%3\r\npartial=%4\r\n"_s.arg(i)
                    .arg(i % 3 == 0 ? u"quorvelEmptyString"_s : host,
                        i % 3 == 1 ? u"quorvelEmptyString"_s : ip)
                    .arg(partial ? 1 : 0)
                    .toUtf8();
        ++i;
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Rows as a busy machine has them: most name nothing in the file (the whole file is tried for
// each of them), one in 25 an exact entry's host, one in 50 a partial entry's domain.
std::vector<std::unique_ptr<TConnection>> namedRows(int n)
{
    std::vector<std::unique_ptr<TConnection>> rows;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<TConnection>();
        c->RemoteIP = u"198.51.%1.%2"_s.arg((i >> 8) & 255).arg(i & 255);
        if (i % 25 == 0)
            c->setResolvedRemoteHost(u"host-%1.net%2.example"_s.arg(i * 5 + 2).arg((i * 5 + 2) % 97));
        else if (i % 50 == 1)
            c->setResolvedRemoteHost(u"cdn-%1.net%2.example"_s.arg(i).arg(i % 89));
        else
            c->setResolvedRemoteHost(u"client-%1.isp.example"_s.arg(i));
        c->Recognized = u"???"_s;
        rows.push_back(std::move(c));
    }
    return rows;
}

void BM_RecognizedNamesRefresh(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = writeNamesFile(dir.filePath(u"qrvfnames.ini"_s));
    IniFile ini(file);
    FriendlyNames names(ini);
    const auto rows = namedRows(static_cast<int>(state.range(0)));
    names.ApplyFriendlyNames(rows); // reads the file once
    for (auto _ : state)
        names.ApplyFriendlyNames(rows);
    state.counters["entries"] = double(names.FriendlyNamesList().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecognizedNamesRefresh)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecognizedNamesFirstApply(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = writeNamesFile(dir.filePath(u"qrvfnames.ini"_s));
    const auto rows = namedRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        IniFile ini(file);
        FriendlyNames names(ini);
        names.ApplyFriendlyNames(rows);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecognizedNamesFirstApply)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
