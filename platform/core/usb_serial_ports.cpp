/*
 * Finds the devices' USB virtual COM ports by scanning sysfs for ttyACM entries whose USB product
 * string starts with a known name. It then lays the environment test hook's entries over the
 * result and maps port numbers to paths. ListUsbSerialPorts and UsbSerialPortPath both read the
 * hook's variable again on every call, so its entries override scanned ports and the default /dev
 * path. A std::map keyed by number keeps the output ascending and lets one path per number
 * survive.
 */
#include "platform/core/usb_serial_ports.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAcmPrefix = "ttyACM";
constexpr std::size_t kProductMax = 256;

// Takes one to six decimal digits with nothing after them, so the value cannot overflow an int.
// "03" gives 3, while "", "-1", "+3" and "3a" are rejected; from_chars accepts the minus sign, and
// the final check rules it out.
bool ParseNumber(std::string_view text, int& out) {
    if (text.empty() || text.size() > 6) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// The hook's entries; malformed ones are skipped.
std::map<int, std::string> TestHookPorts() {
    std::map<int, std::string> ports;
    const char* value = std::getenv(kTestSerialPortsVariable);
    if (value == nullptr) return ports;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view entry = rest.substr(0, comma);
        // When the last entry has no comma after it, rest becomes empty and the loop ends.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const std::size_t eq = entry.find('=');
        int number = 0;
        // Skips empty entries, entries without '=', entries with an empty path ("4=") and entries
        // whose number does not parse.
        if (eq == std::string_view::npos || eq + 1 >= entry.size() ||
            !ParseNumber(entry.substr(0, eq), number)) {
            continue;
        }
        // A later entry with the same number replaces an earlier one: "3=/a,3=/b" keeps /b.
        ports[number] = std::string(entry.substr(eq + 1));
    }
    return ports;
}

std::string ReadProduct(const fs::path& ttyEntry) {
    std::error_code ec;
    // device -> the USB interface; its parent is the USB device that holds the product string.
    const fs::path interface = fs::canonical(ttyEntry / "device", ec);
    // A tty with no device link, or a link that does not resolve, yields an empty product, and no
    // known name matches it.
    if (ec) return {};
    std::ifstream in(interface.parent_path() / "product");
    std::string product;
    if (!in || !std::getline(in, product)) return {};
    // Caps an oversized product line at kProductMax characters.
    if (product.size() > kProductMax) product.resize(kProductMax);
    return product;
}

}  // namespace

bool IsDeviceVirtualComProduct(const std::string& product) {
    constexpr std::string_view kNames[] = {"STM32 Virtual COM Port",
                                           "STMicroelectronics Virtual COM Port"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](std::string_view name) { return product.starts_with(name); });
}

std::vector<UsbSerialPort> ListUsbSerialPorts(const std::string& sysfsRoot,
                                              const std::string& devRoot) {
    std::map<int, std::string> found;
    std::error_code ec;
    // The error_code overloads turn a missing or unreadable class/tty directory into an empty scan
    // rather than an exception; an error partway through ends the loop.
    for (fs::directory_iterator it(fs::path(sysfsRoot) / "class" / "tty", ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int number = 0;
        if (!name.starts_with(kAcmPrefix) ||
            !ParseNumber(std::string_view(name).substr(kAcmPrefix.size()), number)) {
            continue;
        }
        if (IsDeviceVirtualComProduct(ReadProduct(it->path()))) {
            found[number] = devRoot + "/" + name;
        }
    }
    // Hook entries are applied last, so they override a scanned port with the same number.
    for (auto& [number, path] : TestHookPorts()) found[number] = std::move(path);

    std::vector<UsbSerialPort> ports;
    for (auto& [number, path] : found) ports.push_back({number, std::move(path)});
    return ports;
}

std::string UsbSerialPortPath(int number, const std::string& devRoot) {
    if (number < 0) return {};
    const auto hook = TestHookPorts();
    if (const auto it = hook.find(number); it != hook.end()) return it->second;
    // For example, number 5 with the default root gives "/dev/ttyACM5".
    return devRoot + "/" + std::string(kAcmPrefix) + std::to_string(number);
}

}  // namespace platform
