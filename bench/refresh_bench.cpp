// Headless refresh benchmark: polls the real TCP table (with owning processes and listening rows)
// into the connection list and prints the median time of a cold refresh (empty list, fresh table
// source, as at program start) and of a steady refresh (nothing changed), in milliseconds:
//     cold <ms>
//     steady <ms>
// With --filter N it then times a steady refresh of N scripted rows without and with three filter
// row texts applied (a port range, a hide and a contains filter), and the filter alone:
//     filter-rows <N>
//     unfiltered <ms>
//     filtered <ms>
//     filter-only <ms>
// Usage: refresh_bench [--runs N] [--filter N]   (default 11 runs of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QCoreApplication>

#include <QtEndian>

#include "core/ConnectionFilter.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ConnectionEvents.h"
#include "core/ConnectionTable.h"
#include "core/NameSource.h"
#include "core/Settings.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/TestSettings.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double timeRefresh(ConnectionTable& table)
{
    const auto start = std::chrono::steady_clock::now();
    table.RefreshConnections();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

template <typename F> double timeMs(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// A steady refresh of `count` scripted established rows, then the same with the filter row's
// texts applied after it as the main window does: the filter's cost must stay a small part.
void filterBench(int count, int runs, ConnectionTable& table, NameSource& names)
{
    NetTables::FakeNetTableSource fake;
    fake.advApi = false;
    fake.tcp.rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        NetTables::TcpRow r;
        r.state = NetTables::kTcpEstablished;
        r.localAddr = qToBigEndian<quint32>(0x7F000001);
        r.localPort = qToBigEndian<quint16>(quint16(20000 + i % 40000));
        r.remoteAddr = qToBigEndian<quint32>(0x0A000000u + quint32(i / 7));
        r.remotePort = qToBigEndian<quint16>(quint16(1 + i % 7));
        fake.tcp.rows.push_back(r);
    }
    TestSettings().useAdvApi = false;
    TestSettings().showlistens = false;
    table.setSource(&fake);
    ConnectionList().Clear();
    table.RefreshConnections();

    ConnectionFilter filter;
    filter.setText(2, QStringLiteral("25000-55000")); // Local Port range
    filter.setText(1, QStringLiteral("%10.0.1")); // Remote Addr hide
    filter.setText(4, QStringLiteral("estab")); // Status contains
    std::vector<double> unfiltered;
    std::vector<double> filtered;
    std::vector<double> filterOnly;
    for (int i = 0; i < runs; ++i) {
        unfiltered.push_back(timeMs([&] { table.RefreshConnections(); }));
        filtered.push_back(timeMs([&] {
            table.RefreshConnections();
            filter.apply(ConnectionList(), names, Settings());
        }));
        filterOnly.push_back(timeMs([&] { filter.apply(ConnectionList(), names, Settings()); }));
    }
    std::fprintf(stderr, "filter: %d rows, %d shown\n", ConnectionList().Count(), filter.rowCount());
    std::printf("filter-rows %d\nunfiltered %.1f\nfiltered %.1f\nfilter-only %.2f\n",
        ConnectionList().Count(), median(unfiltered), median(filtered), median(filterOnly));
    table.setSource(nullptr);
    ConnectionList().Clear();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Owned<SettingsValues> settings; // the settings of this run
    int runs = 11;
    int filterRows = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc)
            filterRows = std::max(1, std::atoi(argv[++i]));
    }
    TestSettings().useAdvApi = true;
    TestSettings().showlistens = true;
    TestSettings().showUDPs = false;
    TestSettings().lDoLog = false;

    AddressesOnly names;
    NoConnectionEvents events;
    ConnectionTable table(settings.get(), names, events);
    std::vector<double> cold;
    std::vector<double> steady;
    for (int i = 0; i < runs; ++i) {
        // Cold: an empty list and a new table source with no socket owners known yet.
        auto source = NetTables::makeLinuxSource();
        table.setSource(source.get());
        ConnectionList().Clear();
        cold.push_back(timeRefresh(table));
        table.setSource(nullptr);
    }
    const int rows = ConnectionList().Count();
    ConnectionList().Clear();
    table.RefreshConnections(); // fills the list and the default source's owner cache
    for (int i = 0; i < runs; ++i)
        steady.push_back(timeRefresh(table));

    std::fprintf(
        stderr, "rows %d (last cold refresh), %d (steady), %d runs\n", rows, ConnectionList().Count(), runs);
    std::printf("cold %.1f\nsteady %.1f\n", median(cold), median(steady));
    if (filterRows > 0)
        filterBench(filterRows, runs, table, names);
    return 0;
}
