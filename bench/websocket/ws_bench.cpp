// Device-frame round trips and bulk binary messages over the plain and the secure WebSocket, on
// loopback against the device simulator: through the library's transports, and the same bytes
// through a minimal blocking client (plain sockets, or OpenSSL's own TLS client) in the same run.
// Prints throughput library / reference for each exchange; the goal is at least 0.8.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

unsigned ClientKey(SSL*, const char* hint, char* identity, unsigned max_identity,
                   unsigned char* psk, unsigned max_psk) {
    if (max_identity <= std::strlen(kUser) || max_psk < 32) return 0;
    std::strcpy(identity, kUser);
    std::string salt = std::string(kUser) + "@";
    if (hint != nullptr) {
        const char* eq = std::strchr(hint, '=');
        salt += eq != nullptr ? eq + 1 : hint;
    }
    PKCS5_PBKDF2_HMAC_SHA1(kPassword, static_cast<int>(std::strlen(kPassword)),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), 4096, 32, psk);
    return 32;
}

// The reference: a blocking WebSocket client on a plain socket or OpenSSL's TLS client.
class ReferenceClient {
  public:
    ~ReferenceClient() {
        if (ssl_ != nullptr) SSL_free(ssl_);
        if (ctx_ != nullptr) SSL_CTX_free(ctx_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool Connect(int port, bool tls) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (tls) {
            ctx_ = SSL_CTX_new(TLS_client_method());
            SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
            SSL_CTX_set_cipher_list(ctx_, "PSK-AES128-CBC-SHA:PSK-AES256-CBC-SHA");
            SSL_CTX_set_psk_client_callback(ctx_, ClientKey);
            ssl_ = SSL_new(ctx_);
            SSL_set_fd(ssl_, fd_);
            if (SSL_connect(ssl_) != 1) return false;
        }
        const std::string request =
            "GET /vexor HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Protocol: vdb.vexor\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (!Write(reinterpret_cast<const uint8_t*>(request.data()), request.size())) return false;
        while (true) {
            const auto end = std::search(in_.begin(), in_.end(), kBlank, kBlank + 4);
            if (end != in_.end()) {
                const bool ok = in_.size() > 12 && std::memcmp(in_.data(), "HTTP/1.1 101", 12) == 0;
                in_.erase(in_.begin(), end + 4);
                return ok;
            }
            if (!Fill()) return false;
        }
    }
    bool SendMessage(const Bytes& payload) {
        Bytes frame = {0x82};
        if (payload.size() <= 125) {
            frame.push_back(static_cast<uint8_t>(0x80 | payload.size()));
        } else {
            frame.push_back(0x80 | 126);
            frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
            frame.push_back(static_cast<uint8_t>(payload.size()));
        }
        uint8_t mask[4];
        const uint32_t r = random_();
        std::memcpy(mask, &r, 4);
        frame.insert(frame.end(), mask, mask + 4);
        for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(payload[i] ^ mask[i % 4]);
        return Write(frame.data(), frame.size());
    }
    // The next data message; control frames are skipped.
    std::optional<Bytes> ReadMessage() {
        while (true) {
            if (in_.size() >= 2) {
                std::size_t header = 2;
                std::size_t length = in_[1] & 0x7F;
                if (length == 126 && in_.size() >= 4) {
                    length = (std::size_t{in_[2]} << 8) | in_[3];
                    header = 4;
                }
                if (length != 126 && in_.size() >= header + length) {
                    const uint8_t opcode = in_[0] & 0x0F;
                    Bytes payload(in_.begin() + static_cast<long>(header),
                                  in_.begin() + static_cast<long>(header + length));
                    in_.erase(in_.begin(), in_.begin() + static_cast<long>(header + length));
                    if (opcode < 8) return payload;
                    continue;
                }
            }
            if (!Fill()) return std::nullopt;
        }
    }

  private:
    static constexpr char kBlank[] = "\r\n\r\n";

    bool Write(const uint8_t* p, std::size_t n) {
        while (n > 0) {
            const long done = ssl_ != nullptr ? SSL_write(ssl_, p, static_cast<int>(n))
                                              : ::send(fd_, p, n, MSG_NOSIGNAL);
            if (done <= 0) return false;
            p += done;
            n -= static_cast<std::size_t>(done);
        }
        return true;
    }
    bool Fill() {
        uint8_t buffer[16384];
        const long n = ssl_ != nullptr ? SSL_read(ssl_, buffer, sizeof buffer)
                                       : ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        in_.insert(in_.end(), buffer, buffer + n);
        return true;
    }

    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    Bytes in_;
    std::mt19937 random_{42};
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
    ReferenceClient client;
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
    ReferenceClient client;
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

class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.aggregate_name == "median")
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_servers.clear();
    for (const char* exchange : {"RoundTrip", "Bulk"}) {
        for (const char* transport : {"ws", "wss"}) {
            const std::string suffix = std::string(exchange) + "/" + transport + "/";
            auto find = [&](const std::string& prefix) {
                for (auto it = reporter.times.begin(); it != reporter.times.end(); ++it) {
                    if (it->first.rfind(prefix + suffix, 0) == 0) return it;
                }
                return reporter.times.end();
            };
            const auto lib = find("Library");
            const auto ref = find("Reference");
            if (lib == reporter.times.end() || ref == reporter.times.end()) continue;
            // Same work per iteration: throughput ratio is the inverse of the time ratio.
            std::printf("%-9s %-3s throughput library/reference: %.2f (goal >= 0.80)\n", exchange,
                        transport, ref->second / lib->second);
        }
    }
    return 0;
}
