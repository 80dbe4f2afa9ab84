// The console window on a USB device: the simulator on a pty behind the library's serial test
// hook. No count-down, and a port that goes away ends the window.
#include <QTest>

#include "app/dlg_console.h"
#include "platform/ui/text_edit.h"
#include "tests/app/device_window_fixture.h"
#include "tests/support/usb_test_ports.h"

namespace mxbeacon::test {
namespace {

using namespace platform;

constexpr int kPort = 7;

class ConsoleOverUsb : public DeviceWindowTest {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ports.Create({kPort}, &error)) << error;
        ASSERT_TRUE(
            sim.Start(ports.Link(kPort),
                      {"--settings", VEXOR_SOURCE_DIR "/tests/fixtures/identity_settings.txt",
                       "--console-echo"},
                      &error))
            << error;
        owner.statuses.clear();
        ASSERT_EQ(OpenUSB(kPort), 0);
        platform::WaitWhile([this] { return owner.statuses.empty(); }, 10000);
        ASSERT_EQ(owner.statuses, std::vector<int>{DEVSTAT_USB_READY});
    }
    void TearDown() override {
        CloseUSB();
        sim.Stop();
        ports.Remove();
    }

    testsupport::UsbTestPorts ports;
    testsupport::DevsimProcess sim;
};

TEST_F(ConsoleOverUsb, NoCountDownAndARemovedPortEndsTheWindow) {
    ScopedMessageBoxAnswers boxes;
    const int result = Run<CDlgConsole>([&](CDlgConsole& w) {
        EXPECT_TRUE(w.TimeoutText().isEmpty());
        EXPECT_EQ(w.GetDlgItemText(CDlgConsole::kQuickFirst), QStringLiteral("Status"));
        ASSERT_TRUE(w.ClickButton(CDlgConsole::kQuickFirst));
        EXPECT_TRUE(Until([&] {
            return EditText(&w.OutputView()).count(QStringLiteral("status all\r\n")) >= 2;
        }));
        clock.Advance(31 * 60 * 1000);  // never times out on USB
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(owner.disconnects, 0);
        sim.Stop();  // the port goes away
        EXPECT_TRUE(Until([&] { return !w.isVisible(); }));
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("The connection has been terminated."));
}

}  // namespace
}  // namespace mxbeacon::test
