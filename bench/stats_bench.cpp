// stats_bench: one refresh of all five statistics pages from the kernel's own counters (offscreen).
// Prints "refresh <ms>": the median of many refreshes, each reading its files once and updating the
// cells that changed. Also "lights <ms>": one read of the chosen interface's byte counters.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>

#include "toolkit/simpletimer/SimpleTimer.h"
#include "stats/forms/unStats.h"

namespace {

template <typename F> double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TfrmStats window;
    window.statsTimer().setEnabled(false);
    const double refresh = medianMs(200, [&] { window.UpdateAllStats(); });
    const double lights = medianMs(200, [&] { window.readByteCounters(); });
    std::printf("adapter %s\n", qPrintable(window.adapter()));
    std::printf("refresh %.3f\n", refresh);
    std::printf("lights %.3f\n", lights);
    return 0;
}
