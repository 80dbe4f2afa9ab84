#pragma once
// The Security page against the simulated device on loopback (secure WebSocket), with a stand-in
// for the main window that answers WM_ENSURE_CONNECTION by reconnecting and records
// WM_DISCONNECT. Also the independent judges: Python's hashlib and the openssl program.

#include <gtest/gtest.h>

#include <QProcess>
#include <QWidget>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event_wait.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_target.h"
#include "platform/ui/modal_script.h"
#include "settings/security/dlg_security.h"
#include "shared/device_identity.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"
#include "tests/devsim/secret_blocks.h"
#include "tests/devsim/ws_server.h"
#include "tests/support/python_pbkdf2.h"
#include "vexorlib.h"

namespace mxbeacon::test {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::uint8_t kCreds = devsim::SecretStore::kCredentialArea;
inline constexpr std::uint8_t kCerts = devsim::SecretStore::kCertificateArea;

inline Bytes FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(VEXOR_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

using testsupport::PythonPbkdf2;

// What the main window does for the page: a usable connection on demand, closed on request.
class FakeMainWindow : public platform::Window<QWidget> {
  public:
    std::function<platform::LRESULT()> ensure;
    std::vector<platform::WPARAM> disconnects;
    int ensures = 0;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        if (msg == WM_ENSURE_CONNECTION) {
            ++ensures;
            return ensure ? ensure() : 0;
        }
        if (msg == WM_DISCONNECT) {
            disconnects.push_back(wParam);
            if (GetConnectType() == CONNECT_WSS) DisconnectWSS();
            return 1;
        }
        return Window::WindowProc(msg, wParam, lParam);
    }
};

inline std::vector<int> g_status;
inline void RecordStatus(int code) {
    g_status.push_back(code);
}

class SecurityDeviceTest : public ::testing::Test {
  protected:
    static constexpr int kWaitMs = 15000;
    static constexpr std::uint32_t kTopBit = 0x80000000u;

    void SetUp() override {
        CallbackDeviceStatus(RecordStatus);
        store.SetBlock(kCreds, FixtureBytes("creds_vx200.bin"));  // keys for users 0 to 2 only
        store.SetBlock(kCerts, FixtureBytes("certs_vx200.bin"));  // root certificate 0 only
        main.ensure = [this]() -> platform::LRESULT {
            if (GetConnectType() == CONNECT_WSS && IsConnectedWSS()) return kind;
            return Connect() ? kind : 0;
        };
    }
    void TearDown() override {
        StopDevice();
        CallbackDeviceStatus(nullptr);
    }

    // The device with `user` logged in as its fourth user (index 3), which has no stored key
    // until the page sets one.
    void StartDevice(const std::string& name, const std::string& pw, std::uint32_t word = 0,
                     bool refuseWrites = false) {
        user = name;
        password = pw;
        devsim::WsServerConfig config;
        config.tls = true;
        config.psk.users = {{name, pw}};
        server = std::make_unique<devsim::WsServer>(config);
        devsim::IdentityProfile& profile = server->identity();
        mcuId.assign(config.psk.mcu_id.begin(), config.psk.mcu_id.end());
        profile.mcuId = mcuId;
        profile.loginRequired = true;
        profile.loginId = name;
        profile.password = pw;
        profile.users = {
            {"root", false, 0}, {"operator", false, 0}, {"guest", false, 0}, {name, true, word}};
        profile.productName = "VX200";
        store.RefuseWrites(refuseWrites);
        server->UseSecrets(store);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    bool Connect() {
        g_status.clear();
        if (ConnectWSS("127.0.0.1", "vexor", server->port(), user.c_str(), password.c_str()) != 0) {
            return false;
        }
        platform::WaitWhile([] { return g_status.empty(); }, kWaitMs);
        return !g_status.empty() && g_status.front() == DEVSTAT_WSS_READY;
    }
    void Disconnect() {
        if (GetConnectType() == CONNECT_WSS) DisconnectWSS();
    }
    // Ends the device so that the test may read what it kept.
    void StopDevice() {
        Disconnect();
        if (server) server->Stop();
    }
    // The page created once and filled from a fresh connection, as the main window does.
    void LoadPage() {
        if (!created) {
            ASSERT_TRUE(page.Create(&main));  // as in the main window's settings tab
            created = true;
        }
        ASSERT_TRUE(Connect());
        FillDeviceIdentity();
        LoadSecurityPage(&page, &settings);
    }
    void Command(int id, platform::UINT code = platform::BN_CLICKED) {
        page.SendMessage(platform::WM_COMMAND,
                         platform::MakeWParam(static_cast<unsigned>(id), code), 0);
    }
    int Save(platform::WPARAM exportOnly = 0) {
        return static_cast<int>(page.SendMessage(WM_SAVE_SETTINGS, exportOnly, 0));
    }
    std::optional<Bytes> CertItem(std::uint8_t sub) const {
        return devsim::StoreItemValue(store.block(kCerts), sub);
    }
    QByteArray Salt() const { return QByteArray::fromStdString(user + "@" + Hex(mcuId)); }

    ConfigHome home;
    platform::ScopedModalScript script;
    platform::ScopedMessageBoxAnswers boxes;
    devsim::SecretStore store;
    std::unique_ptr<devsim::WsServer> server;
    std::string user, password;
    Bytes mcuId;
    platform::LRESULT kind = 1;  // a device found on the local network
    FakeMainWindow main;
    CDlgSecurity page;
    bool created = false;
    ENVSInfo settings{};
};

}  // namespace mxbeacon::test
