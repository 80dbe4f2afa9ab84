// The main dialog's USB connects against the simulated device on a terminal behind the test
// hook's COM port: who is supported, the device's login, the refusals and their messages, and a
// port that goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLineEdit>

#include "platform/core/event_wait.h"
#include "platform/ui/menu.h"
#include "shared/dlg_login.h"
#include "shared/gateway/gateway_blocks.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/support/usb_test_ports.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using platform::LRESULT;
using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;
using test::AnswerLogin;
using test::Fixture;

constexpr int kPort = 5;

QStringList Device(const char* product, const char* envs) {
    return {"--product",  product,
            "--settings", Fixture("identity_settings.txt"),
            "--area",     "3/2/1=" + Fixture(envs),
            "--area",     "3/2/6=" + Fixture("appenv_vx200.bin")};
}

class UsbConnect : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ports.Create({kPort}, &error)) << error;
    }
    void TearDown() override {
        CloseUSB();
        sim.Stop();
    }
    bool Start(const QStringList& args) {
        std::string error;
        const bool started = sim.Start(ports.Link(kPort), args, &error);
        EXPECT_TRUE(started) << error;
        return started;
    }

    test::ConfigHome home;
    testsupport::UsbTestPorts ports;
    testsupport::DevsimProcess sim;
};

TEST_F(UsbConnect, DevicesTheirLoginsAndTheRefusals) {
    struct Case {
        const char* name;
        QStringList args;  // empty: no device behind the port
        std::function<void(Dialog&)> login;
        bool holdPort;  // someone else has the port open
        LRESULT result;
        std::vector<QString> boxes;
        bool retry;  // the USB page opens the port again soon
    };
    const Case cases[] = {
        {"package device", Device("VX-200", "envs_vx200.bin"), nullptr, false, 1, {}, false},
        {"serial gateway",
         Device("MGX-7016", "envs_mgx7016.bin") + QStringList{"--setting", "init_pkg=0"},
         nullptr,
         false,
         1,
         {},
         false},
        {"neither",
         Device("VX-200", "envs_vx200.bin") + QStringList{"--setting", "init_pkg=0"},
         nullptr,
         false,
         0,
         {test::String(154)},
         false},
        {"bootloader", {"--bootloader"}, nullptr, false, 0, {test::String(153)}, false},
        {"login given",
         Device("VX-200", "envs_vx200.bin") + QStringList{"--login", "op=pw"},
         AnswerLogin("op", "pw"),
         false,
         1,
         {},
         false},
        {"login cancelled",
         Device("VX-200", "envs_vx200.bin") + QStringList{"--login", "op=pw"},
         AnswerLogin(nullptr, nullptr),
         false,
         0,
         {},
         false},
        {"wrong password",
         Device("VX-200", "envs_vx200.bin") + QStringList{"--login", "op=pw"},
         AnswerLogin("op", "nope"),
         false,
         0,
         {test::String(111)},
         true},
        {"port in use",
         Device("VX-200", "envs_vx200.bin"),
         nullptr,
         true,
         0,
         {test::String(143)},
         false},
        {"no device", {}, nullptr, false, 0, {test::String(112)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Stop();
        // The stopped simulator's link would name a terminal that another program may own now.
        if (c.args.isEmpty()) ::unlink(ports.Link(kPort).c_str());
        if (!c.args.isEmpty() && !Start(c.args)) continue;
        int holder = -1;
        if (c.holdPort) {
            holder = ::open(ports.Link(kPort).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        ScopedModalScript script(test::kConnectScriptLimitMs);
        if (c.login) script.When(CDlgLogin::kTemplate, c.login);
        ScopedMessageBoxAnswers answers;
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            EXPECT_EQ(main.SendMessage(WM_CONNECT_USB, kPort), c.result);
            EXPECT_EQ(main.m_pWaitDlg, nullptr);
            if (c.result == 1) {
                EXPECT_EQ(main.m_nDeviceKind, DEVICE_USB);
                EXPECT_EQ(IsOpenedUSB(), 1);  // a USB device stays open
                EXPECT_TRUE(main.m_tabSettings->isVisible());
                EXPECT_EQ(main.SendMessage(WM_ENSURE_CONNECTION), DEVICE_USB);
            } else {
                EXPECT_EQ(GetConnectType(), CONNECT_NONE);
                EXPECT_FALSE(main.m_tabSettings->isVisible());
            }
            EXPECT_EQ(main.m_dlgUSB.IsTimerRunning(2), c.retry);
            CloseUSB();
        });
        if (holder >= 0) ::close(holder);
        EXPECT_EQ(test::Texts(answers), c.boxes);
        EXPECT_EQ(script.Pending(), 0u);
        EXPECT_EQ(script.TimedOut(), 0);
    }
    GatewayDeviceFlag = 0;
}

// The port goes away: 133 and the device cleared; an open tool window hears of it first.
TEST_F(UsbConnect, APortThatGoesAwayEndsTheDevice) {
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "status window open" : "no window");
        ASSERT_TRUE(Start(Device("VX-200", "envs_vx200.bin")));
        ScopedModalScript script(test::kConnectScriptLimitMs);
        ScopedMessageBoxAnswers answers;
        test::RecordingWindow child;
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            ASSERT_EQ(main.SendMessage(WM_CONNECT_USB, kPort), 1);
            if (window) main.m_pModalChild = &child;
            sim.Stop();
            platform::WaitWhile([] { return IsOpenedUSB() != 0; }, 5000);
            main.m_pModalChild = nullptr;
            EXPECT_EQ(IsOpenedUSB(), 0);
            EXPECT_FALSE(main.m_tabSettings->isVisible());
        });
        if (window) {
            ASSERT_EQ(child.received.size(), 1u);
            EXPECT_EQ(child.received[0].wParam, static_cast<platform::WPARAM>(DEVSTAT_USB_REMOVED));
            EXPECT_TRUE(answers.Calls().empty());
        } else {
            EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(133)});
        }
    }
}

