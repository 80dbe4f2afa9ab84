// The plain WebSocket transport against an independent, conforming server.
#include <gtest/gtest.h>

#include "platform/core/event_wait.h"
#include "tests/support/peer_process.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

std::vector<int> g_status;
void RecordStatus(int code) { g_status.push_back(code); }

class PlainWebSocket : public ::testing::Test {
protected:
    void SetUp() override {
        g_status.clear();
        session.callbacks().deviceStatus = RecordStatus;
    }
    bool WaitUpgraded() {
        return platform::WaitWhile([&] { return !session.socketWS().upgraded(); }, 5000);
    }
    bool WaitStatus(std::size_t count) {
        return platform::WaitWhile([&] { return g_status.size() < count; }, 5000);
    }
    CWndMain session;
};

TEST_F(PlainWebSocket, ExchangesFramesWithAConformingServer) {
    testsupport::PeerProcess server("/usr/bin/python3", {testsupport::PeersDir() + "/ws_echo_server.py"});
    const int port = server.WaitForPort();
    ASSERT_GT(port, 0) << server.Output().toStdString();

    ASSERT_EQ(session.ConnectWS("127.0.0.1", "vexor", port), 0);
    EXPECT_EQ(session.ConnectWS("127.0.0.1", "vexor", port), CONNECT_WS);  // refused while set
    ASSERT_TRUE(WaitUpgraded());
    EXPECT_TRUE(session.IsTransportUp());
    // Identify runs first; the echo of each query reads as a device that tells nothing.
    ASSERT_TRUE(WaitStatus(1));
    EXPECT_EQ(g_status, std::vector<int>{DEVSTAT_WS_READY});

    // The echo answers each command with itself, as a device acknowledges 2/2/1. The server
    // pings before every echo and waits for our pong.
    for (std::size_t paramBytes : {std::size_t{8}, std::size_t{2000}}) {
        const std::vector<std::uint8_t> data(paramBytes, 0x5A);
        const auto frame = BuildCommandBinary(session.sequence(), {2, 2, 1}, data);
        EXPECT_TRUE(session.Request({2, 2, 1}, frame)) << paramBytes << " " << session.lastError();
    }
    // Longer than one plain message takes: refused, nothing sent.
    EXPECT_EQ(session.socketWS().SendFrame(std::vector<std::uint8_t>(2045)), 0);
    EXPECT_GT(session.socketWS().SendFrame(std::vector<std::uint8_t>(2044)), 2044);

    session.Disconnect();
    EXPECT_FALSE(session.IsTransportUp());
    EXPECT_EQ(session.connectType(), CONNECT_NONE);
    // Internal stages stayed internal; a disconnect of our own reports nothing.
    platform::WaitWhile([] { return true; }, 100);
    EXPECT_EQ(g_status, std::vector<int>{DEVSTAT_WS_READY});
}

TEST_F(PlainWebSocket, RefusedPortReportsConnectFailed) {
    // Bind and release a port so nothing listens there.
    testsupport::PeerProcess server("/usr/bin/python3", {"-c", "import socket;s=socket.socket();"
                                                               "s.bind(('127.0.0.1',0));"
                                                               "print(s.getsockname()[1])"});
    const int port = server.WaitForPort();
    ASSERT_GT(port, 0);
    ASSERT_EQ(session.ConnectWS("127.0.0.1", "vexor", port), 0);
    ASSERT_TRUE(WaitStatus(1));
    EXPECT_EQ(g_status, std::vector<int>{DEVSTAT_WS_CONNECT_FAILED});
    EXPECT_FALSE(session.IsTransportUp());
}

TEST_F(PlainWebSocket, UnresolvableHostReportsConnectFailed) {
    // An empty name fails to resolve without asking any name server (tests stay off the network).
    ASSERT_EQ(session.ConnectWS("", "vexor", 80), 0);
    ASSERT_TRUE(WaitStatus(1));
    EXPECT_EQ(g_status, std::vector<int>{DEVSTAT_WS_CONNECT_FAILED});
}

}  // namespace
}  // namespace vexor
