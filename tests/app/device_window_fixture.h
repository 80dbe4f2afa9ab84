#pragma once
// The console and status windows against the simulated device on loopback (TLS-PSK WebSocket),
// hosted by a small owner window that plays the main window's part: it registers the library's
// callbacks, hands device texts and lost connections to the open window as WM_DEVICE_TEXT and
// WM_CHILD_STATUS, and disconnects when the window asks with WM_DISCONNECT.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/device_tool_dialog.h"
#include "platform/core/event_wait.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"
#include "tests/devsim/ws_server.h"
#include "vexorlib.h"

namespace mxbeacon::test {

class TestOwner : public platform::Window<QWidget> {
  public:
    TestOwner() {
        s_owner = this;
        CallbackDeviceStatus(&TestOwner::OnStatus);
    }
    ~TestOwner() override {
        CallbackDeviceStatus(nullptr);
        s_owner = nullptr;
    }
    // The callbacks the console window needs (the status window needs only the console's).
    static void RegisterStreams(bool outputAndLog) {
        CallbackConsole(&TestOwner::OnConsole);
        if (outputAndLog) {
            CallbackOutput(&TestOwner::OnOutput);
            CallbackFirmwareLog(&TestOwner::OnFirmwareLog);
        }
    }
    static void UnregisterStreams() {
        CallbackConsole(nullptr);
        if (GetConnectType() != CONNECT_NONE) {
            CallbackOutput(nullptr);
            CallbackFirmwareLog(nullptr);
        }
    }

    platform::MessageTarget* child = nullptr;
    int disconnects = 0;
    std::vector<int> statuses;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        if (msg == WM_DISCONNECT) {
            ++disconnects;
            if (GetConnectType() == CONNECT_WSS) DisconnectWSS();
            return 1;
        }
        return Window<QWidget>::WindowProc(msg, wParam, lParam);
    }

  private:
    static void Forward(const char* text, int kind) {
        if (s_owner && s_owner->child) {
            s_owner->child->SendMessage(WM_DEVICE_TEXT, reinterpret_cast<platform::WPARAM>(text),
                                        kind);
        }
    }
    static void OnOutput(const char* text) { Forward(text, 1); }
    static void OnFirmwareLog(const char* text) { Forward(text, 2); }
    static void OnConsole(const char* text) { Forward(text, 3); }
    static void OnStatus(int code) {
        if (s_owner == nullptr) return;
        s_owner->statuses.push_back(code);
        if (s_owner->child && (code == DEVSTAT_WSS_CLOSED || code == DEVSTAT_USB_REMOVED)) {
            s_owner->child->SendMessage(WM_CHILD_STATUS, static_cast<platform::WPARAM>(code), 0);
        }
    }
    static inline TestOwner* s_owner = nullptr;
};

class DeviceWindowTest : public ::testing::Test {
  protected:
    static constexpr char kPassword[] = "s3cret";

    void TearDown() override {
        if (GetConnectType() == CONNECT_WSS) DisconnectWSS();
        if (server) server->Stop();
    }

    // A device with Ethernet and Wi-Fi, consoles tty and tty1 and the quick commands of the
    // fixture settings; adjust the profile before Start.
    devsim::IdentityProfile& MakeDevice() {
        devsim::WsServerConfig config;
        config.tls = true;
        config.psk.users = {{"admin", kPassword}};
        server = std::make_unique<devsim::WsServer>(config);
        devsim::IdentityProfile& p = server->identity();
        p.LoadSettings(VEXOR_SOURCE_DIR "/tests/fixtures/identity_settings.txt");
        p.mcuId.assign(config.psk.mcu_id.begin(), config.psk.mcu_id.end());
        p.password = kPassword;
        p.productName = "VX200";
        p.fileName = "vx200_fw_2.1.bin";
        p.pkgwareInfo = "VX200 pkg 2.1.7";
        p.console[0].device = "tty";
        p.console[1].device = "tty1";
        return p;
    }

    bool Connect() {
        // The information areas are built from the profile as it now stands.
        devsim::InstallIdentityHandlers(server->device(), server->identity());
        std::string error;
        if (!server->Start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        owner.statuses.clear();
        if (ConnectWSS("127.0.0.1", "vexor", server->port(), "admin", kPassword) != 0) return false;
        platform::WaitWhile([this] { return owner.statuses.empty(); }, 10000);
        return !owner.statuses.empty() && owner.statuses.front() == DEVSTAT_WSS_READY;
    }

    // Runs `Window` modally with `body` inside its modal loop; the window is closed afterwards
    // unless it ended itself. Returns DoModal's result.
    template <class Window>
    int Run(const std::function<void(Window&)>& body, bool streams = true) {
        Window window(&owner);
        owner.child = &window;
        TestOwner::RegisterStreams(streams);
        platform::ScopedModalScript script(120000);
        script.When(Window::kTemplate, [&](platform::Dialog& d) {
            body(window);
            if (d.IsRunningModal() && d.isVisible()) d.EndDialog(platform::IDCANCEL);
        });
        const int result = window.DoModal();
        owner.child = nullptr;
        TestOwner::UnregisterStreams();
        return result;
    }

    // Lets fake time pass in 100 ms steps, with the network's answers handled in between,
    // until `done` holds; false after five seconds of real time.
    bool Until(const std::function<bool()>& done) {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > 5000) return false;
            platform::WaitWhile([] { return true; }, 5);
            clock.Advance(100);
        }
        return true;
    }

    ConfigHome home;
    platform::FakeClock clock;
    TestOwner owner;
    std::unique_ptr<devsim::WsServer> server;
};

}  // namespace mxbeacon::test
