/*
 * Translates between the device settings block and the ENVSInfo record. kFields maps each known
 * (type, sub) pair to a record field, and FieldFor looks up every item that the CRC-checked walk
 * in WalkSettings yields; DecodeField and EncodeField then copy between value area and record.
 * Encoding first derives the WLAN key from the record, then writes every mapped item plus the key
 * item and reseals each one it changed. ProductName finds its item by the unchecked walk, and
 * CopyEnvs checks the whole source before moving same-sized value areas between two blocks of the
 * same product.
 */
#include "vexorlib/blocks/envs_codec.h"

#include <algorithm>
#include <cstring>

#include "vexorlib/blocks/settings_block.h"

namespace vexor {
namespace {

// In the item mapped as kIpv6Address, a 16-bit prefix length follows the address bytes at value
// offset 16; it is read or written only when the value holds at least 18 bytes.
constexpr size_t kIpv6PrefixOffset = 16;
// kWords values are two little-endian 32-bit words: the flag word, then the wlan word.
constexpr size_t kWordPairSize = 8;

enum class Field { kBytes, kIpv6Address, kWords };

// One row per known item; for kBytes and kIpv6Address, offset and width name the record bytes the
// value is copied to or from, while a kWords row goes to flags and wlan.
struct FieldMap {
    uint8_t type;
    uint8_t sub;
    Field kind;
    size_t offset;  // into ENVSInfo, for kBytes and kIpv6Address
    size_t width;
};

// Copies take min(n, width) bytes, so on decode a shorter value leaves the tail of the field zero,
// and on encode a longer value keeps its bytes past width.
constexpr FieldMap kFields[] = {
    {12, 0, Field::kBytes, offsetof(ENVSInfo, device), sizeof(ENVSInfo::device)},
    {7, 0, Field::kBytes, offsetof(ENVSInfo, comment), sizeof(ENVSInfo::comment)},
    {9, 1, Field::kBytes, offsetof(ENVSInfo, ssid), sizeof(ENVSInfo::ssid)},
    {9, 8, Field::kBytes, offsetof(ENVSInfo, wlanKey), sizeof(ENVSInfo::wlanKey)},
    {8, 4, Field::kBytes, offsetof(ENVSInfo, eapId), sizeof(ENVSInfo::eapId)},
    {8, 5, Field::kBytes, offsetof(ENVSInfo, eapPassword), sizeof(ENVSInfo::eapPassword)},
    {4, 0, Field::kIpv6Address, offsetof(ENVSInfo, ipv6Address), sizeof(ENVSInfo::ipv6Address)},
    {4, 2, Field::kBytes, offsetof(ENVSInfo, ipv6Gateway), sizeof(ENVSInfo::ipv6Gateway)},
    {4, 3, Field::kBytes, offsetof(ENVSInfo, ipv6Dns), sizeof(ENVSInfo::ipv6Dns)},
    {3, 0, Field::kBytes, offsetof(ENVSInfo, ipv4Address), sizeof(ENVSInfo::ipv4Address)},
    {3, 1, Field::kBytes, offsetof(ENVSInfo, ipv4Subnet), sizeof(ENVSInfo::ipv4Subnet)},
    {3, 2, Field::kBytes, offsetof(ENVSInfo, ipv4Gateway), sizeof(ENVSInfo::ipv4Gateway)},
    {3, 3, Field::kBytes, offsetof(ENVSInfo, ipv4Dns), sizeof(ENVSInfo::ipv4Dns)},
    {13, 1, Field::kWords, 0, kWordPairSize},
};

constexpr uint8_t kPskType = 9;
constexpr uint8_t kPskSub = 9;
constexpr uint8_t kProductType = 12;
constexpr uint8_t kProductSub = 0;

// Linear search in which the first matching row wins; nothing means the item is carried through
// untouched.
const FieldMap* FieldFor(uint8_t type, uint8_t sub) {
    for (const FieldMap& f : kFields) {
        if (f.type == type && f.sub == sub) return &f;
    }
    return nullptr;
}

// The checks run in this order, so wrong magic reports ENVS_BAD_MAGIC even with a bad CRC, and the
// stated length is tested only once the header CRC matches.
int HeaderResult(const uint8_t* block, size_t bufferLength) {
    if (block == nullptr || bufferLength < kBlockHeaderSize) return ENVS_BAD_MAGIC;
    if (std::memcmp(block, kEnvsMagic, 4) != 0) return ENVS_BAD_MAGIC;
    if (!HeaderCrcMatches(block)) return ENVS_BAD_CRC;
    if (ReadLe16(block + 4) > bufferLength) return ENVS_BAD_LENGTH;
    return ENVS_OK;
}

// Only a damaged item maps to an error; kEnd, the normal finish, maps to ENVS_OK.
int WalkResult(WalkStatus status) {
    switch (status) {
        case WalkStatus::kBadLength:
            return ENVS_BAD_LENGTH;
        case WalkStatus::kBadCrc:
            return ENVS_BAD_CRC;
        default:
            return ENVS_OK;
    }
}

// Runs visit(item pointer, value size n) over every intact item; the walk's result code.
template <typename Visit>
int WalkSettings(const uint8_t* block, Visit visit) {
    size_t total = ReadLe16(block + 4);
    // A total no larger than the header means there are no items, which counts as success.
    if (total <= kBlockHeaderSize) return ENVS_OK;
    // minLength is kSettingOverhead, so every item passed to visit has L of at least 8 and n = L -
    // 8 cannot wrap. Items before a damaged one are still visited, so a decode returning
    // ENVS_BAD_CRC has already filled the fields found earlier.
    ItemWalker walker(block, kBlockHeaderSize, total, kSettingOverhead, true);
    while (auto item = walker.Next()) visit(*item, item->length - kSettingOverhead);
    return WalkResult(walker.status());
}

void DecodeField(const FieldMap& f, const uint8_t* value, size_t n, ENVSInfo* out) {
    auto* record = reinterpret_cast<uint8_t*>(out);
    if (f.kind == Field::kWords) {
        // Zero-filled so that a short value leaves the missing bytes zero: with n = 4 only flags
        // is set and wlan is 0.
        uint8_t words[kWordPairSize] = {};
        std::memcpy(words, value, std::min(n, kWordPairSize));
        out->flags = ReadLe32(words);
        out->wlan = ReadLe32(words + 4);
        return;
    }
    std::memcpy(record + f.offset, value, std::min(n, f.width));
    if (f.kind == Field::kIpv6Address && n >= kIpv6PrefixOffset + 2) {
        out->ipv6Prefix = ReadLe16(value + kIpv6PrefixOffset);
    }
}

void EncodeField(const FieldMap& f, const ENVSInfo* in, uint8_t* value, size_t n) {
    const auto* record = reinterpret_cast<const uint8_t*>(in);
    if (f.kind == Field::kWords) {
        uint8_t words[kWordPairSize];
        WriteLe32(words, in->flags);
        WriteLe32(words + 4, in->wlan);
        // Only min(n, 8) bytes are written, so with n = 4 the wlan word is not stored.
        std::memcpy(value, words, std::min(n, kWordPairSize));
        return;
    }
    std::memcpy(value, record + f.offset, std::min(n, f.width));
    if (f.kind == Field::kIpv6Address && n >= kIpv6PrefixOffset + 2) {
        WriteLe16(value + kIpv6PrefixOffset, in->ipv6Prefix);
    }
}

// A record text field as a NUL-terminated string (the field may fill its width).
template <size_t N>
void Terminated(const char (&field)[N], char (&out)[N + 1]) {
    // strnlen stops at N and out has N + 1 bytes, so a field filling its whole width still gets a
    // terminator.
    size_t length = strnlen(field, N);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

}  // namespace

int DecodeEnvs(const uint8_t* block, size_t bufferLength, ENVSInfo* out) {
    if (out == nullptr) return ENVS_BAD_MAGIC;
    // The record is zeroed first, so fields whose items are absent, and every field after a header
    // failure, read as zero.
    std::memset(out, 0, sizeof *out);
    if (int header = HeaderResult(block, bufferLength); header != ENVS_OK) return header;
    return WalkSettings(block, [&](const ItemRef& item, size_t n) {
        if (const FieldMap* f = FieldFor(item.type, item.sub)) {
            DecodeField(*f, block + item.offset + kItemHeadSize, n, out);
        }
    });
}

int EncodeEnvs(uint8_t* block, size_t bufferLength, const ENVSInfo* in, WlanPskDeriver derive) {
    if (in == nullptr || derive == nullptr) return ENVS_BAD_MAGIC;
    if (int header = HeaderResult(block, bufferLength); header != ENVS_OK) return header;
    // The deriver expects NUL-terminated strings, which the record's fixed-width fields need not
    // be.
    char passphrase[sizeof(ENVSInfo::wlanKey) + 1];
    char ssid[sizeof(ENVSInfo::ssid) + 1];
    Terminated(in->wlanKey, passphrase);
    Terminated(in->ssid, ssid);
    uint8_t psk[kWlanPskSize];
    // The key is derived once, from the record's passphrase and SSID, before the walk, and
    // replaces whatever the key item held.
    derive(passphrase, ssid, psk);
    return WalkSettings(block, [&](const ItemRef& item, size_t n) {
        uint8_t* value = block + item.offset + kItemHeadSize;
        if (item.type == kPskType && item.sub == kPskSub) {
            std::memcpy(value, psk, std::min(n, sizeof psk));
        } else if (const FieldMap* f = FieldFor(item.type, item.sub)) {
            EncodeField(*f, in, value, n);
        } else {
            // Unknown items are left byte for byte, their CRC included.
            return;
        }
        // Resealing uses the item's stored length, which is unchanged because only value bytes
        // were written.
        SealItem(block + item.offset, item.length);
    });
}

std::optional<std::string_view> ProductName(const uint8_t* block, size_t bufferLength) {
    auto total = BlockTotalLength(block, bufferLength);
    if (!total) return std::nullopt;
    // The unchecked walk does not verify item CRCs, so the name is found even when an item CRC is
    // wrong.
    auto item = FindItemUnchecked(block, kBlockHeaderSize, *total, kProductType, kProductSub);
    if (!item) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(block + item->offset + kItemHeadSize);
    // The text is bounded by the value area of L - 6 bytes, so a name with no zero byte ends at
    // its item's CRC.
    return std::string_view(text, strnlen(text, item->length - kMinItemLength));
}

bool CopyEnvs(uint8_t* destination, size_t destinationLength, const uint8_t* source,
              size_t sourceLength) {
    if (source == nullptr || destination == nullptr) return false;
    // An absent name compares as empty, so two blocks that both lack the product item pass this
    // check.
    if (ProductName(source, sourceLength).value_or("") !=
        ProductName(destination, destinationLength).value_or("")) {
        return false;
    }
    auto sourceTotal = BlockTotalLength(source, sourceLength);
    auto destinationTotal = BlockTotalLength(destination, destinationLength);
    if (!sourceTotal || !destinationTotal) return false;
    // Only the source must carry the device settings magic; the destination is matched by product
    // name and item layout.
    if (!HasMagic(source, *sourceTotal, kEnvsMagic)) return false;

    // A damaged source item would be copied with a fresh CRC, so check them all first.
    ItemWalker check(source, kBlockHeaderSize, *sourceTotal, kMinItemLength, true);
    // The walk must reach kEnd; an item that fails its CRC or length check refuses the whole copy
    // before any destination byte is written.
    while (check.Next()) {
    }
    if (check.status() != WalkStatus::kEnd) return false;

    // The second walk skips CRCs because the first pass already found every item intact.
    ItemWalker walker(source, kBlockHeaderSize, *sourceTotal, kMinItemLength, false);
    while (auto item = walker.Next()) {
        if (item->type == kProductType && item->sub == kProductSub) continue;
        auto target = FindItemUnchecked(destination, kBlockHeaderSize, *destinationTotal,
                                        item->type, item->sub);
        // Only same-length items are copied, so the destination's layout and header length stay as
        // they were; source items absent from the destination are dropped.
        if (!target || target->length != item->length) continue;
        uint8_t* to = destination + target->offset;
        // The L - 6 bytes between head and CRC are copied, which for settings items includes the
        // two count bytes.
        std::memmove(to + kItemHeadSize, source + item->offset + kItemHeadSize,
                     item->length - kMinItemLength);
        SealItem(to, target->length);
    }
    return true;
}

uint8_t DhcpFlagOfBlock(const uint8_t* block, size_t length) {
    ENVSInfo record;
    DecodeEnvs(block, length, &record);  // a failed decode leaves the rest of the record zero
    // Bit 2 of the flag word: flags 0x04 gives 1 and flags 0x03 gives 0.
    return static_cast<uint8_t>((record.flags >> 2) & 1);
}

}  // namespace vexor

static_assert(sizeof(ENVSInfo) == 284, "ENVSInfo crosses the interface and is shared by layout");
static_assert(offsetof(ENVSInfo, ipv6Address) == 209 && offsetof(ENVSInfo, ipv6Prefix) == 226 &&
              offsetof(ENVSInfo, ipv4Address) == 260 && offsetof(ENVSInfo, wlan) == 280);
