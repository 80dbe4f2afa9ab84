// Device-frame round trips and bulk binary messages over the plain and the secure WebSocket, on
// loopback against the device simulator: through the library's transports, and the same bytes
// through a minimal blocking client (plain sockets, or OpenSSL's own TLS client) in the same run.
// Prints throughput library / reference for each exchange; the goal is at least 0.8.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/reference_ws_client.h"
#include "platform/core/event_wait.h"
#include "tests/devsim/ws_server.h"
#include "vexorlib/frames/frame_builder.h"
#include "vexorlib/session/wnd_main.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kUser[] = "op";
constexpr char kPassword[] = "bench";
constexpr vexor::CommandKey kEcho{2, 2, 1};
constexpr vexor::CommandKey kSink{2, 2, 7};  // taken, never answered
constexpr std::size_t kBulkMessages = 64;

// One simulated device per transport for the whole run; gone before the application object.
std::map<bool, std::unique_ptr<devsim::WsServer>> g_servers;

devsim::WsServer& Server(bool tls) {
    auto& server = g_servers[tls];
    if (!server) {
        devsim::WsServerConfig config;
        config.tls = tls;
        config.psk.users = {{kUser, kPassword}};
        server = std::make_unique<devsim::WsServer>(config);
        server->device().SetHandler(2, 2, 1,
                                    [](const devsim::Command&) { return devsim::Reply::Ack(); });
        server->device().SetHandler(
            2, 2, 7, [](const devsim::Command&) { return std::optional<devsim::Reply>(); });
        std::string error;
        if (!server->Start(&error)) std::fprintf(stderr, "simulator: %s\n", error.c_str());
    }
    return *server;
}

// The library side: a session connected to the simulator for one benchmark run. The simulator
// serves one connection at a time, so each run ends its connection.
class LibraryClient {
  public:
    explicit LibraryClient(bool tls) : tls_(tls) {
        const int port = Server(tls).port();
        if (tls) {
            session_.ConnectWSS("127.0.0.1", "vexor", port, kUser, kPassword);
        } else {
            session_.ConnectWS("127.0.0.1", "vexor", port);
        }
        platform::WaitWhile([&] { return !upgraded(); }, 5000);
    }
    ~LibraryClient() {
        session_.Disconnect();
        session_.SecureTeardown();
    }
    bool upgraded() const {
        return tls_ ? session_.socketWSS().upgraded() : session_.socketWS().upgraded();
    }
    vexor::CWndMain& session() { return session_; }

  private:
    bool tls_;
    vexor::CWndMain session_;
};

Bytes EchoFrame(vexor::SequenceCounters& seq) {
    return vexor::BuildCommandBinary(seq, kEcho, Bytes(64, 0x5A));
}

// The largest device frame each transport carries in one message.
Bytes BulkFrame(vexor::SequenceCounters& seq, bool tls) {
    const std::size_t payload = tls ? 4092 : 2044;
    return vexor::BuildCommandBinary(seq, kSink, Bytes(payload - 12, 0xA5));
}

void LibraryRoundTrip(benchmark::State& state, bool tls) {
    LibraryClient client(tls);
    if (!client.upgraded()) return state.SkipWithError("no connection");
    vexor::CWndMain* session = &client.session();
    for (auto _ : state) {
        if (!session->Request(kEcho, {EchoFrame(session->sequence())}, 3000)) {
            return state.SkipWithError("no reply");
        }
    }
}

void ReferenceRoundTrip(benchmark::State& state, bool tls) {
    bench::ReferenceWsClient client(kUser, kPassword);
    if (!client.Connect(Server(tls).port(), tls)) return state.SkipWithError("no connection");
    vexor::SequenceCounters seq;
    for (auto _ : state) {
        if (!client.SendMessage(EchoFrame(seq)) || !client.ReadMessage()) {
            return state.SkipWithError("no reply");
        }
    }
}

// kBulkMessages of the largest frame, then one echo that shows the device took them all.
void LibraryBulk(benchmark::State& state, bool tls) {
    LibraryClient client(tls);
    if (!client.upgraded()) return state.SkipWithError("no connection");
    vexor::CWndMain* session = &client.session();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBulkMessages; ++i) {
            const Bytes frame = BulkFrame(session->sequence(), tls);
            if (session->Send(frame) == 0) return state.SkipWithError("send refused");
        }
        if (!session->Request(kEcho, {EchoFrame(session->sequence())}, 5000)) {
            return state.SkipWithError("no reply");
        }
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * kBulkMessages * (tls ? 4092 : 2044)));
}

void ReferenceBulk(benchmark::State& state, bool tls) {
    bench::ReferenceWsClient client(kUser, kPassword);
    if (!client.Connect(Server(tls).port(), tls)) return state.SkipWithError("no connection");
    vexor::SequenceCounters seq;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBulkMessages; ++i) {
            if (!client.SendMessage(BulkFrame(seq, tls))) return state.SkipWithError("send");
        }
        if (!client.SendMessage(EchoFrame(seq)) || !client.ReadMessage()) {
            return state.SkipWithError("no reply");
        }
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * kBulkMessages * (tls ? 4092 : 2044)));
}

// Each exchange beside its reference, repeated so that the medians are compared.
#define VEXOR_PAIR(kind, transport, tls)               \
    BENCHMARK_CAPTURE(Reference##kind, transport, tls) \
        ->MinTime(0.2)                                 \
        ->Repetitions(3)                               \
        ->ReportAggregatesOnly(true)                   \
        ->UseRealTime();                               \
    BENCHMARK_CAPTURE(Library##kind, transport, tls)   \
        ->MinTime(0.2)                                 \
        ->Repetitions(3)                               \
        ->ReportAggregatesOnly(true)                   \
        ->UseRealTime()
VEXOR_PAIR(RoundTrip, ws, false);
VEXOR_PAIR(Bulk, ws, false);
VEXOR_PAIR(RoundTrip, wss, true);
VEXOR_PAIR(Bulk, wss, true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_servers.clear();
    int status = 0;
    for (const auto& error : reporter.errors) status = bench::Failed(error);
    for (const char* exchange : {"RoundTrip", "Bulk"}) {
        for (const char* transport : {"ws", "wss"}) {
            const auto suffix = std::string(exchange) + "/" + transport;
            const auto lib = reporter.times.find("Library" + suffix);
            const auto ref = reporter.times.find("Reference" + suffix);
            if (lib == reporter.times.end() || ref == reporter.times.end()) {
                status = bench::Failed(suffix + ": no figure for both sides");
                continue;
            }
            // Same work per iteration: the throughput ratio is the inverse of the time ratio.
            bench::ReportFigure(suffix + " throughput library/reference", ref->second / lib->second,
                                "", 0.8, bench::Better::Higher);
        }
    }
    return status;
}
