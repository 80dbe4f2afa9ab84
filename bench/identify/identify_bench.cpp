// Connect, identify with login, and read ENVS and APPENV over the secure WebSocket on loopback,
// against the simulated device behind the independent Node TLS-PSK WebSocket server. Prints the
// time split into key derivation, network round trips (count times the loopback round trip
// measured through the same path), the two 10 ms starts of identify, and the rest: the library's
// own work, which should stay at or below 20% of the total.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/bench_report.h"
#include "platform/core/event_wait.h"
#include "tests/identify/device_endpoint.h"
#include "tests/support/peer_process.h"
#include "vexorlib.h"
#include "vexorlib/crypto/pbkdf2_sha1.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

namespace {

int g_status = 0;
void RecordStatus(int code) {
    g_status = code;
}

struct Totals {
    double sessionMs = 0;
    double messages = 0;
    int sessions = 0;
} g_totals;

std::unique_ptr<testsupport::DeviceEndpoint> g_endpoint;
int g_port = 0;

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

bool OneSession() {
    g_status = 0;
    QElapsedTimer t;
    t.start();
    const std::size_t before = g_endpoint->messagesOut;
    if (ConnectWSS("127.0.0.1", "vexor", g_port, "op", "s3cret") != 0) return false;
    platform::WaitWhile([] { return g_status == 0; }, 15000);
    if (g_status != DEVSTAT_WSS_READY) return false;
    std::vector<std::uint8_t> block(65536);
    if (GetENVS(block.data()) <= 0 || GetAPPENV(block.data()) <= 0) return false;
    g_totals.sessionMs += Ms(t);
    g_totals.messages += static_cast<double>(g_endpoint->messagesOut - before);
    ++g_totals.sessions;
    DisconnectWSS();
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

// One round trip through the same path: a request the device answers at once.
double RoundTripMs() {
    g_status = 0;
    ConnectWSS("127.0.0.1", "vexor", g_port, "op", "s3cret");
    platform::WaitWhile([] { return g_status == 0; }, 15000);
    auto* s = vexor::Session();
    constexpr int kRounds = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i) {
        s->Request({1, 2, 2}, vexor::BuildCommand(s->sequence(), {1, 2, 2}));
    }
    const double ms = Ms(t) / kRounds;
    DisconnectWSS();
    platform::WaitWhile([] { return true; }, 50);
    return ms;
}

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

    const double rtt = RoundTripMs();
    const double kd = DerivationMs();
    const double total = g_totals.sessionMs / g_totals.sessions;
    // Every message the device sends ends one round trip; the TCP connect, the TLS handshake
    // (two) and the WebSocket upgrade add four.
    const double roundTrips = g_totals.messages / g_totals.sessions + 4;
    // The library derives the pre-shared key and two login digests; the device in this process
    // checks one digest and the bridge derives the pre-shared key once, both on the way.
    const double derivations = 5;
    const double kdMs = derivations * kd;
    const double rttMs = roundTrips * rtt;
    // Identify starts 10 ms after the upgrade, and again 10 ms after the login.
    const double scheduledMs = 20;
    const double rest = total - kdMs - rttMs - scheduledMs;
    std::printf("\nper session: %.2f ms\n", total);
    std::printf("  key derivation : %6.2f ms (%.0f x %.2f ms)\n", kdMs, derivations, kd);
    std::printf("  round trips    : %6.2f ms (%.0f x %.3f ms)\n", rttMs, roundTrips, rtt);
    std::printf("  timer 2 starts : %6.2f ms (2 x 10 ms)\n", scheduledMs);
    std::printf("  rest           : %6.2f ms\n", rest);
    bench::ReportFigure("identify: library work, share of the session (modelled)",
                        100.0 * rest / total, "%", 20, bench::Better::Lower);
    benchmark::Shutdown();
    return 0;
}
