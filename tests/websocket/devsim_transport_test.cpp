// Both WebSocket transports against the device simulator's network side: TLS alerts and
// identity hints, opening replies cut across reads, control frames inside device messages,
// closes and refusals, area reads that span many frames, and bursts the socket cannot take at
// once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryFile>

#include "platform/core/event_wait.h"
#include "tests/devsim/monotonic_ms.h"
#include "tests/devsim/ws_server.h"
#include "tests/support/peer_process.h"
#include "vexorlib.h"
#include "vexorlib/frames/frame_builder.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

constexpr int kWaitMs = 5000;
constexpr char kUser[] = "op";
constexpr char kPassword[] = "s3cret";

std::vector<int> g_status;
std::vector<std::string> g_output;
void RecordStatus(int code) {
    g_status.push_back(code);
}
void RecordOutput(const char* text) {
    g_output.emplace_back(text);
}

// Both users share kPassword, so a secure connect can log in as "admin" or as kUser; `tls` alone
// decides whether the server side speaks TLS.
devsim::WsServerConfig Config(bool tls) {
    devsim::WsServerConfig config;
    config.tls = tls;
    config.psk.users = {{"admin", kPassword}, {kUser, kPassword}};
    return config;
}

// The parameter picks the transport (false plain, true secure), and every helper below chooses
// socketWS or socketWSS, ConnectWS or ConnectWSS and the closed status by it.
class DevsimTransport : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        g_status.clear();
        g_output.clear();
        session.callbacks().deviceStatus = RecordStatus;
        session.callbacks().output = RecordOutput;
        session.setIdentifyEnabled(false);  // these tests are about the transports
    }
    // Tests in loops call TearDown themselves to reuse the fixture, and gtest calls it again at
    // the end, so it must cope with running twice; the null check covers tests that reset `server`
    // themselves.
    void TearDown() override {
        session.Disconnect();
        session.SecureTeardown();
        session.setConnectType(CONNECT_NONE);
        if (server) server->Stop();
    }
    bool secure() const { return GetParam(); }

    // Replacing `server` destroys any previous simulator. The Ack handler for command 2/2/1 is
    // what Echo relies on; the device is returned so a test can add handlers or faults before
    // Connect starts the server.
    devsim::Device& StartServer(const devsim::WsServerConfig& config) {
        server = std::make_unique<devsim::WsServer>(config);
        server->device().SetHandler(2, 2, 1,
                                    [](const devsim::Command&) { return devsim::Reply::Ack(); });
        return server->device();
    }
    // The server starts only here, so faults set after StartServer still apply. A result of 0 only
    // means the connect call was accepted; whether the link comes up is learned later through
    // WaitUpgraded or a status.
    void Connect(const char* user = kUser) {
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        const int port = server->port();
        const int result = secure()
                               ? session.ConnectWSS("127.0.0.1", "vexor", port, user, kPassword)
                               : session.ConnectWS("127.0.0.1", "vexor", port);
        ASSERT_EQ(result, 0);
    }
    bool Upgraded() const {
        return secure() ? session.socketWSS().upgraded() : session.socketWS().upgraded();
    }
    bool Connected() const {
        return secure() ? session.socketWSS().connected() : session.socketWS().connected();
    }
    // The wait also ends early on any status, which here means the link failed, so Upgraded is
    // checked again: a status with no upgrade gives false.
    bool WaitUpgraded() {
        return platform::WaitWhile([&] { return !Upgraded() && g_status.empty(); }, kWaitMs) &&
               Upgraded();
    }
    bool WaitStatus() {
        return platform::WaitWhile([] { return g_status.empty(); }, kWaitMs);
    }
    // Sends 100 bytes of 0x5A as command 2/2/1 under the session's current sequence; Request is
    // true only when the device's Ack comes back within limitMs.
    bool Echo(std::uint32_t limitMs = 3000) {
        const std::vector<std::uint8_t> data(100, 0x5A);
        const auto frame = BuildCommandBinary(session.sequence(), {2, 2, 1}, data);
        return session.Request({2, 2, 1}, {frame}, limitMs);
    }
    int ClosedCode() const { return secure() ? DEVSTAT_WSS_CLOSED : DEVSTAT_WS_CLOSED; }

    CWndMain session;
    std::unique_ptr<devsim::WsServer> server;
};

