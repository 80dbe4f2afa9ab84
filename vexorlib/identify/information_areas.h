#pragma once
// The two read-only areas identify reads: the device information (3/1/2) and the package
// information (3/3/0). Both decoders look only at the bytes that arrived.

#include <cstdint>
#include <span>
#include <string>

namespace vexor {

struct DeviceInformation {
    std::string fileName;     // item 65/0
    std::string pkgwareInfo;  // item 66/3
};

// A 16-byte header whose byte 10, times four, is the length of the item area; items
// {type, sub, LE16 whole length, value} from offset 16, texts from item offset 4. Nothing when
// the stated area is longer than what arrived.
DeviceInformation DecodeDeviceInformation(std::span<const std::uint8_t> area);

// Item 67/0 of the package area holds a settings block whose item 12/0 is the product name
// (at most 16 characters); "" when either is missing.
std::string ProductNameOfPackageArea(std::span<const std::uint8_t> area);

}  // namespace vexor
