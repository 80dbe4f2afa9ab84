// The secure WebSocket transport against an independent TLS-PSK WebSocket server (Node's tls
// with a PSK callback and the ws package, which refuses unmasked client frames).
#include <gtest/gtest.h>

#include "platform/core/event_wait.h"
#include "tests/support/peer_process.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

std::vector<int> g_secureStatus;
CWndMain* g_teardownFrom = nullptr;
void RecordSecureStatus(int code) {
    g_secureStatus.push_back(code);
    // A program may end the connection from inside the callback.
    if (g_teardownFrom != nullptr) g_teardownFrom->SecureTeardown();
}

class SecureWebSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        g_secureStatus.clear();
        g_teardownFrom = nullptr;
        session.callbacks().deviceStatus = RecordSecureStatus;
    }
    void TearDown() override { g_teardownFrom = nullptr; }

    int StartServer(const QString& user, const QString& hint) {
        server = std::make_unique<testsupport::PeerProcess>(
            "node", QStringList{testsupport::PeersDir() + "/wss_psk_server.js", "--user", user,
                                "--password", "s3cret", "--hint", hint, "--lifetime", "60"});
        return server->WaitForPort();
    }
    bool WaitUpgraded() {
        return platform::WaitWhile([&] { return !session.socketWSS().upgraded(); }, 8000);
    }
    bool WaitStatus() {
        return platform::WaitWhile([&] { return g_secureStatus.empty(); }, 8000);
    }
    bool Echo(std::size_t paramBytes) {
        const std::vector<std::uint8_t> data(paramBytes, 0xC3);
        const auto frame = BuildCommandBinary(session.sequence(), {2, 2, 1}, data);
        return session.Request({2, 2, 1}, frame);
    }

    std::unique_ptr<testsupport::PeerProcess> server;
    CWndMain session;
};

TEST_F(SecureWebSocket, ExchangesFramesForBothSaltForms) {
    // A named user salts with "user@hint"; the admin with the hint's hexadecimal bytes.
    for (const char* user : {"op", "admin"}) {
        SCOPED_TRACE(user);
        const int port = StartServer(user, "vexor=0a0b0c0d");
        ASSERT_GT(port, 0) << server->Output().toStdString();
        ASSERT_EQ(session.ConnectWSS("127.0.0.1", "vexor", port, user, "s3cret"), 0);
        ASSERT_TRUE(WaitUpgraded())
            << "status " << (g_secureStatus.empty() ? 0 : g_secureStatus.back());
        EXPECT_EQ(session.socketWSS().tlsState(), CSocketWSS::TLS_ESTABLISHED);
        // Identify runs first; the echo of each query reads as a device that tells nothing.
        ASSERT_TRUE(WaitStatus());
        EXPECT_EQ(g_secureStatus, std::vector<int>{DEVSTAT_WSS_READY});
        g_secureStatus.clear();
        EXPECT_TRUE(Echo(8)) << session.lastError();
        // The longest message the secure transport takes spans two TLS records.
        const auto frame = BuildCommandBinary(session.sequence(), {2, 2, 1},
                                              std::vector<std::uint8_t>(4092 - 8 - 4));
        ASSERT_EQ(frame.size(), 4092u);
        EXPECT_TRUE(session.Request({2, 2, 1}, frame)) << session.lastError();
        EXPECT_EQ(session.socketWSS().SendFrame(std::vector<std::uint8_t>(4093)), 0);
        session.SecureTeardown();
        EXPECT_EQ(session.connectType(), CONNECT_NONE);
        EXPECT_FALSE(session.socketWSS().connected());
    }
    EXPECT_TRUE(g_secureStatus.empty());
}

TEST_F(SecureWebSocket, WrongPasswordOrUserEndsWithAStatus) {
    for (const char* user : {"op", "intruder"}) {
        SCOPED_TRACE(user);
        g_secureStatus.clear();
        const int port = StartServer("op", "vexor=0a0b");
        ASSERT_GT(port, 0);
        ASSERT_EQ(session.ConnectWSS("127.0.0.1", "vexor", port, user, "wrong"), 0);
        ASSERT_TRUE(WaitStatus());
        // This server answers a bad key with alerts the device does not use: closed, not
        // "login failed"; nothing stays half open.
        EXPECT_EQ(g_secureStatus, std::vector<int>{DEVSTAT_WSS_CLOSED});
        EXPECT_FALSE(session.socketWSS().connected());
        session.setConnectType(CONNECT_NONE);
    }
}

TEST_F(SecureWebSocket, StatusHandlerMayTearDownTheConnection) {
    const int port = StartServer("op", "vexor=0a0b");
    ASSERT_GT(port, 0);
    g_teardownFrom = &session;
    ASSERT_EQ(session.ConnectWSS("127.0.0.1", "vexor", port, "op", "bad"), 0);
    ASSERT_TRUE(WaitStatus());
    platform::WaitWhile([] { return true; }, 100);  // let the retired TLS objects go
    EXPECT_EQ(session.connectType(), CONNECT_NONE);
}

TEST_F(SecureWebSocket, RefusedPortReportsConnectFailed) {
    ASSERT_EQ(session.ConnectWSS("127.0.0.1", "vexor", 1, "op", "x"), 0);
    ASSERT_TRUE(WaitStatus());
    EXPECT_EQ(g_secureStatus, std::vector<int>{DEVSTAT_WSS_CONNECT_FAILED});
}

}  // namespace
}  // namespace vexor