TEST_P(DevsimTransport, ReplyCutAcrossReadsWithAFrameRightBehindIt) {
    // The 101 reply arrives in two reads, the second also carrying the device's first message.
    for (std::size_t cut : {std::size_t{1}, std::size_t{12}, std::size_t{60}}) {
        // The 101 reply is cut after 1, 12 and 60 bytes; each pass starts a fresh server and tears
        // down at its end, so passes share nothing but g_status.
        SCOPED_TRACE(cut);
        g_output.clear();
        auto config = Config(secure());
        config.faults.reply_split_at = cut;
        config.faults.greeting = "device up";
        StartServer(config);
        Connect();
        // On failure the message shows the last status reported, or 0 when none came.
        ASSERT_TRUE(WaitUpgraded()) << (g_status.empty() ? 0 : g_status.back());
        ASSERT_TRUE(platform::WaitWhile([] { return g_output.empty(); }, kWaitMs));
        EXPECT_EQ(g_output, std::vector<std::string>{"device up"});
        EXPECT_TRUE(Echo()) << session.lastError();
        // A fresh server per pass, so exactly one upgrade proves the client neither retried nor
        // reconnected.
        EXPECT_EQ(server->stats().upgrades, 1u);
        TearDown();
    }
    // g_status is not cleared between passes, so this checks that no pass, its teardown included,
    // reported any status.
    EXPECT_TRUE(g_status.empty());
}

TEST_P(DevsimTransport, PingInsideADeviceMessageIsAnsweredAndKeptOut) {
    auto config = Config(secure());
    config.faults.ping_inside_messages = true;
    StartServer(config);
    Connect();
    ASSERT_TRUE(WaitUpgraded());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Echo()) << i << " " << session.lastError();
    // Pongs are counted on the server thread and can lag the echo replies, hence a wait instead of
    // a plain check.
    EXPECT_TRUE(platform::WaitWhile([&] { return server->stats().pongs < 3; }, kWaitMs));
    // Every client frame was masked; the device saw no frame it could not take.
    EXPECT_GT(server->stats().masked_frames, 0u);
    EXPECT_EQ(server->stats().unmasked_frames, 0u);
    server->Stop();  // the device is the server thread's until then
    EXPECT_EQ(server->device().stats().discarded_bytes, 0u);
    EXPECT_EQ(server->device().stats().bad_frames, 0u);
    EXPECT_TRUE(g_status.empty());
}

TEST_P(DevsimTransport, CloseFromTheDeviceIsAnsweredAndReported) {
    auto config = Config(secure());
    // The device closes after its first message, which is the reply to the single Echo below.
    config.faults.close_after_messages = 1;
    StartServer(config);
    Connect();
    ASSERT_TRUE(WaitUpgraded());
    EXPECT_TRUE(Echo()) << session.lastError();  // the reply comes before the close
    ASSERT_TRUE(WaitStatus());
    // Exactly one status, the transport's own closed code, with nothing before or after it.
    EXPECT_EQ(g_status, std::vector<int>{ClosedCode()});
    EXPECT_FALSE(Connected());
    // The server counts the close the client sent back in answer to its own.
    EXPECT_TRUE(platform::WaitWhile([&] { return server->stats().closes_received < 1; }, kWaitMs));
}

TEST_P(DevsimTransport, ConnectionDroppedMidFrameDeliversNothing) {
    auto config = Config(secure());
    // The connection is cut before the device sends any message, so the Echo can only run out its
    // limit; 1500 ms keeps the test short.
    config.faults.cut_after_messages = 0;
    StartServer(config);
    Connect();
    ASSERT_TRUE(WaitUpgraded());
    EXPECT_FALSE(Echo(1500));
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(g_status, std::vector<int>{ClosedCode()});
    EXPECT_FALSE(Connected());
}

