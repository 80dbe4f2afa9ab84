// Connect to pages shown, over the secure WebSocket on loopback against the simulated device:
// the main window's connect of a search record (WM_CONNECT_NETWORK: the wait dialog, ConnectWSS,
// the ready status, both blocks read and decoded, the pages filled, shown and painted, the link
// closed), less the 300 ms its wait dialog waits by design (100 ms before it connects, 200 ms
// after the ready status); beside it a minimal client of the library doing only the work:
// ConnectWSS, the ready status, GetENVS, GetAPPENV, DisconnectWSS.
//
// The minimal client runs twice: straight through, and with the wait dialog's two pauses in the
// same places (less the same 300 ms). A pause is not free: the timer that ends it wakes up a
// little late and the process finds its caches and the link cold, on either side alike. The goal
// compares the main window with the client that pauses as it does; the straight client's figure
// is printed beside it.
//
// Goal: the main window within 1.2 x the minimal client, the fastest connect of each compared.
// Exits 1 when it cannot measure.

#include <benchmark/benchmark.h>
#include <net/if.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/cmxbeacon_dlg.h"
#include "app/login_cache.h"
#include "bench/support/bench_report.h"
#include "platform/core/event_wait.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/resources.h"
#include "res/program_resources.h"
#include "shared/page_messages.h"
#include "tests/app/devsim_wss.h"
#include "vexorlib.h"

namespace {

// The wait dialog's timer 11 (before it connects) and timer 12 (after the ready status).
constexpr std::uint32_t kConnectPauseMs = 100;
constexpr std::uint32_t kLoadPauseMs = 200;
constexpr double kDesignedWaitMs = kConnectPauseMs + kLoadPauseMs;
constexpr double kGoalRatio = 1.2;
constexpr char kMac[] = "00:11:22:aa:bb:cc";

int g_port = 0;
std::string g_error;

QString Fixture(const char* name) {
    return QStringLiteral(MXBEACON_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The device closes its side of the last link before the next one starts.
void Settle() {
    platform::WaitWhile([] { return true; }, 20);
}

int g_status = 0;
void RecordStatus(int code) {
    g_status = code;
}

// The minimal client; `paced` waits where the wait dialog's timers do (kDesignedWaitMs in all).
void RunMinimalClient(benchmark::State& state, bool paced) {
    const auto pause = [paced](std::uint32_t ms) {
        if (paced) platform::WaitWhile([] { return true; }, ms);
    };
    auto envs = std::make_unique<std::uint8_t[]>(mxbeacon::CmxBeaconDlg::kBlockSize);
    auto appenv = std::make_unique<std::uint8_t[]>(mxbeacon::CmxBeaconDlg::kBlockSize);
    CallbackDeviceStatus(RecordStatus);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        g_status = 0;
        pause(kConnectPauseMs);
        bool ok = ConnectWSS("127.0.0.1", "vexor", g_port, "admin", "admin") == 0;
        if (ok) platform::WaitWhile([] { return g_status == 0; }, 15000);
        pause(kLoadPauseMs);
        ok = ok && g_status == DEVSTAT_WSS_READY && GetENVS(envs.get()) > 0 &&
             GetAPPENV(appenv.get()) > 0;
        DisconnectWSS();
        // The closed link's connector is freed by a queued call: the main window's side runs it
        // in the same pass of the event loop that paints its pages.
        QCoreApplication::processEvents();
        state.SetIterationTime((Ms(t) - (paced ? kDesignedWaitMs : 0)) / 1000);
        if (!ok) {
            g_error =
                "the minimal client's session failed (status " + std::to_string(g_status) + ")";
            state.SkipWithError(g_error.c_str());
            break;
        }
        Settle();
    }
    CallbackDeviceStatus(nullptr);
}

void BM_MinimalClient(benchmark::State& state) {
    RunMinimalClient(state, false);
}
void BM_MinimalClientPaced(benchmark::State& state) {
    RunMinimalClient(state, true);
}

// A LAN search record of the device, heard on the loopback adapter (inside its subnet, so no
// host route is needed), whose login the cache holds.
_NETWORK Record() {
    _NETWORK r{};
    r.secure = 1;
    r.port = g_port;
    r.adapterIndex = static_cast<std::int32_t>(if_nametoindex("lo"));
    std::strcpy(r.ip, "127.0.0.1");
    std::strcpy(r.path, "vexor");
    std::strcpy(r.device, "VX-200");
    std::strcpy(r.eui, kMac);
    return r;
}

void BM_MainWindowConnect(benchmark::State& state) {
    mxbeacon::FreeLoginCache();
    mxbeacon::AddDefaultLogin(kMac, "admin", "admin");
    platform::ScopedModalScript script(600000);
    platform::ScopedMessageBoxAnswers answers;  // none expected; a failure would show one
    mxbeacon::CmxBeaconDlg main;
    script.When(mxbeacon::CmxBeaconDlg::kTemplate, [&](platform::Dialog&) {
        const _NETWORK record = Record();
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            const auto result = main.SendMessage(mxbeacon::WM_CONNECT_NETWORK,
                                                 reinterpret_cast<platform::WPARAM>(&record), 0);
            QApplication::processEvents();  // the pages painted
            state.SetIterationTime(Ms(t) / 1000);
            if (result != 1 || !main.m_tabSettings->isVisible()) {
                state.SkipWithError("the main window's connect failed");
                break;
            }
            Settle();
        }
        main.close();
    });
    main.DoModal();
    mxbeacon::FreeLoginCache();
}

// One connect per repetition. The figure compares the fastest connects: the waits of a loaded
// machine (late timers, a descheduled process) fall on the sides that pause far more than on the
// straight client, whose connect has no timers in it.
BENCHMARK(BM_MinimalClient)->Apply(bench::TimedRuns<25>);
BENCHMARK(BM_MinimalClientPaced)->Apply(bench::TimedRuns<25>);
BENCHMARK(BM_MainWindowConnect)->Apply(bench::TimedRuns<25>);

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir home;  // the main window writes its preferences when it closes
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    platform::Resources& resources = platform::Resources::Instance();
    if (!resources.HasLanguage(platform::kLangEnglish) && !mxbeacon::RegisterProgramResources())
        return bench::Failed("the program's resources are damaged");
    resources.SetLanguage(platform::kLangEnglish);

