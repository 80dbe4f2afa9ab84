// Process start to the main window's first paint, off-screen: the program (its library loaded,
// preferences read, pages built) and, beside it, a bare Qt dialog of the same shape started the
// same way. Each start is one process: the clock runs from just before the spawn until the child
// reports the moment its first frame was painted (mxbeacon-first-paint).
//
// Goal: the program paints its first frame within 300 ms (its fastest start). Exits 1 when a
// start cannot be measured.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/support/bench_report.h"

extern char** environ;

namespace {

constexpr double kGoalMs = 300;

QTemporaryDir* g_home = nullptr;
std::string g_error;

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// One start of the child; the milliseconds to its first paint, or a negative value (g_error says
// why).
double OneStartMs(bool reference) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        g_error = "no pipe";
        return -1;
    }
    const QByteArray errPath = QFile::encodeName(g_home->filePath(QStringLiteral("child.err")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char program[] = FIRST_PAINT_CHILD;
    char referenceArg[] = "--reference";
    char* argv[] = {program, reference ? referenceArg : nullptr, nullptr};

    pid_t pid = 0;
    const long long start = MonotonicNs();
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        g_error = std::string("cannot start ") + program;
        return -1;
    }
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) break;
        if (text.size() < 256) text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    char* end = nullptr;
    const long long painted = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || painted <= start || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile err(QString::fromLocal8Bit(errPath));
        err.open(QIODevice::ReadOnly);
        g_error = std::string(reference ? "reference" : "program") +
                  " did not report its first paint (exit status " + std::to_string(status) +
                  "): " + err.readAll().right(600).toStdString();
        return -1;
    }
    return static_cast<double>(painted - start) / 1e6;
}

void Start(benchmark::State& state, bool reference) {
    for (auto _ : state) {
        const double ms = OneStartMs(reference);
        if (ms < 0) {
            state.SkipWithError(g_error.c_str());
            return;
        }
        state.SetIterationTime(ms / 1000);
    }
}

void BM_ProgramFirstPaint(benchmark::State& state) {
    Start(state, false);
}
void BM_ReferenceFirstPaint(benchmark::State& state) {
    Start(state, true);
}
// One start per repetition (a start before them warms the file cache). The figure takes the
// fastest of eleven: a loaded machine stretches single starts by a hundred milliseconds and more.
BENCHMARK(BM_ReferenceFirstPaint)->Apply(bench::TimedRuns<11>);
BENCHMARK(BM_ProgramFirstPaint)->Apply(bench::TimedRuns<11>);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return bench::Failed("no temporary directory");
    g_home = &home;
    // Off-screen, with preferences of their own (the program writes its .ini when it closes).
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()).constData(), 1);
    if (OneStartMs(false) < 0) return bench::Failed(g_error);  // warms the caches

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reporter.errors.empty()) return bench::Failed(reporter.errors.front());
    const auto program = reporter.best.find("BM_ProgramFirstPaint");
    const auto reference = reporter.best.find("BM_ReferenceFirstPaint");
    if (program == reporter.best.end() || reference == reporter.best.end())
        return bench::Failed("a start was not measured");

    std::printf("\nmedians: program %.1f ms, bare Qt dialog %.1f ms\n",
                reporter.times["BM_ProgramFirstPaint"], reporter.times["BM_ReferenceFirstPaint"]);
    std::printf("fastest: bare Qt dialog of the same shape %.1f ms; the program adds %.1f ms\n",
                reference->second, program->second - reference->second);
    bench::ReportFigure("startup: process start to the main window's first paint", program->second,
                        "ms", kGoalMs, bench::Better::Lower);
    return 0;
}