TEST_P(DevsimTransport, RefusedUpgradeEndsWithAStatus) {
    // A device that takes no session now answers 503; over TLS that is "access denied".
    auto config = Config(secure());
    config.faults.refuse_upgrade = true;
    StartServer(config);
    Connect();
    ASSERT_TRUE(WaitStatus());
    // The same refusal ends in a different status depending on the transport.
    EXPECT_EQ(g_status, std::vector<int>{secure() ? DEVSTAT_ACCESS_DENIED : DEVSTAT_WS_CLOSED});
    EXPECT_FALSE(Connected());
    EXPECT_FALSE(Upgraded());
}

TEST_P(DevsimTransport, NoDeviceThereEndsWithConnectFailed) {
    // A port nobody listens on any more, and a name that does not resolve (an empty one never
    // reaches a name server).
    StartServer(Config(secure()));
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    const int port = server->port();
    server->Stop();
    server.reset();
    const int failed = secure() ? DEVSTAT_WSS_CONNECT_FAILED : DEVSTAT_WS_CONNECT_FAILED;
    // Each host must fail on its own with exactly one connect-failed status, so g_status is
    // cleared per host.
    for (const char* host : {"127.0.0.1", ""}) {
        SCOPED_TRACE(host);
        g_status.clear();
        const int result = secure() ? session.ConnectWSS(host, "vexor", port, kUser, kPassword)
                                    : session.ConnectWS(host, "vexor", port);
        ASSERT_EQ(result, 0);
        ASSERT_TRUE(WaitStatus());
        EXPECT_EQ(g_status, std::vector<int>{failed});
        EXPECT_FALSE(Connected());
        // The per-host teardown is repeated by hand because the fixture's TearDown runs only once,
        // after the loop.
        session.Disconnect();
        session.SecureTeardown();
        session.setConnectType(CONNECT_NONE);
    }
}

TEST_P(DevsimTransport, AreaReadOfSeveralKilobytes) {
    std::vector<std::uint8_t> area(6000);
    // Byte i is (i * 7 + 3) mod 256, e.g. area[0] = 3, area[1] = 10, area[37] = 262 mod 256 = 6,
    // so a byte landing at the wrong offset shows up in the comparison.
    for (std::size_t i = 0; i < area.size(); ++i) area[i] = static_cast<std::uint8_t>(i * 7 + 3);
    struct Case {
        const char* name;
        std::size_t split;
        bool coalesce;
        std::uint32_t deviceSplit;
    };
    // The first case leaves writes as they are; the second cuts the server's writes at 700 bytes
    // and joins frames together; the third has the device cut its own messages every 333 bytes.
    for (const Case& c :
         {Case{"one write per frame", 0, false, 0}, Case{"frames cut and joined", 700, true, 0},
          Case{"device messages cut", 0, false, 333}}) {
        SCOPED_TRACE(c.name);
        auto config = Config(secure());
        config.faults.split_writes_at = c.split;
        config.faults.coalesce = c.coalesce;
        devsim::Device& device = StartServer(config);
        // Device faults are set before Connect, which is where the server starts.
        device.faults.split_at = c.deviceSplit;
        device.SetArea(2, 2, devsim::Bytes(area.begin(), area.end()));
        Connect();
        ASSERT_TRUE(WaitUpgraded());
        ASSERT_TRUE(session.AreaRead(2, 2)) << session.lastError();
        const auto got = session.transferData();
        EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), area);
        TearDown();
    }
    EXPECT_TRUE(g_status.empty());
}

