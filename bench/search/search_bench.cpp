// One search answered by 1,000 simulated devices (run_search_bench.sh starts them in a network
// namespace). Reports the CPU the process spent over the whole search against its 50 ms goal,
// and how long after the collection window closed NetworkSearch returned, against 20 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "bench/support/bench_report.h"
#include "platform/core/tick_count.h"
#include "tests/search/netns_guard.h"
#include "vexorlib.h"
#include "vexorlib/search/search_engine_access.h"

namespace {

constexpr int kDevices = 1000;
constexpr int kResponseMs = 1000;
constexpr double kCpuGoalMs = 50;
constexpr double kReturnGoalMs = 20;

double g_cpuMs = -1;     // per search, over the runs
double g_returnMs = -1;  // from the window's end to the return, over the runs

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_SearchThousandDevices(benchmark::State& state) {
    double cpuTotal = 0;
    double returnTotal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuMs();
        const int found = NetworkSearch("_pkg._sub", SEARCH_UNICAST, kResponseMs);
        const std::uint32_t returned = platform::TickCount();
        const double cpu = CpuMs() - cpuStart;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        std::set<std::string> paths;
        for (int i = 0; i < found; ++i) paths.insert(GetNetworkItem(i)->path);
        if (found != kDevices || static_cast<int>(paths.size()) != kDevices) {
            state.SkipWithError(("found " + std::to_string(found) + " records, " +
                                 std::to_string(paths.size()) + " distinct; want 1000 each")
                                    .c_str());
            return;
        }
        cpuTotal += cpu;
        returnTotal += static_cast<std::int32_t>(returned - vexor::SearchEngine()->LastWindowEnd());
    }
    const double n = static_cast<double>(state.iterations());
    g_cpuMs = cpuTotal / n;
    g_returnMs = returnTotal / n;
    state.counters["devices"] = kDevices;
}
BENCHMARK(BM_SearchThousandDevices)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string refusal = vexor::test::WhyNotSafeToSearch();
    if (!refusal.empty()) return bench::Failed("refusing to run: " + refusal);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reporter.errors.empty()) return bench::Failed(reporter.errors.front());
    if (g_cpuMs < 0) return 0;  // a filter left it out
    bench::ReportFigure("search: 1,000 answers, CPU over the whole search", g_cpuMs, "ms",
                        kCpuGoalMs, bench::Better::Lower);
    bench::ReportFigure("search: return after the collection window closed", g_returnMs, "ms",
                        kReturnGoalMs, bench::Better::Lower);
    return 0;
}
