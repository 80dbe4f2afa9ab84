/*
 * Manages blocks of store items keyed by sub under a magic the caller gives. HasStoreItem and
 * FindStoreItem search with the CRC-checked walk. RemoveStoreItem and AddStoreItem collect the
 * checked items, rebuild the block in a scratch vector and Commit it over the caller's buffer with
 * a new length and header CRC. AddStoreItem keeps one item per sub and ends the block with a fresh
 * trailer item. Because rebuilding needs a complete checked walk, a block with any damaged item is
 * left unchanged.
 */
#include "vexorlib/blocks/store_items.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "vexorlib/blocks/settings_block.h"

namespace vexor {
namespace {

bool IsUsable(const char magic[4], const uint8_t* block, size_t length) {
    // 65535 is the largest total the 16-bit length field can state.
    return block != nullptr && length <= kMaxBlockLength && HasMagic(block, length, magic);
}

// The checked walk over a whole block; nothing when an item is damaged.
std::optional<std::vector<ItemRef>> CheckedItems(const uint8_t* block, size_t length) {
    std::vector<ItemRef> items;
    ItemWalker walker(block, kBlockHeaderSize, length, kMinItemLength, true);
    while (auto item = walker.Next()) items.push_back(*item);
    // All or nothing: one damaged item discards the whole list, so edits never run over a block
    // they cannot fully read.
    if (walker.status() != WalkStatus::kEnd) return std::nullopt;
    return items;
}

// Header bytes 0-15 (magic and reserved bytes kept), then the kept items; returns the length.
size_t Rebuild(const uint8_t* header, const uint8_t* block, const std::vector<ItemRef>& items,
               std::vector<uint8_t>& out) {
    // header and block may differ, since AddStoreItem passes a fresh header when it starts a new
    // block; kept items are copied in their original order.
    out.assign(header, header + kBlockHeaderSize);
    for (const ItemRef& item : items) {
        out.insert(out.end(), block + item.offset, block + item.offset + item.length);
    }
    return out.size();
}

void Commit(std::vector<uint8_t>& scratch, uint8_t* block) {
    // The header length and CRC are rewritten because removing or adding items changes the total.
    WriteLe16(scratch.data() + 4, static_cast<uint16_t>(scratch.size()));
    SealHeader(scratch.data());
    // Clears the whole kBlockBufferSize buffer, so block must be that large, and bytes past the
    // new end read as zero; the copy comes from scratch, so block may have been the rebuild's
    // source.
    std::memset(block, 0, kBlockBufferSize);
    std::memcpy(block, scratch.data(), scratch.size());
}

void AppendItem(std::vector<uint8_t>& out, uint8_t type, uint8_t sub, const uint8_t* value,
                size_t valueLength) {
    // Padding and CRC bytes start as zero; a 5-byte value gives a 12-byte item with one zero
    // padding byte before the CRC.
    size_t length = StoredItemLength(valueLength);
    size_t at = out.size();
    out.resize(at + length, 0);
    uint8_t* item = out.data() + at;
    item[0] = type;
    item[1] = sub;
    WriteLe16(item + 2, static_cast<uint16_t>(length));
    if (valueLength > 0) std::memcpy(item + kItemHeadSize, value, valueLength);
    SealItem(item, length);
}

}  // namespace

int HasStoreItem(const char magic[4], const uint8_t* block, size_t length, uint8_t type,
                 uint8_t sub) {
    // Any (type, sub) may be asked for; a match before a damaged item counts, one after it does
    // not.
    if (!IsUsable(magic, block, length)) return 0;
    ItemWalker walker(block, kBlockHeaderSize, length, kMinItemLength, true);
    while (auto item = walker.Next()) {
        if (item->type == type && item->sub == sub) return 1;
    }
    return 0;
}

size_t RemoveStoreItem(const char magic[4], uint8_t* block, size_t length, uint8_t type,
                       uint8_t sub) {
    if (!IsUsable(magic, block, length)) return 0;
    auto items = CheckedItems(block, length);
    if (!items) return 0;
    // Every item with this type and sub goes, and the block is rebuilt and resealed even when none
    // matched.
    std::erase_if(*items, [&](const ItemRef& i) { return i.type == type && i.sub == sub; });
    std::vector<uint8_t> scratch;
    Rebuild(block, block, *items, scratch);
    Commit(scratch, block);
    return scratch.size();
}

size_t AddStoreItem(const char magic[4], uint8_t sub, size_t length, uint8_t* block,
                    const uint8_t* value, size_t valueLength) {
    if (block == nullptr || (value == nullptr && valueLength > 0)) return 0;
    if (valueLength > kMaxBlockLength) return 0;
    uint8_t header[kBlockHeaderSize] = {};
    std::vector<ItemRef> items;
    // Length 0 starts a new block with the magic and zero reserved bytes, and whatever block held
    // is overwritten.
    if (length == 0) {
        std::memcpy(header, magic, 4);
    } else {
        if (!IsUsable(magic, block, length)) return 0;
        auto checked = CheckedItems(block, length);
        if (!checked) return 0;
        items = std::move(*checked);
        std::memcpy(header, block, kBlockHeaderSize);
    }
    // The old item of this sub and the old trailer are dropped, so the new item and trailer end
    // the block.
    std::erase_if(items, [&](const ItemRef& i) {
        return (i.type == kStoreItemType && i.sub == sub) ||
               (i.type == kTrailerType && i.sub == kTrailerSub);
    });
    size_t kept = 0;
    for (const ItemRef& item : items) kept += item.length;
    // Checked before building: 100 kept bytes and a 5-byte value need 16 + 100 + 12 + 8 = 136.
    // Passing also keeps the new item's length within its 16-bit field.
    if (kBlockHeaderSize + kept + StoredItemLength(valueLength) + kTrailerLength >
        kMaxBlockLength) {
        return 0;
    }
    std::vector<uint8_t> scratch;
    Rebuild(header, block, items, scratch);
    AppendItem(scratch, kStoreItemType, sub, value, valueLength);
    const uint8_t zero[2] = {0, 0};
    // A two-byte zero value gives the eight-byte trailer that kTrailerLength assumes.
    AppendItem(scratch, kTrailerType, kTrailerSub, zero, sizeof zero);
    Commit(scratch, block);
    return scratch.size();
}

size_t FindStoreItem(const char magic[4], const uint8_t* block, size_t length, uint8_t sub,
                     uint8_t* out, size_t outCapacity) {
    if (out == nullptr || !IsUsable(magic, block, length)) return 0;
    ItemWalker walker(block, kBlockHeaderSize, length, kMinItemLength, true);
    while (auto item = walker.Next()) {
        if (item->type != kStoreItemType || item->sub != sub) continue;
        // The first matching item wins; its whole L - 6 bytes, padding included, are copied, cut
        // to outCapacity.
        size_t count = std::min(item->length - kMinItemLength, outCapacity);
        std::memcpy(out, block + item->offset + kItemHeadSize, count);
        return count;
    }
    return 0;
}

}  // namespace vexor