TEST_P(DevsimTransport, BurstTheKernelCannotTakeArrivesWholeAndInOrder) {
    // The device stops reading now and then, so the socket buffers fill, the rest of the burst
    // waits in the transport behind what the kernel took, and the kernel makes room again while
    // some of it still waits there.
    constexpr std::uint32_t kFrames = 3000;
    std::vector<std::uint32_t> received;
    devsim::Device& device = StartServer(Config(secure()));
    // Runs on the server thread: it reads the first parameter's leading four bytes as a big-endian
    // index, and UINT32_MAX marks a missing or short parameter so the order check fails. Sleeping
    // 10 ms on every 150th command keeps the device from reading, so the socket buffers fill.
    // Returning nullopt sends no reply, so Send never waits for one.
    device.SetHandler(2, 2, 7, [&](const devsim::Command& c) -> std::optional<devsim::Reply> {
        if (received.size() % 150 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto& value = c.params.empty() ? devsim::Bytes{} : c.params[0].value;
        received.push_back(value.size() < 4 ? UINT32_MAX : ReadBE32(value.data()));
        return std::nullopt;
    });
    Connect();
    ASSERT_TRUE(WaitUpgraded());
    // Each command is sized just under the transport's kMaxPayload, so 3000 of them far exceed
    // what the socket buffers hold.
    const std::size_t payload = (secure() ? CSocketWSS::kMaxPayload : CSocketWS::kMaxPayload) - 12;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        std::vector<std::uint8_t> data(payload, static_cast<std::uint8_t>(i));
        // The first four bytes carry i big-endian, e.g. i = 300 gives 00 00 01 2C; the rest of the
        // payload is the low byte of i.
        data[0] = static_cast<std::uint8_t>(i >> 24);
        data[1] = static_cast<std::uint8_t>(i >> 16);
        data[2] = static_cast<std::uint8_t>(i >> 8);
        data[3] = static_cast<std::uint8_t>(i);
        ASSERT_GT(session.Send(BuildCommandBinary(session.sequence(), {2, 2, 7}, data)), 0) << i;
    }
    // The Echo is queued behind the whole burst, so its Ack shows the device has worked through
    // everything before it; the long limit allows for the device's pauses.
    EXPECT_TRUE(Echo(20000)) << session.lastError();
    // Stopping the server first means `received`, written on the server thread, is no longer
    // touched while it is read here.
    server->Stop();
    ASSERT_EQ(received.size(), kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(received[i], i);
    EXPECT_TRUE(g_status.empty());
}

// Names the two instances "Plain" and "Secure" in test output.
INSTANTIATE_TEST_SUITE_P(Transports, DevsimTransport, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Secure" : "Plain";
                         });

// Secure transport only; each Attempt builds its own server from a config, so every case changes
// the TLS setup independently.
class DevsimSecure : public ::testing::Test {
  protected:
    void SetUp() override {
        g_status.clear();
        session.callbacks().deviceStatus = RecordStatus;
        session.setIdentifyEnabled(false);  // these tests are about the transports
    }
    void TearDown() override { session.SecureTeardown(); }

    // Connects as `user`; the status that ended it, or 0 when the link came up.
    int Attempt(const devsim::WsServerConfig& config, const char* user) {
        g_status.clear();
        session.SecureTeardown();
        // The server is local and is destroyed when Attempt returns, so each attempt meets a fresh
        // one.
        devsim::WsServer server(config);
        server.device().SetHandler(2, 2, 1,
                                   [](const devsim::Command&) { return devsim::Reply::Ack(); });
        std::string error;
        EXPECT_TRUE(server.Start(&error)) << error;
        EXPECT_EQ(session.ConnectWSS("127.0.0.1", "vexor", server.port(), user, kPassword), 0);
        platform::WaitWhile([&] { return !session.socketWSS().upgraded() && g_status.empty(); },
                            kWaitMs);
        if (!g_status.empty()) return g_status.back();
        // -1 means neither a status nor an upgrade came within kWaitMs.
        if (!session.socketWSS().upgraded()) return -1;
        const auto frame =
            BuildCommandBinary(session.sequence(), {2, 2, 1}, std::vector<std::uint8_t>(4));
        // A round trip over the link shows both ends agreed on their keys, not just that the
        // handshake returned.
        EXPECT_TRUE(session.Request({2, 2, 1}, {frame}, 3000)) << session.lastError();
        return 0;
    }

    CWndMain session;
};

