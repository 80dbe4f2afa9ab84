/*
 * Checks a settings block and makes the device's write hook keep or refuse such blocks for one
 * area. CheckSettingsBlock tests the length bounds, the magic, the little-endian length at offset
 * 4 against the size, and a CRC of the first six bytes against offset 6, then checks the items.
 * Install chains onto the accept_write hook already set.
 */
#include "tests/devsim/envs_store.h"

#include <cstring>

namespace devsim {
namespace {

constexpr size_t kSmallestSettingItem = 8;

}  // namespace

BlockCheck CheckSettingsBlock(const Bytes& block) {
    if (block.size() < kBlockHeaderSize || block.size() > 0xFFFF) return BlockCheck::kBadLength;
    if (std::memcmp(block.data(), "eVnS", 4) != 0) return BlockCheck::kBadMagic;
    if (ReadLe16(&block[4]) != block.size()) return BlockCheck::kBadLength;
    if (DeviceCrc16(block.data(), 6) != ReadLe16(&block[6])) return BlockCheck::kBadHeaderCrc;
    if (!BlockItems(block, kSmallestSettingItem)) return BlockCheck::kBadItem;
    return BlockCheck::kOk;
}

void EnvsStore::Install(Device& device) {
    auto previous = device.accept_write;
    device.accept_write = [this, previous, &device](uint8_t sub, uint8_t sub2, const Bytes& bytes) {
        // Writes to other areas go to the earlier hook, or are accepted when there was none.
        if (sub != kSub || sub2 != kSub2) return previous ? previous(sub, sub2, bytes) : true;
        // A refused block leaves the area as it was; a kept block replaces it through SetArea.
        if (refuse_all || CheckSettingsBlock(bytes) != BlockCheck::kOk) {
            ++refused_;
            return false;
        }
        ++kept_;
        device.SetArea(kSub, kSub2, bytes);
        return true;
    };
}

}  // namespace devsim
