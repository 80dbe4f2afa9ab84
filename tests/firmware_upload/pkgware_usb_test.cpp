// A package change over USB against the vexor-devsim program: the package as an area write, then
// the switch to the bootloader, the port's return and the firmware image.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/core/event_wait.h"
#include "tests/firmware/package_fixture.h"
#include "tests/support/usb_test_ports.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

using fixture::Bytes;
// This port number is passed both to the test port table and to OpenUSB, and the simulator is
// started on its link.
constexpr int kPortNumber = 6;
constexpr char kProduct[] = "ABC,1.0.2,x";

// The progress values the session reports, in order. SetUp clears them so that each test or case
// starts empty.
std::vector<int> g_progress;
void RecordProgress(int done) {
    g_progress.push_back(done);
}

class PkgwareOverUsb : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ports_.Create({kPortNumber}, &error)) << error;
        g_progress.clear();
    }
    // TearDown closes the session's port, then stops the simulator, then removes the test ports.
    void TearDown() override {
        session.CloseUSB();
        sim_.Stop();
        ports_.Remove();
    }
    // This builds a path inside the test ports' directory, where the simulator writes the package
    // and image it receives.
    std::string File(const char* name) const { return ports_.dir() + "/" + name; }

    // Faults are extra simulator switches, appended after the output paths and the product
    // information.
    void StartAndOpen(const QStringList& faults = {}) {
        std::string error;
        ASSERT_TRUE(sim_.Start(
            ports_.Link(kPortNumber),
            QStringList{"--image-out", QString::fromStdString(File("image")), "--package-out",
                        QString::fromStdString(File("package")), "--pkgware-info", kProduct} +
                faults,
            &error))
            << error;
        ASSERT_EQ(session.OpenUSB(kPortNumber), 0);
        // Identify follows the probe; wait for it before going on, as the program does.
        ASSERT_TRUE(platform::WaitWhile([&] { return !session.ready(); }, 10000));
    }

    CWndMain session;
    testsupport::UsbTestPorts ports_;
    testsupport::DevsimProcess sim_;
};

TEST_F(PkgwareOverUsb, PackageThenFirmwareThroughTheBootloader) {
    StartAndOpen();
    fixture::PackageSpec p;
    p.units = 2;
    p.info = kProduct;
    fixture::FirmwareSpec f;
    f.bodyUnits = 625;  // 10,000 bytes
    const Bytes package = fixture::BuildPackage(p, nullptr).bytes;
    const Bytes firmware = fixture::BuildFirmware(f, nullptr).bytes;
    Bytes file = package;
    file.insert(file.end(), firmware.begin(), firmware.end());

    session.callbacks().progress = RecordProgress;
    // When the change fails, the session's last error and the simulator's log are shown.
    EXPECT_EQ(session.ChangePkgware(file), CHANGE_OK) << session.lastError() << sim_.Log();
    EXPECT_EQ(session.callbacks().progress, nullptr);
    // A successful change leaves the session in bootloader mode.
    EXPECT_TRUE(session.bootloaderMode());
    // The area write counts the package, the bootloader counts on from its length.
    ASSERT_GE(g_progress.size(), 4u);
    EXPECT_EQ(g_progress.front(), 2048);
    // The bootloader reports in steps of 4096 added to the package length. The last step is the
    // partial one: 10000 − 8192 = 1808 bytes.
    EXPECT_EQ(std::vector<int>(g_progress.end() - 3, g_progress.end()),
              (std::vector<int>{2048 + 4096, 2048 + 8192, 2048 + 10000}));
    EXPECT_EQ(testsupport::ReadWholeFile(File("package")), package);
    // The image file may appear only after ChangePkgware has returned, so the test waits up to 2 s
    // for it.
    platform::WaitWhile([&] { return !std::filesystem::exists(File("image")); }, 2000);
    EXPECT_EQ(testsupport::ReadWholeFile(File("image")), firmware);
}

TEST_F(PkgwareOverUsb, FailedChangesWriteNoPackage) {
    fixture::PackageSpec p;
    p.info = kProduct;
    const Bytes package = fixture::BuildPackage(p, nullptr).bytes;
    Bytes withFirmware = package;
    const Bytes firmware = fixture::BuildFirmware({}, nullptr).bytes;
    withFirmware.insert(withFirmware.end(), firmware.begin(), firmware.end());
    struct Case {
        const char* what;
        QStringList faults;
        // This references one of the locals above, so the case array must not outlive them.
        const Bytes& file;
        int result;
        int error;
    };
    const Case cases[] = {
        {"no firmware section", {}, package, CHANGE_FIRMWARE_FAILED, 0},
        {"package area refused",
         {"--refuse-package-open"},
         withFirmware,
         CHANGE_PACKAGE_FAILED,
         LIBERR_TRANSFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartAndOpen(c.faults);
        session.callbacks().progress = RecordProgress;
        EXPECT_EQ(session.ChangePkgware(c.file), c.result);
        EXPECT_EQ(session.lastError(), c.error);
        EXPECT_EQ(session.callbacks().progress, nullptr);
        EXPECT_TRUE(g_progress.empty());
        // The device stays in its firmware, and no area write reached it.
        EXPECT_EQ(session.connectType(), CONNECT_USB);
        EXPECT_FALSE(session.bootloaderMode());
        // The predicate is always true, so this simply waits the full 100 ms; whatever the
        // simulator logs in that time is then included in the log read below.
        platform::WaitWhile([] { return true; }, 100);
        const std::string log = sim_.Log();
        EXPECT_EQ(log.find("area write"), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(File("package")));
        // Running TearDown and then SetUp between cases gives each case a fresh port, simulator
        // and empty progress list.
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace vexor