// A port this user may not open: 165 says how to get the right, not that the device failed.
// A process that may open any file (root with CAP_DAC_OVERRIDE) cannot see this; CTest runs the
// case once more with that capability dropped.
TEST_F(UsbConnect, APortWithoutPermissionSaysHowToGetIt) {
    const std::string port = ports.Link(kPort);
    const int made = ::open(port.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
    ASSERT_GE(made, 0);
    ::close(made);
    const int opened = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (opened >= 0) {
        ::close(opened);
        GTEST_SKIP() << "this process may open any file (CAP_DAC_OVERRIDE)";
    }
    ASSERT_EQ(errno, EACCES);
    ScopedModalScript script(test::kConnectScriptLimitMs);
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        EXPECT_EQ(main.SendMessage(WM_CONNECT_USB, kPort), 0);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        EXPECT_FALSE(main.m_tabSettings->isVisible());
        EXPECT_FALSE(main.m_dlgUSB.IsTimerRunning(2));  // no retry: it would fail the same way
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(165)});
}

// Reboot over USB: the device's restart takes the port away, which was not expected, so the user
// hears that the connection ended and the device is cleared.
TEST_F(UsbConnect, RebootEndsTheConnectionWith133) {
    ASSERT_TRUE(Start(Device("VX-200", "envs_vx200.bin")));
    ScopedModalScript script(test::kConnectScriptLimitMs);
    ScopedMessageBoxAnswers answers({platform::IDYES});
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(main.SendMessage(WM_CONNECT_USB, kPort), 1);
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kReboot)->trigger();
        platform::WaitWhile([] { return IsOpenedUSB() != 0; }, 5000);
        EXPECT_EQ(IsOpenedUSB(), 0);
        EXPECT_FALSE(main.m_tabSettings->isVisible());
        EXPECT_STREQ(main.m_szProductName, "");
    });
    EXPECT_EQ(test::Texts(answers), (std::vector<QString>{test::String(158), test::String(133)}));
    EXPECT_EQ(script.Pending(), 0u);
}

// Save over USB: the port stays open for the write, the device restarts, and the USB page is
// told to open its port again.
TEST_F(UsbConnect, SaveKeepsThePortAndAsksThePageToReopenIt) {
    ASSERT_TRUE(Start(Device("VX-200", "envs_vx200.bin")));
    ScopedModalScript script(test::kConnectScriptLimitMs);
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(main.SendMessage(WM_CONNECT_USB, kPort), 1);
        main.ClickButton(CmxBeaconDlg::kSave);
        EXPECT_TRUE(main.m_dlgUSB.IsTimerRunning(2));
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
}

}  // namespace
}  // namespace mxbeacon
