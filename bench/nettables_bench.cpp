// Times the socket table reads alone, the part of a refresh that talks to the kernel.
// Prints "cold <ms>" (a new source: owners found by walking /proc) and "steady <ms>" (the same
// source again with nothing changed: one netlink dump per family, owners from the cache), each the
// median of the runs, plus the row count. Run it next to `ss -tan` with connfarm holding connections.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/NetTables.h"

namespace {

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timeMs(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    NetTables::TcpTable table;
    std::vector<double> cold, steady;
    for (int i = 0; i < runs; ++i) {
        auto source = NetTables::makeLinuxSource();
        cold.push_back(timeMs([&] { source->readTcp(table, true); }));
        source->readTcp(table, true);
        steady.push_back(timeMs([&] { source->readTcp(table, true); }));
    }
    std::printf("rows %zu\ncold %.2f\nsteady %.2f\n", table.rows.size(), medianMs(cold), medianMs(steady));
    return table.ok() ? 0 : 1;
}
