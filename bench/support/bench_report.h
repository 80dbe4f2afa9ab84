// What every benchmark prints about itself, in lines tools/bench collects into one table:
//   figure: <what> = <value> <unit> (goal <op> <goal>)[ below goal]
// and a reporter that keeps the median time of each benchmark and notices runs that failed.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench {

enum class Better { Higher, Lower };

// Prints one figure beside its goal; true when the goal is met.
inline bool ReportFigure(const std::string& what, double value, const char* unit, double goal,
                         Better better) {
    const auto meets = [&](double v) { return better == Better::Higher ? v >= goal : v <= goal; };
    const bool met = meets(value);
    // Two decimals, or four where two would show a miss as the goal itself.
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.2f", value);
    if (meets(std::strtod(shown, nullptr)) != met)
        std::snprintf(shown, sizeof shown, "%.4f", value);
    std::printf("figure: %s = %s %s (goal %s %.2f)%s\n", what.c_str(), shown, unit,
                better == Better::Higher ? ">=" : "<=", goal, met ? "" : " below goal");
    std::fflush(stdout);
    return met;
}

// A benchmark that could not measure (a peer that did not start, data that arrived corrupted):
// says so; the program then exits non-zero.
inline int Failed(const std::string& why) {
    std::printf("FAILED: %s\n", why.c_str());
    std::fflush(stdout);
    return 1;
}

// For ComputeStatistics("min", bench::Min): the fastest repetition, which a busy machine does not
// slow down as it does the median.
inline double Min(const std::vector<double>& v) {
    double m = v.empty() ? 0 : v.front();
    for (double x : v) m = x < m ? x : m;
    return m;
}

// For Apply(bench::TimedRuns<N>): N repetitions of one manually timed run each (a process start,
// a connect), reported in milliseconds as their statistics together with the fastest.
template <int N>
void TimedRuns(benchmark::internal::Benchmark* b) {
    b->Iterations(1)
        ->Repetitions(N)
        ->ComputeStatistics("min", Min)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred)
                errors.push_back(run.benchmark_name() + ": " + run.error_message);
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.aggregate_name == "median" || run.run_type == Run::RT_Iteration) {
                times[name] = run.GetAdjustedRealTime();
            }
            if (run.aggregate_name == "min") best[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // by benchmark name without the aggregate suffix
    // The fastest repetition, of benchmarks that compute the statistic "min" (see Min above).
    std::map<std::string, double> best;
    std::vector<std::string> errors;
};

}  // namespace bench
