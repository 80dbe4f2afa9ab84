// Credentials changed through the library take effect on the device's next connection: the
// library's secure WebSocket against the simulated device on loopback, whose login check and
// TLS keys come from its own credential store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/event_wait.h"
#include "tests/certs/secret_session.h"
#include "tests/devsim/ws_server.h"
#include "vexorlib.h"

namespace testsupport {
namespace {

constexpr int kWaitMs = 15000;

std::vector<int> g_status;
void RecordStatus(int code) {
    g_status.push_back(code);
}

class CredentialsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        g_status.clear();
        CallbackDeviceStatus(RecordStatus);
        store.SetBlock(kCreds, Fixture("creds_vx200.bin"));  // keys for users 0 to 2 only
        store.SetBlock(kCerts, Fixture("certs_vx200.bin"));
    }
    void TearDown() override {
        Disconnect();
        CallbackDeviceStatus(nullptr);
        if (server) server->Stop();
    }

    // A device with `user` logged in as its fourth user, whose password is `password` until
    // the device's store holds a key for it; the TLS side knows the same user and password.
    void StartDevice(const std::string& user, const std::string& password, bool loginRequired) {
        devsim::WsServerConfig config;
        config.tls = true;
        config.psk.users = {{user, password}};
        server = std::make_unique<devsim::WsServer>(config);
        devsim::IdentityProfile& profile = server->identity();
        profile.mcuId.assign(config.psk.mcu_id.begin(), config.psk.mcu_id.end());
        profile.loginRequired = loginRequired;
        profile.loginId = user;
        profile.password = password;
        profile.users = {
            {"root", false, 0}, {"operator", false, 0}, {"guest", false, 0}, {user, true, 0}};
        profile.productName = "VX200";
        server->UseSecrets(store);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }

    // The first status after a connect with these credentials.
    int Connect(const char* user, const char* password) {
        g_status.clear();
        if (ConnectWSS("127.0.0.1", "vexor", server->port(), user, password) != 0) return -1;
        platform::WaitWhile([] { return g_status.empty(); }, kWaitMs);
        return g_status.empty() ? 0 : g_status.front();
    }
    // A connection that ended without a ready status (the device's TLS side refused it).
    bool Refused(const char* user, const char* password) {
        const int status = Connect(user, password);
        const bool refused = status != DEVSTAT_WSS_READY && status != 0;
        Disconnect();
        return refused;
    }
    void Disconnect() {
        if (GetConnectType() == CONNECT_WSS) DisconnectWSS();
    }

    devsim::SecretStore store;
    std::unique_ptr<devsim::WsServer> server;
};

TEST_F(CredentialsEndToEnd, OldPasswordIsRefusedAtTheNextLogin) {
    // The admin's TLS key is the pre-shared key, which a password change leaves alone: the old
    // password still opens the link and the login check refuses it.
    StartDevice("admin", "old-Pass", true);
    ASSERT_EQ(Connect("admin", "old-Pass"), DEVSTAT_WSS_READY);
    ASSERT_EQ(SetPassword("n3w-Pass"), 1);
    Disconnect();
    EXPECT_EQ(Connect("admin", "old-Pass"), DEVSTAT_LOGIN_FAILED);
    EXPECT_EQ(GetConnectType(), CONNECT_NONE);
    server->Stop();  // the device is the server thread's until then
    EXPECT_EQ(server->identity().loginsAccepted, 1);
    EXPECT_EQ(store.refused_writes(), 0);
}

TEST_F(CredentialsEndToEnd, NewPasswordIsTheOneTheNextConnectionUses) {
    // Any other user's TLS key is its password key, so after the change the old password no
    // longer opens the link and the new one opens it and logs in.
    StartDevice("op", "old-Pass", true);
    ASSERT_EQ(Connect("op", "old-Pass"), DEVSTAT_WSS_READY);
    ASSERT_EQ(SetPassword("n3w-Pass"), 1);
    Disconnect();
    EXPECT_TRUE(Refused("op", "old-Pass"));
    Disconnect();
    EXPECT_EQ(Connect("op", "n3w-Pass"), DEVSTAT_WSS_READY);
    Disconnect();
    server->Stop();
    EXPECT_EQ(server->identity().loginsAccepted, 2);
    EXPECT_EQ(server->stats().handshakes_failed, 1u);
}

TEST_F(CredentialsEndToEnd, PskIsTheOneTheNextHandshakeUses) {
    StartDevice("admin", "old-phrase", false);
    ASSERT_EQ(Connect("admin", "old-phrase"), DEVSTAT_WSS_READY);
    ASSERT_EQ(SetPSK("new-phrase"), 1);
    Disconnect();
    EXPECT_TRUE(Refused("admin", "old-phrase"));
    Disconnect();
    ASSERT_EQ(Connect("admin", "new-phrase"), DEVSTAT_WSS_READY);
    // A cleared key admits no one.
    ASSERT_EQ(SetPSK(""), 1);
    Disconnect();
    EXPECT_TRUE(Refused("admin", "new-phrase"));
    server->Stop();
    EXPECT_EQ(server->stats().handshakes_failed, 2u);
    EXPECT_EQ(store.refused_psk(), 0);
}

}  // namespace
}  // namespace testsupport
