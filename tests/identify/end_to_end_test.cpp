// Identify, login and the queries over real sockets: the library's WebSocket transports talk to
// an independent WebSocket server (Node's ws, plain or TLS-PSK), which carries the messages to
// the simulated device over a local TCP link.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/event_wait.h"
#include "tests/devsim/identity_profile.h"
#include "tests/identify/device_endpoint.h"
#include "tests/identify/identified_device.h"
#include "tests/support/peer_process.h"

namespace {

using testsupport::DeviceEndpoint;
using testsupport::StatusLog;

// Each test starts with an empty StatusLog and the library's status callback pointed at it.
// TearDown closes whichever WebSocket transport is still open and removes the callback.
class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        StatusLog::codes().clear();
        CallbackDeviceStatus(StatusLog::Record);
    }
    void TearDown() override {
        // The test may end on either transport, so the connect type decides which disconnect to
        // call.
        if (GetConnectType() == CONNECT_WS) DisconnectWS();
        if (GetConnectType() == CONNECT_WSS) DisconnectWSS();
        CallbackDeviceStatus(nullptr);
    }

    // Starts the Node bridge script aimed at the simulated device's TCP port. The plain bridge
    // gets "--plain 1"; the secure one gets the user, password and PSK hint the library must
    // match.
    int StartBridge(DeviceEndpoint& endpoint, bool plain) {
        QStringList args{testsupport::PeersDir() + "/ws_device_bridge.js", "--device",
                         QString::number(endpoint.port()), "--lifetime", "60"};
        if (plain) {
            args << "--plain"
                 << "1";
        } else {
            args << "--user"
                 << "op"
                 << "--password"
                 << "s3cret"
                 << "--hint"
                 << "vexor=0a0b0c0d";
        }
        bridge = std::make_unique<testsupport::PeerProcess>("node", args);
        // Returns the port the bridge reports; the tests treat a value of 0 or less as a failed
        // start and print the bridge's output.
        return bridge->WaitForPort();
    }

    // Waits for the first status after the connect.
    int WaitStatus() {
        // If no status arrives within the limit, 0 is returned, which matches no expected status,
        // so the test fails at its assertion rather than hanging.
        platform::WaitWhile([] { return StatusLog::codes().empty(); }, 15000);
        return StatusLog::codes().empty() ? 0 : StatusLog::codes().front();
    }

    std::unique_ptr<testsupport::PeerProcess> bridge;
};

TEST_F(EndToEnd, PlainWebSocketIdentifiesAndAnswersQueries) {
    DeviceEndpoint endpoint(testsupport::StandardProfile());
    endpoint.profile.uptimeMs = 90'061'000;
    // This scan line is what GetScanItem(0) must later decode into the SSID "ABC".
    endpoint.profile.accessPoints = {{6, "6 72 3 414243"}};
    endpoint.profile.busyPolls = 0;
    const int port = StartBridge(endpoint, true);
    ASSERT_GT(port, 0) << bridge->Output().toStdString();
    // ConnectWS returning 0 does not mean ready: readiness comes later as the first status, so
    // every query waits for DEVSTAT_WS_READY.
    ASSERT_EQ(ConnectWS("127.0.0.1", "vexor", port), 0);
    ASSERT_EQ(WaitStatus(), DEVSTAT_WS_READY);
    EXPECT_STREQ(GetProductName(), "VX200");
    EXPECT_STREQ(GetHost(), "dev-aabbcc");
    EXPECT_STREQ(GetUptime(), "1days / 01:01:01");
    ASSERT_EQ(GetAPList(), 1);
    EXPECT_STREQ(GetScanItem(0)->ssid, "ABC");
    ASSERT_EQ(ConsoleOpen(1), 1);
    EXPECT_EQ(ConsoleSend(1, "help\n"), 1);
    EXPECT_EQ(endpoint.profile.console[1].written, std::vector<std::string>{"help\n"});
}

// The device demands the same op/s3cret login that the bridge uses for the link. Area 2/1 holds
// 3000 bytes and area 2/2 holds 200, and GetENVS and credentialLength must report exactly those
// lengths.
TEST_F(EndToEnd, SecureWebSocketLogsInAndReadsTheBlocks) {
    devsim::IdentityProfile profile = testsupport::StandardProfile();
    profile.loginRequired = true;
    profile.loginId = "op";
    profile.password = "s3cret";
    profile.acceptedSalt = devsim::IdentityProfile::Salt::kRaw;
    DeviceEndpoint endpoint(profile);
    const devsim::Bytes envs(3000, 0x45);
    endpoint.device.SetArea(2, 1, envs);
    endpoint.device.SetArea(2, 2, devsim::Bytes(200, 0x43));
    const int port = StartBridge(endpoint, false);
    ASSERT_GT(port, 0) << bridge->Output().toStdString();
    ASSERT_EQ(ConnectWSS("127.0.0.1", "vexor", port, "op", "s3cret"), 0);
    ASSERT_EQ(WaitStatus(), DEVSTAT_WSS_READY);
    EXPECT_EQ(endpoint.profile.loginsAccepted, 1);
    EXPECT_EQ(std::string(GetClientID()).size(), 19u);
    // The buffer is far larger than the 3000-byte block, so the count returned is the block's own
    // length.
    std::vector<std::uint8_t> block(65536);
    EXPECT_EQ(GetENVS(block.data()), 3000);
    EXPECT_EQ(vexor::Session()->credentialLength(), 200u);
}

// The device's password differs, so login fails, and the connect type falling back to CONNECT_NONE
// shows the library closed the transport itself.
TEST_F(EndToEnd, SecureWebSocketRefusedLoginReportsAndCloses) {
    devsim::IdentityProfile profile = testsupport::StandardProfile();
    profile.loginRequired = true;
    profile.loginId = "op";
    profile.password = "another";  // the device's login password differs from the link's
    DeviceEndpoint endpoint(profile);
    const int port = StartBridge(endpoint, false);
    ASSERT_GT(port, 0) << bridge->Output().toStdString();
    ASSERT_EQ(ConnectWSS("127.0.0.1", "vexor", port, "op", "s3cret"), 0);
    EXPECT_EQ(WaitStatus(), DEVSTAT_LOGIN_FAILED);
    EXPECT_EQ(GetConnectType(), CONNECT_NONE);
}

}  // namespace
