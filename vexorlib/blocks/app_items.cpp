/*
 * Locates application setting items by type and instance in a settings block and reads or rewrites
 * their value areas in place. FindSettingValue is the shared lookup: it checks the header length
 * against the buffer, finds the item by the unchecked walk, and derives the value size V from the
 * two count bytes before the CRC. Each of the other functions starts from the SettingValue offsets
 * it returns. Every writer changes only bytes inside the value area and then reseals the item CRC,
 * so item lengths and the block header stay as they were.
 */
#include "vexorlib/blocks/app_items.h"

#include <algorithm>
#include <cstring>

#include "vexorlib/blocks/settings_block.h"

namespace vexor {
namespace {

// Data values end with a 16-bit used length; with V = 20 it sits at value bytes 18-19 and data may
// use bytes 0-15.
constexpr size_t kUsedLengthSize = 2;
constexpr size_t kDataReserve = 4;  // the used length and the two bytes before it
// The description part ends in four bytes, the first three of which are the label, option and rule
// lengths divided by four.
constexpr size_t kTextCountsSize = 4;

// The item of a found value, writable; the caller owns the block.
uint8_t* ItemAt(uint8_t* block, const SettingValue& v) {
    return block + v.itemOffset;
}
uint8_t* ValueAt(uint8_t* block, const SettingValue& v) {
    return block + v.itemOffset + kItemHeadSize;
}

// Like FindSettingValue, but also refuses an item whose value area is shorter than need, so
// callers can touch bytes [at, at + size) without further checks; at = 2 and size = 4 need V of at
// least 6.
std::optional<SettingValue> FindSized(const uint8_t* block, size_t bufferLength, uint8_t type,
                                      uint8_t instance, size_t need) {
    auto v = FindSettingValue(block, bufferLength, type, instance);
    if (!v || v->valueSize < need) return std::nullopt;
    return v;
}

}  // namespace

std::optional<SettingValue> FindSettingValue(const uint8_t* block, size_t bufferLength,
                                             uint8_t type, uint8_t instance) {
    auto total = BlockTotalLength(block, bufferLength);
    if (!total) return std::nullopt;
    auto item = FindItemUnchecked(block, kBlockHeaderSize, *total, type, instance);
    // An item shorter than the eight overhead bytes cannot hold the count bytes read next, so it
    // counts as absent.
    if (!item || item->length < kSettingOverhead) return std::nullopt;
    const uint8_t* p = block + item->offset;
    // The count bytes sit just before the two CRC bytes and give D and X in units of four: with L
    // = 40 and counts 2 and 1, D = 8, X = 4 and V = 40 - 8 - 8 - 4 = 20.
    size_t description = 4 * size_t{p[item->length - 4]};
    size_t extra = 4 * size_t{p[item->length - 3]};
    // Refusing here keeps the subtraction below from wrapping when the counts claim more than the
    // item holds.
    if (description + extra + kSettingOverhead > item->length) return std::nullopt;
    size_t valueSize = item->length - kSettingOverhead - description - extra;
    // V must fit the kAppAreaSize-byte buffers the value is copied into.
    if (valueSize > kAppAreaSize) return std::nullopt;
    return SettingValue{item->offset, item->length, valueSize};
}

bool GetAppItem(const uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                APPItemInfo* out) {
    // out is zeroed before the lookup, so on any later failure the caller sees an all-zero record
    // rather than stale data.
    if (block == nullptr || out == nullptr) return false;
    std::memset(out, 0, sizeof *out);
    auto v = FindSettingValue(block, bufferLength, type, instance);
    if (!v) return false;
    const uint8_t* item = block + v->itemOffset;
    size_t description = 4 * size_t{item[v->itemLength - 4]};
    size_t extra = 4 * size_t{item[v->itemLength - 3]};
    const uint8_t* value = item + kItemHeadSize;
    // The description part starts right after the value; the label, option and rule texts lie back
    // to back from its first byte, and the extra part follows the whole description part.
    const uint8_t* texts = value + v->valueSize;

    size_t label = 0, option = 0, rule = 0;
    if (description > 0) {
        // With D = 16 and counts 1, 1, 0, the label is the first 4 bytes, the option the next 4,
        // and there is no rule; 8 fits the 12 text bytes.
        const uint8_t* counts = texts + description - kTextCountsSize;
        label = 4 * size_t{counts[0]};
        option = 4 * size_t{counts[1]};
        rule = 4 * size_t{counts[2]};
        // Texts that claim more than the description part holds mark a damaged item.
        if (label + option + rule > description - kTextCountsSize) return false;
    }

    // The first two item bytes are the type and instance it was found by; length is the whole item
    // L, not V.
    out->type = item[0];
    out->instance = item[1];
    out->length = static_cast<uint16_t>(v->itemLength);
    std::memcpy(out->value, value, v->valueSize);
    std::memcpy(out->label, texts, label);
    std::memcpy(out->option, texts + label, option);
    std::memcpy(out->rule, texts + label + option, rule);
    std::memcpy(out->extra, texts + description, extra);
    out->valueLength = static_cast<int32_t>(v->valueSize);
    out->descriptionLength = static_cast<int32_t>(description);
    out->labelLength = static_cast<int32_t>(label);
    out->optionLength = static_cast<int32_t>(option);
    out->extraLength = static_cast<int32_t>(extra);
    out->ruleLength = static_cast<int32_t>(rule);
    return true;
}

bool ReadSettingBytes(const uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                      size_t at, void* out, size_t size) {
    if (out == nullptr) return false;
    auto v = FindSized(block, bufferLength, type, instance, at + size);
    if (!v) return false;
    std::memcpy(out, block + v->itemOffset + kItemHeadSize + at, size);
    return true;
}

bool WriteSettingBytes(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                       size_t at, const void* data, size_t size) {
    if (data == nullptr) return false;
    auto v = FindSized(block, bufferLength, type, instance, at + size);
    if (!v) return false;
    // The CRC is resealed after the copy; without it the CRC-checked walk of the device settings
    // decoder would stop at this item with a CRC error.
    std::memcpy(ValueAt(block, *v) + at, data, size);
    SealItem(ItemAt(block, *v), v->itemLength);
    return true;
}

bool WriteSettingField(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                       size_t at, uint8_t mask, int shift, uint8_t code) {
    // The code is shifted into place before it is tested against the mask: with mask 0x30 and
    // shift 4, code 2 gives 0x20 and is accepted, while code 4 gives 0x40 and is refused.
    if ((code << shift) & ~mask) return false;
    auto v = FindSized(block, bufferLength, type, instance, at + 1);
    if (!v) return false;
    uint8_t& byte = ValueAt(block, *v)[at];
    // Bits outside the mask are kept: byte 0xFF with mask 0x30 and code 2 becomes 0xCF | 0x20 =
    // 0xEF.
    byte = static_cast<uint8_t>((byte & ~mask) | (code << shift));
    SealItem(ItemAt(block, *v), v->itemLength);
    return true;
}

bool WriteSettingBit(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance, bool on,
                     int bit) {
    // The value is read as one little-endian word, so bits 0-7 are value byte 0 and bits 8-15 are
    // value byte 1; hence the item needs V of at least 2.
    if (bit < 0 || bit > 15) return false;
    auto v = FindSized(block, bufferLength, type, instance, 2);
    if (!v) return false;
    uint8_t* value = ValueAt(block, *v);
    uint16_t word = ReadLe16(value);
    word = static_cast<uint16_t>((word & ~(1u << bit)) | (unsigned{on} << bit));
    WriteLe16(value, word);
    SealItem(ItemAt(block, *v), v->itemLength);
    return true;
}

int ReadSettingData(const uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                    uint8_t* out) {
    if (out == nullptr) return 0;
    auto v = FindSettingValue(block, bufferLength, type, instance);
    if (!v) return 0;
    // All V bytes are copied, the used-length bytes included, so the used length arrives at out[V
    // - 2] and out[V - 1]; out must hold V bytes.
    std::memcpy(out, block + v->itemOffset + kItemHeadSize, v->valueSize);
    return static_cast<int>(v->valueSize);
}

bool WriteSettingData(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                      const uint8_t* data, size_t length) {
    if (data == nullptr && length > 0) return false;
    auto v = FindSettingValue(block, bufferLength, type, instance);
    // Data may fill at most V - 4 bytes, and an item with V below 4 has no room for the used
    // length; with V = 20, lengths 0 to 16 are accepted.
    if (!v || v->valueSize < kDataReserve || length > v->valueSize - kDataReserve) return false;
    // The new bytes may come from the old value itself, which is cleared first.
    uint8_t fresh[kAppAreaSize];
    // length is at most V - 4 and V at most kAppAreaSize, so the copy fits fresh.
    if (length > 0) std::memcpy(fresh, data, length);
    uint8_t* value = ValueAt(block, *v);
    uint8_t* used = value + v->valueSize - kUsedLengthSize;
    // The stored used length is clamped to the data area, so a damaged value cannot make the clear
    // below reach the used-length bytes.
    size_t old = std::min<size_t>(ReadLe16(used), v->valueSize - kDataReserve);
    // Clearing the old data first leaves zeros after shorter new data: replacing 10 used bytes
    // with 4 zeroes bytes 4-9.
    std::memset(value, 0, old);
    if (length > 0) std::memcpy(value, fresh, length);
    WriteLe16(used, static_cast<uint16_t>(length));
    SealItem(ItemAt(block, *v), v->itemLength);
    return true;
}

}  // namespace vexor

// APPItemInfo is handed across the exported interface, so its size and field offsets are pinned
// here.
static_assert(sizeof(APPItemInfo) == 4 + 5 * APPITEM_AREA_SIZE + 6 * 4);
static_assert(offsetof(APPItemInfo, value) == 4 && offsetof(APPItemInfo, valueLength) == 5124);
