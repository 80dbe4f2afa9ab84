// The container shared by the device's setting, credential and certificate blocks: a 16-byte
// header (magic, total length, CRC-16 of bytes 0-5, 8 reserved bytes) followed by items of
// type, sub, length L (whole item), value area and a CRC-16 over the item's first L - 2 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vexor {

inline constexpr size_t kBlockHeaderSize = 16;
inline constexpr size_t kMaxBlockLength = 65535;   // the width of the length field
inline constexpr size_t kBlockBufferSize = 65536;  // what blocks edited in place are held in
inline constexpr size_t kItemHeadSize = 4;
inline constexpr size_t kItemCrcSize = 2;
inline constexpr size_t kMinItemLength = kItemHeadSize + kItemCrcSize;
// Device settings items carry two count bytes before their CRC: their value is L - 8 bytes.
inline constexpr size_t kSettingOverhead = kItemHeadSize + 2 + kItemCrcSize;
inline constexpr uint8_t kTrailerType = 0xFF;
inline constexpr uint8_t kTrailerSub = 0xFF;
inline constexpr size_t kTrailerLength = 8;

inline uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The total length in a block's header, or nothing when the buffer cannot hold the header or
// the length it states.
std::optional<size_t> BlockTotalLength(const uint8_t* block, size_t bufferLength);
bool HasMagic(const uint8_t* block, size_t length, const char magic[4]);
bool HeaderCrcMatches(const uint8_t* block);
void SealHeader(uint8_t* block);  // CRC of bytes 0-5 into bytes 6-7

bool ItemCrcMatches(const uint8_t* item, size_t length);
void SealItem(uint8_t* item, size_t length);  // CRC of the first L - 2 bytes into the last two

// Item length for a value of n bytes as the library creates it: n + 6 rounded up to 4.
size_t StoredItemLength(size_t valueLength);

struct ItemRef {
    size_t offset;  // from the start of the walked area
    uint8_t type;
    uint8_t sub;
    size_t length;
};

enum class WalkStatus { kRunning, kEnd, kBadLength, kBadCrc };

// Steps through the items in area[start, end). An item is damaged when it is shorter than
// minLength, runs past end, or (when CRCs are checked) fails its CRC; a damaged item ends the
// walk, so a bad length can neither repeat an item nor leave the area.
class ItemWalker {
  public:
    ItemWalker(const uint8_t* area, size_t start, size_t end, size_t minLength, bool checkCrc)
        : area_(area), offset_(start), end_(end), minLength_(minLength), checkCrc_(checkCrc) {}

    std::optional<ItemRef> Next();
    WalkStatus status() const { return status_; }

  private:
    const uint8_t* area_;
    size_t offset_;
    size_t end_;
    size_t minLength_;
    bool checkCrc_;
    WalkStatus status_ = WalkStatus::kRunning;
};

// The first item (type, sub) in area[start, end), items walked by their lengths alone.
std::optional<ItemRef> FindItemUnchecked(const uint8_t* area, size_t start, size_t end,
                                         uint8_t type, uint8_t sub);

// Device-information and package areas: items from the area's first byte, no header. Copies the
// value area (L - 6 bytes, cut to outCapacity) of the first item (type, sub) and returns the
// number of bytes copied; 0 when there is none.
size_t FindItemValue(size_t areaLength, const uint8_t* firstItem, uint8_t type, uint8_t sub,
                     uint8_t* out, size_t outCapacity);

}  // namespace vexor
