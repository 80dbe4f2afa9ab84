// A simulated device joined to the library's one session in memory, identified as the given
// transport would: the session resets, identify runs from timer 2, and the test waits for its end.
#pragma once

#include <vector>

#include "platform/core/event_wait.h"
#include "tests/devsim/identity_profile.h"
#include "tests/support/simulated_device.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/session_messages.h"
#include "vexorlib/session/wnd_main.h"

namespace testsupport {

// Device-status codes reported since the last Clear.
struct StatusLog {
    static std::vector<int>& codes() {
        static std::vector<int> c;
        return c;
    }
    static void Record(int code) { codes().push_back(code); }
};

// The profile of a device with Ethernet, Wi-Fi, two consoles and four users (the third logged in).
inline devsim::IdentityProfile StandardProfile() {
    devsim::IdentityProfile p;
    p.LoadSettings(VEXOR_SOURCE_DIR "/tests/fixtures/identity_settings.txt");
    for (int i = 0; i < 20; ++i)
        p.mcuId[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    p.users = {{"root", false, 0},
               {"operator", false, 0},
               {"admin", true, 0x80000000u},
               {"guest", false, 0}};
    p.key = std::vector<std::uint8_t>(81, 0x5A);
    p.console[0].device = "tty";
    p.console[1].device = "tty1";
    p.fileName = "vx200_fw_2.1.bin";
    p.pkgwareInfo = "VX200 pkg 2.1.7";
    p.productName = "VX200";
    return p;
}

class IdentifiedDevice {
  public:
    explicit IdentifiedDevice(devsim::IdentityProfile start = StandardProfile())
        : session(*vexor::Session()),
          link(session, vexor::FrameAssembler::Mode::Messages),
          profile(std::move(start)) {
        devsim::InstallIdentityHandlers(link.device, profile);
        session.callbacks().deviceStatus = StatusLog::Record;
        StatusLog::codes().clear();
    }
    ~IdentifiedDevice() {
        session.callbacks() = {};
        session.Reset();
    }

    // Runs identify as `connectType` would after its upgrade; true when the session is ready.
    bool Identify(int connectType, const char* user = "admin", const char* password = "secret") {
        session.setConnectType(connectType);
        session.SetLoginCredentials(user, password);
        session.SendMessage(vexor::WM_TRANSPORT_STATUS,
                            connectType == CONNECT_WSS ? DEVSTAT_WSS_READY : DEVSTAT_WS_READY,
                            vexor::kStageUpgraded);
        platform::WaitWhile(
            [this] { return !session.ready() && session.connectType() != CONNECT_NONE; }, 30000);
        return session.ready();
    }

    vexor::CWndMain& session;
    SimulatedDevice link;
    devsim::IdentityProfile profile;
};

}  // namespace testsupport
