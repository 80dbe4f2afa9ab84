#pragma once
// Items inside package and firmware sections: type, sub, 16-bit length of the whole item, value,
// CRC. Walked by their lengths alone; a length below 6 or one that leaves the area ends the walk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vexor::firmware {

// Every section of a package file starts with a header of this size.
inline constexpr std::size_t kSectionHeaderSize = 16;

struct ItemRef {
    std::size_t offset;  // from the start of the area walked
    std::size_t length;  // the whole item
};

std::optional<ItemRef> FindItem(std::span<const std::uint8_t> area, std::uint8_t type,
                                std::uint8_t sub);

// The package information text (item 66/3) of a package section, searched from offset 16:
// the value up to its first NUL, at most 63 characters. Empty when there is none.
std::string PackageInfoText(std::span<const std::uint8_t> packageSection);

inline std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace vexor::firmware
