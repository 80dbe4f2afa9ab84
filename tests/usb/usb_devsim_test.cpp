// The USB session against the vexor-devsim program: its terminal behind a link that the test
// hook names, an area read in the firmware, and the firmware through the bootloader with the
// switch, the port's return and the device's faults on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/event_wait.h"
#include "tests/support/usb_test_ports.h"
#include "tests/usb/firmware_section.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kPortNumber = 5;

std::vector<int> g_status;
void RecordStatus(int code) {
    g_status.push_back(code);
}
std::vector<int> g_progress;
void RecordProgress(int done) {
    g_progress.push_back(done);
}

class UsbAgainstDevsim : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ports_.Create({kPortNumber}, &error)) << error;
        image_ = ports_.dir() + "/image";
        g_status.clear();
        g_progress.clear();
        session.callbacks().deviceStatus = RecordStatus;
        session.callbacks().progress = RecordProgress;
    }
    void TearDown() override {
        session.CloseUSB();
        sim_.Stop();
        ports_.Remove();
    }

    // Starts the simulator and waits for its first terminal.
    void StartSimulator(const QStringList& extra) {
        std::string error;
        ASSERT_TRUE(sim_.Start(ports_.Link(kPortNumber),
                               QStringList{"--image-out", QString::fromStdString(image_)} + extra,
                               &error))
            << error;
    }

    void OpenFirmware() {
        ASSERT_EQ(session.OpenUSB(kPortNumber), 0);
        platform::WaitWhile([&] { return session.probing(); }, 3000);
        ASSERT_FALSE(session.probing());
        ASSERT_TRUE(session.IsOpenedUSB());
        ASSERT_FALSE(session.bootloaderMode());
        // Identify follows the probe; as the program does, wait for its 150 before going on.
        ASSERT_TRUE(platform::WaitWhile([&] { return !session.ready(); }, 10000));
        ASSERT_EQ(g_status, std::vector<int>{DEVSTAT_USB_READY});
        g_status.clear();
    }

    std::string Log() { return sim_.Log(); }

    CWndMain session;
    testsupport::UsbTestPorts ports_;
    testsupport::DevsimProcess sim_;
    std::string image_;
};

TEST_F(UsbAgainstDevsim, AreaReadThenFirmwareThroughTheBootloader) {
    Bytes area(9000);
    for (std::size_t i = 0; i < area.size(); ++i) area[i] = static_cast<std::uint8_t>(i % 251);
    const std::string areaFile = ports_.dir() + "/area";
    std::ofstream(areaFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(area.data()), static_cast<long>(area.size()));
    StartSimulator({"--area", QString::fromStdString("3/2/1=" + areaFile)});
    OpenFirmware();
    ASSERT_TRUE(session.AreaRead(2, 1)) << session.lastError();
    EXPECT_EQ(Bytes(session.transferData().begin(), session.transferData().end()), area);

    const Bytes firmware = testfw::FirmwareSection(10000);
    ASSERT_TRUE(session.SendFirmwareOverUsb(firmware, 2048)) << session.lastError() << Log();
    EXPECT_EQ(g_status, std::vector<int>{DEVSTAT_USB_BOOTLOADER});
    EXPECT_EQ(g_progress, (std::vector<int>{2048 + 4096, 2048 + 8192, 2048 + 10000}));
    EXPECT_EQ(session.connectType(), CONNECT_USB);
    EXPECT_EQ(session.comNumber(), kPortNumber);
    platform::WaitWhile([&] { return !std::filesystem::exists(image_); }, 2000);
    EXPECT_EQ(testsupport::ReadWholeFile(image_), firmware);
}

// The port coming back late or held by someone else for a while, and the device not reading for
// longer than a write may take: the change goes through all the same.
struct Slowness {
    const char* name;
    QStringList args;
    std::size_t firmwareLength;
};

void PrintTo(const Slowness& c, std::ostream* os) {
    *os << c.name;
}

class UsbDevsimSlowness : public UsbAgainstDevsim,
                          public ::testing::WithParamInterface<Slowness> {};

TEST_P(UsbDevsimSlowness, FirmwareGetsThrough) {
    StartSimulator(GetParam().args);
    OpenFirmware();
    const Bytes firmware = testfw::FirmwareSection(GetParam().firmwareLength);
    ASSERT_TRUE(session.SendFirmwareOverUsb(firmware, 0)) << session.lastError() << Log();
    EXPECT_EQ(g_progress.back(), static_cast<int>(firmware.size()));
    platform::WaitWhile([&] { return !std::filesystem::exists(image_); }, 2000);
    EXPECT_EQ(testsupport::ReadWholeFile(image_), firmware);
}

INSTANTIATE_TEST_SUITE_P(Faults, UsbDevsimSlowness,
                         ::testing::Values(Slowness{"late", {"--return-delay", "1500"}, 10000},
                                           Slowness{"busy", {"--return-busy", "1500"}, 10000},
                                           Slowness{
                                               "stall", {"--stall-image", "1500"}, 256 * 1024}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UsbAgainstDevsim, PortDroppedInTheMiddleOfTheImage) {
    StartSimulator({"--drop-image-after", "3000"});
    OpenFirmware();
    EXPECT_FALSE(session.SendFirmwareOverUsb(testfw::FirmwareSection(10000), 0));
    EXPECT_EQ(session.lastError(), LIBERR_TRANSFER);
    // Whichever noticed first (a failed write or the removal), the removal is reported.
    platform::WaitWhile([&] { return session.IsOpenedUSB(); }, 2000);
    EXPECT_FALSE(session.IsOpenedUSB());
    EXPECT_EQ(g_status, (std::vector<int>{DEVSTAT_USB_BOOTLOADER, DEVSTAT_USB_REMOVED}));
    EXPECT_FALSE(std::filesystem::exists(image_));
}

TEST_F(UsbAgainstDevsim, PortThatDoesNotComeBackInTime) {
    StartSimulator({"--return-delay", "3000"});
    OpenFirmware();
    session.setPortReturnLimit(1000);
    EXPECT_FALSE(session.SendFirmwareOverUsb(testfw::FirmwareSection(1024), 0));
    EXPECT_EQ(session.lastError(), LIBERR_TRANSFER);
    EXPECT_EQ(session.connectType(), CONNECT_NONE);
}

}  // namespace
}  // namespace vexor
