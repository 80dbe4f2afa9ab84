/*
 * Finds a type-sub item by walking the items by their lengths. Reads the package information text
 * from item 66/3 of a package section.
 */
#include "vexorlib/firmware/package_items.h"

#include <algorithm>

namespace vexor::firmware {
namespace {

constexpr std::size_t kItemHead = 4;
constexpr std::size_t kItemOverhead = 6;  // head and CRC
constexpr std::size_t kInfoTextMax = 63;

}  // namespace

std::optional<ItemRef> FindItem(std::span<const std::uint8_t> area, std::uint8_t type,
                                std::uint8_t sub) {
    std::size_t offset = 0;
    // The bound keeps offset within the area, so the unsigned subtraction never wraps.
    while (area.size() - offset >= kItemHead) {
        const std::size_t length = ReadU16(area, offset + 2);
        // A length below 6 would leave offset stuck, or inside the item's own head.
        if (length < kItemOverhead || length > area.size() - offset) break;
        if (area[offset] == type && area[offset + 1] == sub) return ItemRef{offset, length};
        offset += length;
    }
    return std::nullopt;
}

std::string PackageInfoText(std::span<const std::uint8_t> packageSection) {
    if (packageSection.size() < 16) return {};
    const auto items = packageSection.subspan(16);
    const auto item = FindItem(items, 66, 3);
    if (!item) return {};
    // Skips the 4-byte head and drops the 2-byte CRC, so an item of length 10 has a 4-byte value.
    const auto value = items.subspan(item->offset + kItemHead, item->length - kItemOverhead);
    const auto end = std::find(value.begin(), value.end(), std::uint8_t{0});
    const auto length =
        std::min<std::size_t>(static_cast<std::size_t>(end - value.begin()), kInfoTextMax);
    return std::string(reinterpret_cast<const char*>(value.data()), length);
}

}  // namespace vexor::firmware
