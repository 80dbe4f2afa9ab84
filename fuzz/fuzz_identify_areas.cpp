// What a device reports during identify and a WLAN scan: the device information area, the
// package information area and the scan result lines. The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vexorlib/identify/information_areas.h"
#include "vexorlib/identify/scan_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            const auto info = vexor::DecodeDeviceInformation(rest);
            if (info.fileName.size() > rest.size()) __builtin_trap();
            break;
        }
        case 1:
            if (vexor::ProductNameOfPackageArea(rest).size() > 16) __builtin_trap();
            break;
        default: {
            const std::string_view line(reinterpret_cast<const char*>(rest.data()), rest.size());
            if (const auto item = vexor::ParseScanLine(line)) {
                if (item->ssid[sizeof item->ssid - 1] != 0) __builtin_trap();
            }
            break;
        }
    }
    return 0;
}
