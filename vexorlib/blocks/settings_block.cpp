/*
 * Implements the generic block container: header checks and sealing, item CRCs, the item-length
 * rule, and ItemWalker. Next keeps the walk inside [start, end) and stops for good at the first
 * damaged item. FindItemUnchecked and FindItemValue build on it without CRC checks.
 */
#include "vexorlib/blocks/settings_block.h"

#include <algorithm>
#include <cstring>

#include "vexorlib/blocks/crc16.h"

namespace vexor {

std::optional<size_t> BlockTotalLength(const uint8_t* block, size_t bufferLength) {
    if (block == nullptr || bufferLength < kBlockHeaderSize) return std::nullopt;
    size_t total = ReadLe16(block + 4);
    // A stated length beyond the buffer makes the block unusable rather than being trimmed.
    if (total > bufferLength) return std::nullopt;
    return total;
}

bool HasMagic(const uint8_t* block, size_t length, const char magic[4]) {
    return length >= kBlockHeaderSize && std::memcmp(block, magic, 4) == 0;
}

bool HeaderCrcMatches(const uint8_t* block) {
    return Crc16(block, 6) == ReadLe16(block + 6);
}

void SealHeader(uint8_t* block) {
    WriteLe16(block + 6, Crc16(block, 6));
}

bool ItemCrcMatches(const uint8_t* item, size_t length) {
    // length must be at least 2; the CRC covers everything before its own two bytes.
    return Crc16(item, length - kItemCrcSize) == ReadLe16(item + length - kItemCrcSize);
}

void SealItem(uint8_t* item, size_t length) {
    WriteLe16(item + length - kItemCrcSize, Crc16(item, length - kItemCrcSize));
}

size_t StoredItemLength(size_t valueLength) {
    // Adds the six head and CRC bytes and rounds up to a multiple of four: a 5-byte value gives
    // 12, while an empty or 2-byte value gives 8.
    return (valueLength + kMinItemLength + 3) & ~size_t{3};
}

std::optional<ItemRef> ItemWalker::Next() {
    // Once the walk has ended or failed it keeps returning nothing, and status() keeps the reason.
    if (status_ != WalkStatus::kRunning) return std::nullopt;
    if (offset_ >= end_) {
        status_ = WalkStatus::kEnd;
        return std::nullopt;
    }
    if (end_ - offset_ < kItemHeadSize) {
        status_ = WalkStatus::kBadLength;
        return std::nullopt;
    }
    const uint8_t* item = area_ + offset_;
    size_t length = ReadLe16(item + 2);
    // Requiring at least kMinItemLength makes every step advance six or more bytes, so the walk
    // always ends; the end_ check keeps each item inside the area.
    if (length < minLength_ || length < kMinItemLength || length > end_ - offset_) {
        status_ = WalkStatus::kBadLength;
        return std::nullopt;
    }
    if (checkCrc_ && !ItemCrcMatches(item, length)) {
        status_ = WalkStatus::kBadCrc;
        return std::nullopt;
    }
    ItemRef ref{offset_, item[0], item[1], length};
    offset_ += length;
    return ref;
}

std::optional<ItemRef> FindItemUnchecked(const uint8_t* area, size_t start, size_t end,
                                         uint8_t type, uint8_t sub) {
    ItemWalker walker(area, start, end, kMinItemLength, false);
    while (auto item = walker.Next()) {
        if (item->type == type && item->sub == sub) return item;
    }
    return std::nullopt;
}

size_t FindItemValue(size_t areaLength, const uint8_t* firstItem, uint8_t type, uint8_t sub,
                     uint8_t* out, size_t outCapacity) {
    if (firstItem == nullptr || out == nullptr) return 0;
    // The area has no header, so the walk starts at offset 0.
    auto item = FindItemUnchecked(firstItem, 0, areaLength, type, sub);
    if (!item) return 0;
    // L - 6 copies the whole value area, including any rounding padding.
    size_t count = std::min(item->length - kMinItemLength, outCapacity);
    std::memcpy(out, firstItem + item->offset + kItemHeadSize, count);
    return count;
}

}  // namespace vexor
