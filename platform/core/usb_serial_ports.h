#pragma once
// The USB virtual COM ports of the devices: /dev/ttyACM<N> whose USB product string names the
// devices' virtual COM port; N is the port's number.
//
// Test hook: the environment variable VEXOR_TEST_SERIAL_PORTS adds ports that are not USB devices
// (ptys in tests), as comma-separated "number=path" entries, for example
// "3=/tmp/run/port3,12=/dev/pts/7". An entry replaces a listed port of the same number.

#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kTestSerialPortsVariable = "VEXOR_TEST_SERIAL_PORTS";

struct UsbSerialPort {
    int number;
    std::string path;
};

// Ascending by number. `sysfsRoot` is the sysfs mount ("/sys"); tests give a tree of their own.
std::vector<UsbSerialPort> ListUsbSerialPorts(const std::string& sysfsRoot = "/sys",
                                              const std::string& devRoot = "/dev");

// The path of port `number`: the test hook's entry, else <devRoot>/ttyACM<number>; empty for a
// negative number.
std::string UsbSerialPortPath(int number, const std::string& devRoot = "/dev");

// True when `product` is one of the devices' virtual COM port names.
bool IsDeviceVirtualComProduct(const std::string& product);

}  // namespace platform