TEST_F(DevsimSecure, FatalAlertsMapToStatuses) {
    struct Case {
        int alert;
        int status;
    };
    // Each alert byte the device sends must end in the status paired with it; several different
    // alerts share one status.
    for (const Case& c : {Case{0x28, DEVSTAT_LOGIN_FAILED}, Case{0x32, DEVSTAT_LOGIN_FAILED},
                          Case{0x50, DEVSTAT_ACCESS_DENIED}, Case{0x31, DEVSTAT_WSS_CLOSED},
                          Case{0x2F, DEVSTAT_WSS_CLOSED}, Case{0x46, DEVSTAT_WSS_CLOSED}}) {
        SCOPED_TRACE(c.alert);
        auto config = Config(true);
        config.psk.alert = static_cast<std::uint8_t>(c.alert);
        EXPECT_EQ(Attempt(config, kUser), c.status);
        // Exactly one status per attempt: the alert must not also be reported as a close.
        EXPECT_EQ(g_status.size(), 1u);
        EXPECT_FALSE(session.socketWSS().connected());
    }
}

TEST_F(DevsimSecure, KeysAgreeForEveryHintShape) {
    // 250 hex digits plus the six-character "vexor=" prefix make 256 bytes, the largest hint
    // allowed by the check below.
    const std::string longHex(250, 'e');
    struct Case {
        const char* name;
        std::optional<std::string> hint;
    };
    // nullopt leaves the hint to the device, the empty string sends none, and the rest are
    // malformed or oversized shapes; each case is tried for both users.
    for (const Case& c :
         {Case{"the device's own", std::nullopt}, Case{"none", std::string()},
          Case{"odd hex digits", std::string("vexor=abc")},
          Case{"not hex", std::string("vexor=zz9q")}, Case{"no equals sign", std::string("0a0b0c")},
          Case{"two equals signs", std::string("a=b=0c")}, Case{"256 bytes", "vexor=" + longHex}}) {
        for (const char* user : {"admin", kUser}) {
            SCOPED_TRACE(std::string(c.name) + " / " + user);
            auto config = Config(true);
            config.psk.hint = c.hint;
            if (c.hint) {
                ASSERT_LE(c.hint->size(), 256u);
            }
            EXPECT_EQ(Attempt(config, user), 0);
        }
    }
    // A wrong password is refused by the device: nothing stays half open.
    auto config = Config(true);
    // Only kUser is known, and with a password different from the kPassword the client sends.
    config.psk.users = {{kUser, "other"}};
    EXPECT_NE(Attempt(config, kUser), 0);
    EXPECT_FALSE(session.socketWSS().connected());
}

// The vexor-devsim program serves an area file over TLS on the port it prints.
TEST(DevsimProgram, ServesAnAreaOverTheSecureTransport) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray area(3000, '\0');
    // Byte i is i mod 251, so the 3000-byte pattern does not repeat on a power-of-two boundary.
    for (int i = 0; i < area.size(); ++i) area[i] = static_cast<char>(i % 251);
    file.write(area);
    file.flush();
    testsupport::PeerProcess program(
        VEXOR_DEVSIM_PATH,
        {"--serve", "wss", "--user", QString("op=") + kPassword, "--mcu-id",
         "00112233445566778899aabbccddeeff00112233", "--area", "3/2/2=" + file.fileName()});
    // A port of 0 or less means the program printed none; its output is shown to explain why.
    const int port = program.WaitForPort();
    ASSERT_GT(port, 0) << program.Output().toStdString();

    CWndMain session;
    g_status.clear();
    session.callbacks().deviceStatus = RecordStatus;
    session.setIdentifyEnabled(false);  // the area read is this test's only request
    ASSERT_EQ(session.ConnectWSS("127.0.0.1", "vexor", port, kUser, kPassword), 0);
    ASSERT_TRUE(platform::WaitWhile(
        [&] { return !session.socketWSS().upgraded() && g_status.empty(); }, kWaitMs));
    ASSERT_TRUE(session.socketWSS().upgraded()) << g_status.back();
    ASSERT_TRUE(session.AreaRead(2, 2)) << session.lastError();
    const auto got = session.transferData();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got.data()), static_cast<int>(got.size())),
              area);
    session.SecureTeardown();
}

// The program may end the connection from inside its status callback.
void DisconnectOnStatus(int code) {
    g_status.push_back(code);
    // Ends the link from inside the callback that reports its failure.
    DisconnectWSS();
}

