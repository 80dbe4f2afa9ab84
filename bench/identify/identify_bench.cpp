// Connect, identify with login, and read ENVS and APPENV over the secure WebSocket on loopback,
// against the simulated device behind the independent Node TLS-PSK WebSocket server. Measures the
// library's own work: the session thread's CPU time inside the library's calls and event handlers
// (a work meter, without what its waits dispatch to the device in this process), beside the wall
// time of the same sessions. It should stay at or below 20% of the session.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/support/bench_report.h"
#include "platform/core/event_wait.h"
#include "platform/core/work_meter.h"
#include "tests/identify/device_endpoint.h"
#include "tests/support/peer_process.h"
#include "vexorlib.h"
#include "vexorlib/crypto/pbkdf2_sha1.h"

namespace {

int g_status = 0;
void RecordStatus(int code) {
    g_status = code;
}

struct Totals {
    double sessionMs = 0;
    double libraryMs = 0;
    double threadMs = 0;
    int sessions = 0;
} g_totals;

// A call into the library, as the program makes it: metered as the library's work.
template <class Call>
auto InLibrary(Call call) {
    const platform::MeteredWork work;
    return call();
}

std::unique_ptr<testsupport::DeviceEndpoint> g_endpoint;
int g_port = 0;

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bool OneSession() {
    g_status = 0;
    const platform::WorkMeter meter;
    const double threadStart = ThreadCpuMs();
    QElapsedTimer t;
    t.start();
    if (InLibrary([] { return ConnectWSS("127.0.0.1", "vexor", g_port, "op", "s3cret"); }) != 0) {
        return false;
    }
    platform::WaitWhile([] { return g_status == 0; }, 15000);
    if (g_status != DEVSTAT_WSS_READY) return false;
    std::vector<std::uint8_t> block(65536);
    if (InLibrary([&] { return GetENVS(block.data()); }) <= 0 ||
        InLibrary([&] { return GetAPPENV(block.data()); }) <= 0) {
        return false;
    }
    g_totals.sessionMs += Ms(t);
    g_totals.libraryMs += meter.Seconds() * 1e3;
    g_totals.threadMs += ThreadCpuMs() - threadStart;
    ++g_totals.sessions;
    InLibrary([] { DisconnectWSS(); });
    platform::WaitWhile([] { return true; }, 50);  // let the bridge close its side
    return true;
}

void BM_ConnectIdentifyLoginReadBlocks(benchmark::State& state) {
    for (auto _ : state) {
        if (!OneSession()) {
            state.SkipWithError("session failed");
            return;
        }
    }
}
BENCHMARK(BM_ConnectIdentifyLoginReadBlocks)->Iterations(10)->Unit(benchmark::kMillisecond);

double DerivationMs() {
    constexpr int kRounds = 20;
    std::uint8_t key[vexor::kDerivedKeySize];
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i) {
        vexor::DeriveKey32("s3cret", "op@00112233445566778899aabbccddeeff00112233", 0, key);
        benchmark::DoNotOptimize(key);
    }
    return Ms(t) / kRounds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    devsim::IdentityProfile profile;
    profile.loginRequired = true;
    profile.loginId = "op";
    profile.password = "s3cret";
    profile.productName = "VX200";
    g_endpoint = std::make_unique<testsupport::DeviceEndpoint>(profile);
    g_endpoint->device.SetArea(2, 1, devsim::Bytes(20000, 0x45));
    g_endpoint->device.SetArea(2, 6, devsim::Bytes(30000, 0x41));
    testsupport::PeerProcess bridge(
        "node", {testsupport::PeersDir() + "/ws_device_bridge.js", "--device",
                 QString::number(g_endpoint->port()), "--user", "op", "--password", "s3cret",
                 "--hint", "vexor=0a0b0c0d", "--lifetime", "300"});
    g_port = bridge.WaitForPort();
    if (g_port <= 0) {
        return bench::Failed("bridge did not start: " + bridge.Output().toStdString());
    }
    CallbackDeviceStatus(RecordStatus);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_totals.sessions == 0) return bench::Failed("no session finished identify");

    const double kd = DerivationMs();
    const double total = g_totals.sessionMs / g_totals.sessions;
    const double library = g_totals.libraryMs / g_totals.sessions;
    const double thread = g_totals.threadMs / g_totals.sessions;
    // The library derives the pre-shared key and two login digests; the device in this process
    // and the bridge derive theirs outside the library's work.
    const double derivations = 3;
    std::printf("\nper session: %.2f ms\n", total);
    std::printf("  library work (thread CPU) : %6.2f ms\n", library);
    std::printf("    of which key derivation : %6.2f ms (%.0f x %.2f ms, timed apart)\n",
                derivations * kd, derivations, kd);
    std::printf("  the thread's other work   : %6.2f ms (the device in this process, event loop)\n",
                thread - library);
    std::printf("  the thread idle           : %6.2f ms (network, the bridge, identify's timers)\n",
                total - thread);
    bench::ReportFigure("identify: library work, share of the session", 100.0 * library / total,
                        "%", 20, bench::Better::Lower);
    benchmark::Shutdown();
    return 0;
}
