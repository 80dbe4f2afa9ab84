/*
 * Reads text items from a device information area and the product name from a package area,
 * working only within the bytes received.
 */
#include "vexorlib/identify/information_areas.h"

#include <algorithm>
#include <vector>

#include "vexorlib/blocks/settings_block.h"

namespace vexor {
namespace {

constexpr std::size_t kInfoHeaderSize = 16;
constexpr std::size_t kInfoAreaLengthByte = 10;
constexpr std::size_t kInfoItemHead = 4;
constexpr std::size_t kProductNameLimit = 16;

std::string TextOf(std::span<const std::uint8_t> value) {
    const auto end = std::find(value.begin(), value.end(), std::uint8_t{0});
    return std::string(value.begin(), end);
}

}  // namespace

DeviceInformation DecodeDeviceInformation(std::span<const std::uint8_t> area) {
    DeviceInformation info;
    if (area.size() <= kInfoAreaLengthByte) return info;
    // Byte 10 counts the item area in 4-byte words: a value of 5 means 20 bytes, so the items end
    // at byte 36.
    const std::size_t itemArea = std::size_t{area[kInfoAreaLengthByte]} * 4;
    if (itemArea > area.size()) return info;
    // The stated length counts from the items' start; never walk past what arrived.
    const std::size_t end = std::min(kInfoHeaderSize + itemArea, area.size());
    std::size_t at = kInfoHeaderSize;
    while (at + kInfoItemHead <= end) {
        const std::uint8_t type = area[at];
        const std::uint8_t sub = area[at + 1];
        const std::size_t length = ReadLe16(&area[at + 2]);
        // An item length counts its own 4-byte head. A length below 4 would stall the walk and one
        // past end would overrun, so either case stops it.
        if (length < kInfoItemHead || length > end - at) break;
        const auto value = area.subspan(at + kInfoItemHead, length - kInfoItemHead);
        // A repeated item overwrites the earlier value.
        if (type == 65 && sub == 0) info.fileName = TextOf(value);
        if (type == 66 && sub == 3) info.pkgwareInfo = TextOf(value);
        at += length;
    }
    return info;
}

std::string ProductNameOfPackageArea(std::span<const std::uint8_t> area) {
    if (area.empty()) return {};
    std::vector<std::uint8_t> block(area.size());
    const std::size_t blockLength =
        FindItemValue(area.size(), area.data(), 67, 0, block.data(), block.size());
    if (blockLength <= kBlockHeaderSize) return {};
    // The buffer is zero-filled and one byte larger than the limit given to FindItemValue.
    std::uint8_t name[kProductNameLimit + 1] = {};
    FindItemValue(blockLength - kBlockHeaderSize, block.data() + kBlockHeaderSize, 12, 0, name,
                  kProductNameLimit);
    return TextOf(name);
}

}  // namespace vexor