// Uses the exported functions, which work on the library's own session, not on a CWndMain.
TEST(DevsimSecureExports, StatusHandlerMayCallDisconnectWSS) {
    for (int alert : {0x28, 0x50, 0x2F}) {
        SCOPED_TRACE(alert);
        g_status.clear();
        auto config = Config(true);
        config.psk.alert = static_cast<std::uint8_t>(alert);
        devsim::WsServer server(config);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        CallbackDeviceStatus(DisconnectOnStatus);
        ASSERT_EQ(ConnectWSS("127.0.0.1", "vexor", server.port(), kUser, kPassword), 0);
        ASSERT_TRUE(platform::WaitWhile([] { return g_status.empty(); }, kWaitMs));
        // The predicate is always true, so this only runs the event loop for 50 ms, letting any
        // queued status arrive before the count is checked.
        platform::WaitWhile([] { return true; }, 50);  // whatever was queued runs now
        EXPECT_EQ(g_status.size(), 1u);
        EXPECT_EQ(IsConnectedWSS(), 0);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
    }
    // And once the link is up: the device greets, then closes.
    g_status.clear();
    auto config = Config(true);
    config.faults.greeting = "bye";
    config.faults.close_after_messages = 1;
    devsim::WsServer server(config);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ASSERT_EQ(ConnectWSS("127.0.0.1", "vexor", server.port(), kUser, kPassword), 0);
    ASSERT_TRUE(platform::WaitWhile([] { return g_status.empty(); }, kWaitMs));
    platform::WaitWhile([] { return true; }, 50);
    EXPECT_EQ(g_status, std::vector<int>{DEVSTAT_WSS_CLOSED});
    EXPECT_EQ(server.stats().upgrades, 1u);
    EXPECT_EQ(IsConnectedWSS(), 0);
    EXPECT_EQ(GetConnectType(), CONNECT_NONE);
    // Clears the handler so later tests never reach DisconnectOnStatus.
    CallbackDeviceStatus(nullptr);
}

// A device (or the network in between) that resets the connection: RST, no closing handshake,
// no TLS alert. Met while the session sits idle, while a request waits for its reply, or only by
// the next write (the reset is in the kernel before the library runs again), it ends the link
// at once, with one status.
enum class ResetMoment { kIdle, kDuringRequest, kBeforeNextWrite };

// Kept parallel to g_status: entry n is the time of status n.
std::vector<std::uint64_t> g_statusAt;  // devsim::MonotonicMs() of each status
void RecordStatusTimed(int code) {
    g_status.push_back(code);
    g_statusAt.push_back(devsim::MonotonicMs());
}

