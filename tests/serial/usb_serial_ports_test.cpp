// Listing the devices' USB ports from a sysfs tree made by the test, and the test hook.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/usb_serial_ports.h"

namespace {

namespace fs = std::filesystem;
using platform::ListUsbSerialPorts;
using platform::UsbSerialPortPath;

// class/tty/<name>/device -> devices/<usb device>/<interface>, with the device's product file.
class FakeSysfs {
  public:
    // Builds the entry for one tty: class/tty/<name>/device links to the interface directory
    // devices/usb1/1-<name>/1-1:1.0, and the product file sits one level up, in the USB device
    // directory. A null product leaves that file out.
    void AddTty(const std::string& name, const char* product) {
        const fs::path device = root() / "devices" / "usb1" / ("1-" + name);
        const fs::path interface = device / "1-1:1.0";
        fs::create_directories(interface / "tty" / name);
        if (product != nullptr) std::ofstream(device / "product") << product << "\n";
        const fs::path entry = root() / "class" / "tty" / name;
        fs::create_directories(entry);
        // The link target is an absolute path inside the temporary directory, so it resolves
        // wherever the listing starts.
        fs::create_directory_symlink(interface, entry / "device");
    }
    fs::path root() const { return fs::path(dir_.path().toStdString()); }

  private:
    QTemporaryDir dir_;
};

class UsbSerialPorts : public ::testing::Test {
  protected:
    // Cleared before and after each test so that neither a value set in the environment nor the
    // hook test can add ports to the others.
    void SetUp() override { ::unsetenv(platform::kTestSerialPortsVariable); }
    void TearDown() override { ::unsetenv(platform::kTestSerialPortsVariable); }

    // Reduces each listed port to its number and path so that a whole listing compares with one
    // EXPECT_EQ; "/dev" is the directory the paths are built in.
    static std::vector<std::pair<int, std::string>> Listed(const FakeSysfs& sys) {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& p : ListUsbSerialPorts(sys.root().string(), "/dev")) {
            out.emplace_back(p.number, p.path);
        }
        return out;
    }
};

// By the expected list, the Arduino, the "A STM32" product, the port with no product file, ttyUSB0
// and ttyACMx are all left out, and ttyACM12, although added first, comes last because the list is
// sorted by number.
TEST_F(UsbSerialPorts, ListsOnlyTheDevicesVirtualComPortsInNumberOrder) {
    FakeSysfs sys;
    sys.AddTty("ttyACM12", "STMicroelectronics Virtual COM Port");
    sys.AddTty("ttyACM3", "STM32 Virtual COM Port");
    sys.AddTty("ttyACM4", "STM32 Virtual COM Port (FS Mode)");
    sys.AddTty("ttyACM5", "Arduino Uno");
    sys.AddTty("ttyACM6", "A STM32 Virtual COM Port");
    sys.AddTty("ttyACM7", nullptr);
    sys.AddTty("ttyUSB0", "STM32 Virtual COM Port");
    sys.AddTty("ttyACMx", "STM32 Virtual COM Port");
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "/dev/ttyACM3"}, {4, "/dev/ttyACM4"}, {12, "/dev/ttyACM12"}};
    EXPECT_EQ(Listed(sys), expected);
}

// A root that does not exist yields an empty list.
TEST_F(UsbSerialPorts, NoSysfsMeansNoPorts) {
    EXPECT_TRUE(ListUsbSerialPorts("/nonexistent-sysfs-root").empty());
}

// Of the hook's entries, only "9=/run/p9" adds a port and "3=/run/hook3" replaces the sysfs path
// of port 3. Junk, an empty number, -1, an empty path, "7x" and the empty entries add nothing.
// UsbSerialPortPath answers from the same merged list, and gives an empty string for a number it
// lacks.
TEST_F(UsbSerialPorts, TheTestHookAddsAndReplacesPorts) {
    FakeSysfs sys;
    sys.AddTty("ttyACM3", "STM32 Virtual COM Port");
    sys.AddTty("ttyACM12", "STM32 Virtual COM Port");
    ::setenv(platform::kTestSerialPortsVariable,
             "9=/run/p9,3=/run/hook3,junk,=x,-1=/run/neg,4=,7x=/run/bad,,", 1);
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "/run/hook3"}, {9, "/run/p9"}, {12, "/dev/ttyACM12"}};
    EXPECT_EQ(Listed(sys), expected);
    EXPECT_EQ(UsbSerialPortPath(9), "/run/p9");
    EXPECT_EQ(UsbSerialPortPath(12), "/dev/ttyACM12");
    EXPECT_EQ(UsbSerialPortPath(-1), "");
}

}  // namespace
