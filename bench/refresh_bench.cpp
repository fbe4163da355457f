// Headless refresh benchmark: polls the real TCP table (with owning processes and listening rows)
// into the connection list and prints the median time of a cold refresh (empty list, fresh table
// source, as at program start) and of a steady refresh (nothing changed), in milliseconds:
//     cold <ms>
//     steady <ms>
// Usage: refresh_bench [--runs N]   (default 11 runs of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QCoreApplication>

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ConnectionEvents.h"
#include "core/ConnectionTable.h"
#include "core/NameSource.h"
#include "core/Settings.h"
#include "platform/NetTables.h"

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 11;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    Settings.useAdvApi = true;
    Settings.showlistens = true;
    Settings.showUDPs = false;
    Settings.lDoLog = false;

    AddressesOnly names;
    NoConnectionEvents events;
    ConnectionTable table(ConnectionList, names, events);
    std::vector<double> cold;
    std::vector<double> steady;
    for (int i = 0; i < runs; ++i) {
        // Cold: an empty list and a new table source with no socket owners known yet.
        auto source = NetTables::makeLinuxSource();
        table.setSource(source.get());
        ConnectionList.Clear();
        cold.push_back(timeRefresh(table));
        table.setSource(nullptr);
    }
    const int rows = ConnectionList.Count();
    ConnectionList.Clear();
    table.RefreshConnections(); // fills the list and the default source's owner cache
    for (int i = 0; i < runs; ++i)
        steady.push_back(timeRefresh(table));

    std::fprintf(stderr, "rows %d (last cold refresh), %d (steady), %d runs\n", rows, ConnectionList.Count(), runs);
    std::printf("cold %.1f\nsteady %.1f\n", median(cold), median(steady));
    return 0;
}