// Waits until the server's reset has left, without running the event loop: the session learns
// nothing of it until it writes.
bool WaitForResetUnseen(const devsim::WsServer& server) {
    // Polls the server's counters with plain sleeps rather than WaitWhile, so the session's event
    // loop does not run and cannot notice the reset.
    const std::uint64_t start = devsim::MonotonicMs();
    while (server.stats().resets == 0) {
        if (devsim::MonotonicMs() - start > kWaitMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(DevsimLinkReset, ReportedOnceAtOnceAndNoCallWaitsForAClosedLink) {
    // The bound for "at once"; a wait that ran out the 3000 ms limit would exceed it many times
    // over.
    constexpr std::int64_t kPromptMs = 100;
    struct Case {
        const char* name;
        bool secure;
        ResetMoment moment;
    };
    for (const Case& c :
         {Case{"ws, idle", false, ResetMoment::kIdle},
          Case{"ws, during a request", false, ResetMoment::kDuringRequest},
          Case{"ws, before the next write", false, ResetMoment::kBeforeNextWrite},
          Case{"wss, idle", true, ResetMoment::kIdle},
          Case{"wss, during a request", true, ResetMoment::kDuringRequest},
          Case{"wss, before the next write", true, ResetMoment::kBeforeNextWrite}}) {
        SCOPED_TRACE(c.name);
        g_status.clear();
        g_statusAt.clear();
        auto config = Config(c.secure);
        // The first echo is answered; the second one meets the reset.
        if (c.moment == ResetMoment::kDuringRequest) config.faults.reset_at_message = 2;
        devsim::WsServer server(config);
        server.device().SetHandler(2, 2, 1,
                                   [](const devsim::Command&) { return devsim::Reply::Ack(); });
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;

        CWndMain session;
        session.callbacks().deviceStatus = RecordStatusTimed;
        session.setIdentifyEnabled(false);  // the echoes are the only requests
        const bool secure = c.secure;
        const auto upgraded = [&] {
            return secure ? session.socketWSS().upgraded() : session.socketWS().upgraded();
        };
        const auto echo = [&session](std::uint32_t limitMs) {
            const auto frame =
                BuildCommandBinary(session.sequence(), {2, 2, 1}, std::vector<std::uint8_t>(8));
            return session.Request({2, 2, 1}, {frame}, limitMs);
        };
        ASSERT_EQ(secure ? session.ConnectWSS("127.0.0.1", "vexor", server.port(), kUser, kPassword)
                         : session.ConnectWS("127.0.0.1", "vexor", server.port()),
                  0);
        ASSERT_TRUE(platform::WaitWhile([&] { return !upgraded() && g_status.empty(); }, kWaitMs));
        ASSERT_TRUE(upgraded());
        // A working round trip before the reset, so any failure afterwards is the reset's doing.
        ASSERT_TRUE(echo(3000)) << session.lastError();

        switch (c.moment) {
            case ResetMoment::kIdle:
                server.ResetLink();
                break;
            case ResetMoment::kDuringRequest: {
                // The wait ends with the reset, as its time limit would have ended it.
                EXPECT_FALSE(echo(3000));
                const std::uint64_t ended = devsim::MonotonicMs();
                EXPECT_EQ(session.lastError(), LIBERR_TIMEOUT);
                ASSERT_TRUE(WaitForResetUnseen(server));  // its bookkeeping may lag the socket
                // E.g. a reset at 1000 ms and a return at 1060 ms gives 60, within the bound;
                // waiting out the limit would give about 3000.
                EXPECT_LE(static_cast<std::int64_t>(ended - server.stats().last_reset_ms),
                          kPromptMs);
                break;
            }
            case ResetMoment::kBeforeNextWrite:
                server.ResetLink();
                ASSERT_TRUE(WaitForResetUnseen(server));
                // The reset is already in the kernel, but without the event loop the session still
                // counts the link as up.
                ASSERT_TRUE(session.IsTransportUp());  // not noticed yet
                EXPECT_FALSE(echo(3000));
                EXPECT_EQ(session.lastError(), LIBERR_SEND);
                break;
        }
        // Every moment ends in a status, which this wait lets the event loop deliver.
        ASSERT_TRUE(platform::WaitWhile([] { return g_status.empty(); }, kWaitMs));
        ASSERT_TRUE(WaitForResetUnseen(server));
        EXPECT_EQ(server.stats().resets, 1u);
        // The status came within kPromptMs of the reset, not at some later timeout.
        EXPECT_LE(static_cast<std::int64_t>(g_statusAt[0] - server.stats().last_reset_ms),
                  kPromptMs);
        // Another 50 ms of the event loop, so a duplicate status would be seen by the check below.
        platform::WaitWhile([] { return true; }, 50);  // whatever else was queued runs now
        EXPECT_EQ(g_status, std::vector<int>{secure ? DEVSTAT_WSS_CLOSED : DEVSTAT_WS_CLOSED});
        EXPECT_FALSE(session.IsTransportUp());  // what IsConnected answers
        EXPECT_FALSE(secure ? session.socketWSS().connected() : session.socketWS().connected());

        // The next call fails at once instead of waiting out its limit.
        const std::uint64_t start = devsim::MonotonicMs();
        EXPECT_FALSE(echo(3000));
        EXPECT_EQ(session.lastError(), LIBERR_SEND);
        // The link is known closed, so the call fails at the send instead of waiting its 3000 ms.
        EXPECT_LE(static_cast<std::int64_t>(devsim::MonotonicMs() - start), kPromptMs);
        // A failing call on a closed link adds no second status.
        EXPECT_EQ(g_status.size(), 1u);
        session.Disconnect();
        server.Stop();
    }
}

}  // namespace
}  // namespace vexor