    mxbeacon::test::DevsimWss device;
    g_port = device.Start({"--product", "VX-200", "--mac", kMac, "--settings",
                           Fixture("identity_settings.txt"), "--area",
                           "3/2/1=" + Fixture("envs_vx200.bin"), "--area",
                           "3/2/6=" + Fixture("appenv_vx200.bin")});
    if (g_port <= 0) return bench::Failed("the simulator did not start: " + device.Log());

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reporter.errors.empty()) return bench::Failed(reporter.errors.front());
    const auto ours = reporter.best.find("BM_MainWindowConnect");
    const auto minimal = reporter.best.find("BM_MinimalClient");
    const auto paced = reporter.best.find("BM_MinimalClientPaced");
    if (ours == reporter.best.end() || minimal == reporter.best.end() ||
        paced == reporter.best.end() || minimal->second <= 0 || paced->second <= 0)
        return bench::Failed("a connect was not measured");

    const double work = ours->second - kDesignedWaitMs;
    std::printf(
        "\nmedians: main window %.1f ms (less the pauses %.1f ms), minimal client %.1f ms, "
        "with the pauses %.1f ms\n",
        reporter.times["BM_MainWindowConnect"],
        reporter.times["BM_MainWindowConnect"] - kDesignedWaitMs,
        reporter.times["BM_MinimalClient"], reporter.times["BM_MinimalClientPaced"]);
    std::printf(
        "fastest: main window %.1f ms, less the %.0f ms its wait dialog waits: %.1f ms; "
        "minimal client %.1f ms, with the same pauses (less them) %.1f ms\n",
        ours->second, kDesignedWaitMs, work, minimal->second, paced->second);
    std::printf("main window over the minimal client without its pauses: %.2f x\n",
                work / minimal->second);
    // Painting fans out to Qt's thread pool: on a machine with more runnable threads than cores
    // the main window's side pays for it more than the client's.
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("load average %.1f on %d cores\n", load, QThread::idealThreadCount());
    bench::ReportFigure("connect: main window to pages shown over the minimal client pausing alike",
                        work / paced->second, "x", kGoalRatio, bench::Better::Lower);
    return 0;
}
